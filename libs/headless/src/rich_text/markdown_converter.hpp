#pragma once

// The walk from the markdown parser's events to rich-text records, for a
// whole text or for the tail of one after records kept from an earlier
// parse. `markdown_to_rich_text` runs it over the whole text; the
// incremental parser runs it over what changed. Private to the rich-text
// module.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/rich_text_markup.hpp"
#include "rich_text/markdown_events.hpp"
#include "rich_text/paragraph_restarts.hpp"

namespace headless::rich_text::markdown_impl {

// The open-entry slots of the conversion: the index of a Tag or Span still
// waiting for its end.
struct Slots {
    std::optional<std::size_t> paragraph, heading, list, blockquote, table, table_head, table_row, table_cell, link,
        emphasis, strong, strikethrough;
};

// Where a block outside every other block starts: its source offset, the
// number of records before it and the rich-text offset there.
struct TopBlock {
    std::size_t source = 0;
    std::size_t records = 0;
    std::uint64_t rich = 0;
    // A line after a run of reference definitions, which a parse may start
    // from as from a block: `source` is its start, and it is no block of
    // its own.
    bool after_definitions = false;
    // A footnote definition on the line after a paragraph or another
    // definition, where a parse may start: nothing before it is still
    // open.
    bool footnote_restart = false;
};

class Converter {
public:
    explicit Converter(std::string_view markdown) : m_md(markdown), m_restarts(markdown) {}
    // Continues after `kept`, the records of the text before `from`, whose
    // rich text is `rich` long; `from` starts a line outside every block.
    Converter(std::string_view markdown, RichTextMarkups kept, std::uint64_t rich)
        : m_md(markdown), m_list(std::move(kept)), m_rt(rich), m_restarts(markdown)
    {
    }

    // `context` holds what the text after `from` takes from the text
    // before it.
    RichTextMarkups run(std::size_t from = 0, const md::Context& context = {});
    // The same, with `events`, the events of the text from `from` parsed
    // alone with that context.
    RichTextMarkups run_parsed(std::vector<md::MdEvent> events, std::size_t from)
    {
        return run_events(std::move(events), from);
    }
    // Continues the open top-level paragraph at `restart`, a line start
    // inside it, with `events`, the events of the text from there parsed
    // alone; their first is the paragraph's start, which the kept records
    // already hold.
    RichTextMarkups continue_paragraph(std::vector<md::MdEvent> events, const LineRestart& restart);

    std::vector<TopBlock> take_blocks() { return std::move(m_blocks); }
    // Whether the continued paragraph's first text joined the last kept
    // record.
    bool joined() const { return m_joined; }
    // The last two line restarts of the open top-level paragraph, the last
    // one found last.
    std::vector<LineRestart> take_line_restarts() { return m_restarts.take(); }
    // Where the last event read ends in the source, and the rich-text
    // offset after the last record.
    std::size_t content_end() const { return m_content_end; }
    std::uint64_t rich_end() const { return m_rt; }

private:
    RichTextMarkups run_events(std::vector<md::MdEvent> events, std::size_t from, std::size_t skip = 0);
    void append(RichTextMarkup markup);
    RichTextIx ix(std::size_t source) const { return {source, m_rt}; }
    void handle(const md::MdEvent& ev);
    void start(const md::MdEvent& ev, std::size_t s);
    void end(const md::MdEvent& ev, std::size_t e);
    void grow_link(std::size_t s, std::size_t e);
    void text(const md::MdEvent& ev, std::size_t s, std::size_t e, std::size_t n);
    // Source text from `from` to `to`, with smart punctuation in records of
    // their own; rt grows by what is shown.
    void plain(std::size_t from, std::size_t to);
    void code_span(std::size_t cs, std::size_t ce, std::string value);
    void describe_image(const md::MdEvent& ev, std::size_t s, std::size_t e);
    // A record that shows `text` for the source from `s` to `e`.
    void shown(std::size_t s, std::size_t e, std::string text);

    std::string_view m_md;
    RichTextMarkups m_list;
    std::uint64_t m_rt = 0;
    Slots m_slots;
    std::optional<std::uint64_t> m_head_number, m_row_number, m_cell_number;
    std::uint64_t m_list_level = 0;
    std::size_t m_depth = 0;
    std::vector<TopBlock> m_blocks;
    ParagraphRestarts m_restarts;
    // The picture whose description is being read, and its alt text so far.
    std::optional<std::size_t> m_image;
    std::size_t m_image_depth = 0;
    std::string m_alt;
    // Where the text piece being shown starts.
    std::size_t m_piece_start = 0;
    bool m_joined = false;
    std::size_t m_content_end = 0;
};

} // namespace headless::rich_text::markdown_impl
