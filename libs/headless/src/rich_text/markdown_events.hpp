#pragma once

// The markdown parser's events as the conversion to rich text reads them:
// starts and ends of blocks and inline spans, text pieces, breaks and HTML,
// each with the byte range it covers in the markdown. The parser reports
// exact offsets only for text; the ranges of blocks and spans are rebuilt
// from the delimiters around their text. Private to the rich-text module.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text::md {

enum class EventKind : std::uint8_t {
    Start,
    End,
    Text,
    Code,
    Html,
    InlineHtml,
    InlineMath,
    DisplayMath,
    FootnoteReference,
    SoftBreak,
    HardBreak,
    Rule,
    TaskListMarker,
};

enum class TagKind : std::uint8_t {
    Paragraph,
    Heading,
    BlockQuote,
    CodeBlock,
    HtmlBlock,
    List,
    Item,
    FootnoteDefinition,
    DefinitionList,
    DefinitionListTitle,
    DefinitionListDefinition,
    Table,
    TableHead,
    TableRow,
    TableCell,
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,
    MetadataBlock,
};

// What only a few events carry: code blocks, ordered lists, tables, links
// and pictures.
struct MdEventRare {
    // A fenced code block's whole info string; absent for an indented block.
    std::optional<std::string> info;
    std::optional<std::uint64_t> start_number;
    std::string url;
    std::string title;
    std::vector<ColumnAlignment> alignments;
};

struct MdEvent {
    MdEvent() = default;
    MdEvent(EventKind event_kind, TagKind tag_kind, std::size_t start, std::size_t end)
        : kind(event_kind), tag(tag_kind), s(start), e(end)
    {
    }
    MdEvent(const MdEvent& other) { *this = other; }
    MdEvent& operator=(const MdEvent& other)
    {
        if (this == &other)
            return *this;
        kind = other.kind;
        tag = other.tag;
        s = other.s;
        e = other.e;
        inner_s = other.inner_s;
        inner_e = other.inner_e;
        heading_level = other.heading_level;
        checked = other.checked;
        metadata = other.metadata;
        value = other.value;
        shown = other.shown;
        m_rare = other.m_rare ? std::make_unique<MdEventRare>(*other.m_rare) : nullptr;
        return *this;
    }
    MdEvent(MdEvent&&) noexcept = default;
    MdEvent& operator=(MdEvent&&) noexcept = default;
    ~MdEvent() = default;

    const MdEventRare& rare() const
    {
        static const MdEventRare none;
        return m_rare ? *m_rare : none;
    }
    MdEventRare& edit_rare()
    {
        if (!m_rare)
            m_rare = std::make_unique<MdEventRare>();
        return *m_rare;
    }

    EventKind kind = EventKind::Text;
    TagKind tag = TagKind::Paragraph;
    // Source range; an end event carries the range of its element.
    std::size_t s = 0;
    std::size_t e = 0;
    // A code span's or formula's text between its delimiters.
    std::size_t inner_s = 0;
    std::size_t inner_e = 0;

    std::uint8_t heading_level = 1;
    bool checked = false;
    MetadataBlockKind metadata = MetadataBlockKind::YamlStyle;
    // The parser's text value (image descriptions read it).
    std::string value;
    // A text piece shown in place of its source (a decoded character
    // reference, a footnote label).
    std::optional<std::string> shown;

private:
    // Out of line: events are moved and copied many times over, and most
    // carry none of it.
    std::unique_ptr<MdEventRare> m_rare;
};

// Whether a start or end opens or closes a block, not an inline span.
inline bool is_block(TagKind tag)
{
    switch (tag) {
    case TagKind::Emphasis:
    case TagKind::Strong:
    case TagKind::Strikethrough:
    case TagKind::Link:
    case TagKind::Image:
        return false;
    default:
        return true;
    }
}

// Whether the character at `at` follows an odd run of backslashes.
inline bool escaped_at(std::string_view text, std::size_t at)
{
    std::size_t slashes = 0;
    while (at > slashes && text[at - slashes - 1] == '\\')
        ++slashes;
    return slashes % 2 == 1;
}

std::string_view event_name(const MdEvent& event);

// Where the parsed text stands: a front-matter block exists only at the
// start of a document, not at a line inside it.
enum class TextStart : std::uint8_t { Document, InsideDocument };

// Reference lines read between a part's definitions and the part, and
// what they found. A link reference definition shows nowhere, so what the
// part's own definitions define is read off a reference to each label, in
// the same parse as the part.
struct Probe {
    // "[label]" lines, each after a blank line.
    std::string references;
    struct Link {
        std::size_t at = 0; // its "[" in `references`
        std::string url;
        std::string title;
    };
    // The links among the references.
    std::vector<Link> links;
    // The footnote labels the part defines.
    std::vector<std::string> footnotes;
};

// What a part of a text parsed alone takes from the rest of the text.
struct Context {
    // Link reference definitions it uses, one per line: read before it as
    // if they stood there; nothing of them shows and every range stays one
    // into the part.
    std::string_view definitions;
    // Footnote labels defined outside it.
    std::vector<std::string> footnotes;
    // Whether a paragraph's lines that the parser left as text may still
    // make a table (off where they are being read as one).
    bool split_tables = true;
    // Where set, its references are read before the part and what they
    // found is written to it.
    Probe* probe = nullptr;
};

// An empty event list with the room a list handed back left. Parses run for
// each streamed chunk: lists grown afresh each time cost their allocations
// again. `recycle` hands back a list that has been read; a big one is freed,
// so a long reply pins no memory.
std::vector<MdEvent> event_list();
void recycle(std::vector<MdEvent>&& events);

// Every event of the document in order. Never fails: any text is markdown.
std::vector<MdEvent> parse_markdown(std::string_view markdown, TextStart start = TextStart::Document,
                                    const Context& context = {});

// The character a named or numeric reference stands for ("&copy;" gives
// "\u00a9"); the reference itself when it names nothing.
std::string decode_entity(std::string_view entity);

// The syntax the parser lacks: footnotes, GitHub-style alerts, definition
// lists, and tables it does not see (under a paragraph's first line, or
// with delimiter cells of one or two characters). `mask` hides footnote brackets from the parser, keeping every byte
// offset; `apply_extensions` rewrites the parser's events of the masked text
// into the events of those blocks.
std::optional<std::string> mask_footnotes(std::string_view markdown);
std::vector<MdEvent> apply_extensions(std::vector<MdEvent> events, std::string_view markdown,
                                      std::string_view masked, const Context& context);

} // namespace headless::rich_text::md
