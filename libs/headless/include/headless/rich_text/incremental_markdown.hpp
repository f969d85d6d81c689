#pragma once

// The rich-text records of a markdown text that grows at its end, as a reply
// does while it streams in, kept up to date by parsing again only what the
// appended text can change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rizu/shared_string.hpp>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text {

// The records of a text that grows at its end, as a reply does while it
// streams in: the records of the top-level blocks that appended text cannot
// change are kept, and only the open tail is parsed again, so the work per
// update follows the tail, not the whole text. A reference definition in the
// tail that changes how closed text reads parses again only the closed blocks
// that use its label, or turns their plain uses into links where they stand.
// Every update gives the same
// records as `markdown_to_rich_text`; a text that does not extend the last
// one is parsed whole. Kept records keep their identity (a code block's span
// layout stays the same cell). Used from one thread at a time.
class IncrementalMarkdown {
public:
    IncrementalMarkdown();
    ~IncrementalMarkdown();
    IncrementalMarkdown(IncrementalMarkdown&&) noexcept;
    IncrementalMarkdown& operator=(IncrementalMarkdown&&) noexcept;

    const RichTextMarkups& update(std::string_view markdown);
    // The same; a text grown from the last one by `SharedString::append` is
    // known to extend it without comparing the two and is held, not copied.
    const RichTextMarkups& update_shared(const rizu::SharedString& markdown);
    const RichTextMarkups& records() const { return *m_records; }
    // The same list, shared: later updates change it in place (the records
    // before `kept_records()` stay as they were), so a holder reads the
    // latest records without a copy per update.
    std::shared_ptr<const RichTextMarkups> shared_records() const { return m_records; }
    // How many records at the start the last update kept as they were.
    std::size_t kept_records() const { return m_kept_records; }
    // The source offset the last update parsed from: 0 for a whole parse.
    std::size_t reparsed_from() const { return m_reparsed_from; }
    // How many bytes of the text the last update parsed again: the tail
    // and the closed blocks it changed.
    std::size_t reparsed_bytes() const { return m_reparsed_bytes; }

private:
    struct Blocks;
    // The last block, at most `before`, from which a parse of the rest of
    // `markdown` alone gives the same records; 0 for none.
    std::size_t restart_point(std::string_view markdown, bool extends,
                              std::size_t before = static_cast<std::size_t>(-1)) const;
    // Whether a parse of the text from block `j` alone gives its records.
    bool starts_afresh(std::size_t j) const;
    std::pair<std::size_t, std::size_t> unit_of(std::size_t use, std::size_t j) const;
    void relink_uses(std::string_view markdown, std::size_t j, const std::string& label, const std::string& url,
                     const std::vector<std::size_t>& relinked, std::vector<std::size_t>& uses,
                     std::size_t& first_changed);
    // `appeared`: where known, the labels this update defined that were
    // undefined before, and nothing else came or went.
    std::optional<std::size_t> reparse_citing(std::string_view markdown, std::size_t& j,
                                              const std::vector<std::size_t>& uses,
                                              const std::optional<std::vector<std::string>>& appeared);
    // Forgets the units of closed text at or after `from`, parsed again.
    void forget_citing_from(std::size_t from);
    void note_definition_run(std::string_view markdown, std::size_t from, std::size_t content_end,
                             std::uint64_t rich);
    void parse(std::string_view markdown, bool extends);
    bool grow_open_code(std::string_view markdown);
    bool continue_paragraph(std::string_view markdown);

    rizu::SharedString m_text;
    std::shared_ptr<RichTextMarkups> m_records = std::make_shared<RichTextMarkups>();
    std::unique_ptr<Blocks> m_blocks;
    std::size_t m_reparsed_from = 0;
    std::size_t m_kept_records = 0;
    std::size_t m_reparsed_bytes = 0;
};

} // namespace headless::rich_text
