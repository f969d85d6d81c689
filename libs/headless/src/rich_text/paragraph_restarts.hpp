#pragma once

// Where a parse of a top-level paragraph still being written may start
// again: the converter reports each event of such a paragraph as it walks
// it, and this notes the places after which a parse of the rest alone gives
// the same records. The incremental parser reads them back. Private to the
// rich-text module.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "headless/rich_text/rich_text_markup.hpp"
#include "rich_text/markdown_events.hpp"

namespace headless::rich_text::markdown_impl {

// Whether the line that ends just before `at` (a line start) holds only
// blanks.
bool follows_blank_line(std::string_view text, std::size_t at);

// A place inside the open top-level paragraph from which a parse of the
// rest alone gives the same records: no inline construct spans it, and
// nothing before it can still open one that later text closes. It is a
// line start after a soft break, the start of an inline construct after a
// space, or a word start after a space inside a text record, which is cut
// there and joined again with the text after it. `records` and `rich` are
// the record count and rich-text offset there (the cut record counted);
// `paragraph` the index of the paragraph's tag.
enum class RestartAt : std::uint8_t { Line, Span, Word };
struct LineRestart {
    std::size_t source = 0;
    std::size_t records = 0;
    std::uint64_t rich = 0;
    std::size_t paragraph = 0;
    RestartAt at = RestartAt::Line;
};

// Where the converter stands when an event arrives, before its records:
// its block depth, the record count, the rich-text offset and the open
// paragraph's tag.
struct ConvertPlace {
    std::size_t depth = 0;
    std::size_t records = 0;
    std::uint64_t rich = 0;
    std::optional<std::size_t> paragraph;
};

class ParagraphRestarts {
public:
    explicit ParagraphRestarts(std::string_view markdown) : m_md(markdown) {}

    // Every event, before the converter appends its records.
    void on_event(const md::MdEvent& ev, std::size_t s, std::size_t e, const ConvertPlace& at);
    // After the records of a text event, from `first` on, were appended.
    void after_text(const RichTextMarkups& list, std::size_t first, const std::optional<std::size_t>& paragraph);

    // A parse that continues the open paragraph at `restart`.
    void resume(const LineRestart& restart);
    // The text on both sides of `restart` joined into the record before it.
    void joined_at(const LineRestart& restart);

    // The last two line restarts of the open top-level paragraph, the last
    // one found last.
    std::vector<LineRestart> take() { return std::move(m_line_restarts); }
    // Whether the top-level block the last event started is a footnote
    // definition a parse may start at: the first block of the parse, one
    // after a blank line, or one on the line after a paragraph or another
    // definition in which nothing is still open that its text could close.
    bool footnote_restart() const { return m_footnote_restart; }

private:
    // Follows the inline content of a top-level paragraph and notes the
    // soft line breaks a later parse may restart after.
    void follow_paragraph(const md::MdEvent& ev, std::size_t s, std::size_t e, const ConvertPlace& at);
    // Follows the inline content of a top-level footnote definition for
    // what it leaves open.
    void follow_footnote(const md::MdEvent& ev, std::size_t s, std::size_t e);
    void note_uncovered(std::size_t s);
    void note_unclosed(const md::MdEvent& ev, std::size_t s, std::size_t e);
    // Whether nothing read before `at` is still open.
    bool closed_before(std::size_t at);
    // Whether a parse may restart at `at`, given what came before it in the
    // paragraph. On its first line a pipe before it may still make the line
    // a table's head, whose cells a parse from `at` would not see.
    bool may_restart(std::size_t at);
    void add_restart(const LineRestart& restart);
    void note_definition_start(std::size_t s);
    bool definition_ruled_out(std::size_t at);
    // The word restart noted for the text piece whose records start at
    // `first`: the plain text record that holds its start is cut there.
    void note_word_cut(const RichTextMarkups& list, std::size_t first, const std::optional<std::size_t>& paragraph);
    // Literal characters that a later line could still pair with: an
    // unmatched backtick or dollar, a delimiter run that may open emphasis,
    // an unclosed bracket or one that may yet take a destination, a `<` that
    // may start HTML. Over-cautious: any of them ends the restarts of the
    // paragraph.
    void note_openers(std::size_t s, std::size_t e);

    std::string_view m_md;
    // The top-level paragraph being read, for its line restarts.
    bool m_in_paragraph = false;
    bool m_paragraph_open_ended = false;
    std::size_t m_depth = 0;
    std::size_t m_inline_depth = 0;
    std::size_t m_brackets = 0;
    // The furthest source offset its events reached.
    std::size_t m_paragraph_end = 0;
    // Whether the line being read holds a pipe before `m_pipe_scanned`.
    bool m_pipe_in_line = false;
    std::size_t m_pipe_scanned = 0;
    // While the paragraph's opening bracket may still start a link
    // reference definition: how far its label has been read.
    std::optional<std::size_t> m_label_scanned;
    std::size_t m_label_start = 0;
    // A word start in the text piece being read where a parse may restart.
    std::optional<std::size_t> m_word_cut;
    std::vector<LineRestart> m_line_restarts;
    // A footnote definition is being read at the top level.
    bool m_in_footnote = false;
    bool m_footnote_restart = false;
    // Whether the paragraph or the run of footnote definitions being read
    // started where a parse may start.
    bool m_run_clean = false;
    bool m_seen_block = false;
};

} // namespace headless::rich_text::markdown_impl
