#pragma once

// The record model of rich text: a chat message rendered from markdown with
// inline HTML, held as one flat list of records. Block elements and inline
// styles are an opening record and a later closing record, with the visible
// text between them as text records. Every position is kept twice: as a byte
// offset into the markdown source and as a byte offset into the rich text,
// the visible text that the records contribute one after another.
//
// A well-formed list is in document order; openings and closings nest like
// brackets; rich-text offsets never decrease; text ranges do not overlap and
// have the same length in both components, except a text record that shows a
// text of its own (a character reference decoded, smart punctuation): its
// rich-text length is that of the shown text. A code block's text is not
// split into text records: it is the block's own extent.
//
// Plain data: the producer builds it, the layout and renderers read it. Only
// a code block's span layout is shared, with the layout that fills it.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <rizu-image/image_style.hpp>
#include <rizu/components/span/span_layout.hpp>
#include <rizu/element_id.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>
#include <xstd/chunked_vector.hpp>

namespace headless::rich_text {

// A position: the byte offset in the markdown source, then in the rich text.
struct RichTextIx {
    std::uint64_t source = 0;
    std::uint64_t rich = 0;

    bool operator==(const RichTextIx&) const = default;
};

// End exclusive.
struct RichTextRange {
    RichTextIx start;
    RichTextIx end;

    bool operator==(const RichTextRange&) const = default;
};

// A byte range of the markdown source alone.
struct Utf8Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const Utf8Range&) const = default;
};

// A block's style refinement behind a shared, read-only pointer: the
// refinement is large, and every record of the list would otherwise be as
// large as the largest. Never null; reads as the refinement.
class SharedStyle {
public:
    SharedStyle();
    SharedStyle(rizu::StyleRefinement style);

    const rizu::StyleRefinement& get() const { return *m_style; }
    const rizu::StyleRefinement& operator*() const { return *m_style; }
    const rizu::StyleRefinement* operator->() const { return m_style.get(); }
    operator const rizu::StyleRefinement&() const { return *m_style; }

private:
    std::shared_ptr<const rizu::StyleRefinement> m_style;
};

// A rare or large record held on the heap, so that it does not set the size
// of every record in the list. A value: copies copy the record, and equal
// boxes hold equal records.
template <typename T>
class Boxed {
public:
    Boxed() : m_value(std::make_unique<T>()) {}
    Boxed(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;

    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }

    bool operator==(const Boxed& other) const
        requires std::equality_comparable<T>
    {
        if (!m_value || !other.m_value)
            return m_value == other.m_value;
        return *m_value == *other.m_value;
    }

private:
    std::unique_ptr<T> m_value;
};

// The record itself, boxed or not.
template <typename T>
const T& unboxed(const T& value)
{
    return value;
}
template <typename T>
const T& unboxed(const Boxed<T>& value)
{
    return *value;
}

enum class HeadingLevel : std::uint8_t { H1 = 1, H2, H3, H4, H5, H6 };
enum class ColumnAlignment : std::uint8_t { None = 0, Left = 1, Center = 2, Right = 3 };
enum class MetadataBlockKind : std::uint8_t { YamlStyle, PlusesStyle };

// --- Opening records, in kind order ---------------------------------------

struct HeadingTag {
    HeadingLevel heading_level = HeadingLevel::H1;
    RichTextRange rich_text_range;
};
struct ParagraphTag {
    RichTextRange rich_text_range;
};
struct BlockquoteTag {
    RichTextRange rich_text_range;
};
struct CodeBlockTag {
    // The fence's info string as written: present (possibly empty) for a
    // fenced block, absent for an indented one.
    std::optional<rizu::SharedString> syntax_name;
    RichTextIx rich_text_ix;
    RichTextRange text_rich_text_range;
    // Created empty with the tag, filled when the block's text is laid out.
    rizu::SpanLayout span_layout{std::make_shared<rizu::SpanLayoutState>()};
};
struct ListTag {
    // 0 for a list inside no other list.
    std::uint64_t list_level = 0;
    // Present for an ordered list.
    std::optional<std::uint64_t> start_ix;
    RichTextRange rich_text_range;
};
struct ListItemTag {
    RichTextIx rich_text_ix;
};
struct FootnoteDefinitionTag {
    rizu::SharedString label;
};
struct TableTag {
    std::vector<ColumnAlignment> column_alignments;
    // Filled in when the table closes.
    std::uint64_t row_count = 0;
    RichTextIx rich_text_ix;
};
struct TableHeadTag {
    RichTextRange rich_text_range;
    std::uint64_t head_ix = 0;
};
struct TableRowTag {
    RichTextRange rich_text_range;
    std::uint64_t row_ix = 0;
};
struct TableCellTag {
    RichTextRange rich_text_range;
    // 0 for a cell of the head.
    std::uint64_t row_ix = 0;
    std::uint64_t column_ix = 0;
};
struct DivTag {
    RichTextIx rich_text_ix;
    SharedStyle style;
    std::optional<rizu::SharedString> class_;
};
struct ImageTag {
    rizu::SharedString url;
    std::optional<rizu::SharedString> title;
    std::optional<rizu::SharedString> alt_text;
    RichTextIx rich_text_ix;
    SharedStyle style;
    rizu_image::ImageStyle image_style;
    std::optional<rizu::SharedString> class_;
};
struct AudioTag {
    std::vector<rizu::SharedString> tracks;
    RichTextIx rich_text_ix;
};
struct EmbedTag {
    RichTextIx rich_text_ix;
    rizu::SharedString url;
    std::optional<rizu::SharedString> name;
    // The embedded object's media type.
    std::optional<rizu::SharedString> mine_type;
    SharedStyle style;
};
struct MetadataBlockTag {
    MetadataBlockKind kind = MetadataBlockKind::YamlStyle;
};
struct DefinitionListTag {};
struct DefinitionListTitleTag {};
struct DefinitionListDefinitionTag {};

using RichTextTag =
    std::variant<HeadingTag, ParagraphTag, BlockquoteTag, Boxed<CodeBlockTag>, ListTag, ListItemTag, FootnoteDefinitionTag,
                 TableTag, TableHeadTag, TableRowTag, TableCellTag, Boxed<DivTag>, Boxed<ImageTag>, AudioTag, Boxed<EmbedTag>,
                 MetadataBlockTag, DefinitionListTag, DefinitionListTitleTag, DefinitionListDefinitionTag>;

// --- Closing records, in their own kind order -------------------------------
// (the definition-list kinds come before the table kinds, Embed before Audio)

struct HeadingTagEnd {
    RichTextIx rich_text_ix;
};
struct ParagraphTagEnd {
    RichTextIx rich_text_ix;
};
struct BlockquoteTagEnd {};
struct CodeBlockTagEnd {};
struct ListTagEnd {
    RichTextIx rich_text_ix;
};
struct ListItemTagEnd {
    RichTextIx rich_text_ix;
};
struct FootnoteDefinitionTagEnd {};
struct DefinitionListTagEnd {};
struct DefinitionListTitleTagEnd {};
struct DefinitionListDefinitionTagEnd {};
struct TableTagEnd {
    RichTextIx rich_text_ix;
};
struct TableHeadTagEnd {
    RichTextIx rich_text_ix;
};
struct TableRowTagEnd {
    RichTextIx rich_text_ix;
};
struct TableCellTagEnd {
    RichTextIx rich_text_ix;
};
struct DivTagEnd {
    RichTextIx rich_text_ix;
};
struct ImageTagEnd {
    RichTextIx rich_text_ix;
};
struct EmbedTagEnd {
    RichTextIx rich_text_ix;
};
struct AudioTagEnd {
    RichTextIx rich_text_ix;
};
struct MetadataBlockTagEnd {
    MetadataBlockKind kind = MetadataBlockKind::YamlStyle;
};

using RichTextTagEnd =
    std::variant<HeadingTagEnd, ParagraphTagEnd, BlockquoteTagEnd, CodeBlockTagEnd, ListTagEnd, ListItemTagEnd,
                 FootnoteDefinitionTagEnd, DefinitionListTagEnd, DefinitionListTitleTagEnd,
                 DefinitionListDefinitionTagEnd, TableTagEnd, TableHeadTagEnd, TableRowTagEnd, TableCellTagEnd,
                 DivTagEnd, ImageTagEnd, EmbedTagEnd, AudioTagEnd, MetadataBlockTagEnd>;

// --- Inline styles -----------------------------------------------------------

struct CodeSpan {
    RichTextRange rich_text_range;
};
struct EmphasisSpan {
    RichTextRange rich_text_range;
};
struct StrongSpan {
    RichTextRange rich_text_range;
};
struct StrikethroughSpan {
    RichTextRange rich_text_range;
};
struct LinkSpan {
    // Where the link's interactive region is registered.
    rizu::ElementId element_id;
    rizu::SharedString url;
    // The link text's extent.
    RichTextRange rich_text_range;
    std::optional<rizu::SharedString> title;
    // The source bytes the link text covers.
    Utf8Range utf8_range;
};
using RichTextSpan = std::variant<CodeSpan, EmphasisSpan, StrongSpan, StrikethroughSpan, Boxed<LinkSpan>>;

// The record of kind `T` that a tag or span holds, boxed or not; null when
// it holds another kind (or `v` is null).
template <typename T, typename... Ts>
T* kind_if(std::variant<Ts...>* v)
{
    if (!v)
        return nullptr;
    if constexpr ((std::is_same_v<Ts, Boxed<T>> || ...)) {
        auto* boxed = std::get_if<Boxed<T>>(v);
        return boxed ? &**boxed : nullptr;
    } else {
        return std::get_if<T>(v);
    }
}
template <typename T, typename... Ts>
const T* kind_if(const std::variant<Ts...>* v)
{
    return kind_if<T>(const_cast<std::variant<Ts...>*>(v));
}

struct EmphasisSpanEnd {
    RichTextIx rich_text_ix;
};
struct StrongSpanEnd {
    RichTextIx rich_text_ix;
};
struct StrikethroughSpanEnd {
    RichTextIx rich_text_ix;
};
struct CodeSpanEnd {
    RichTextIx rich_text_ix;
};
struct LinkSpanEnd {
    RichTextIx rich_text_ix;
};
using RichTextSpanEnd = std::variant<EmphasisSpanEnd, StrongSpanEnd, StrikethroughSpanEnd, CodeSpanEnd, LinkSpanEnd>;

// --- The record --------------------------------------------------------------

struct FootnoteReference {};
struct HardBreak {
    // The rich-text offset before the break, which occupies one position.
    RichTextIx rich_text_ix;
};
struct Html {};
struct InlineHtml {};
struct Rule {
    // Empty in the rich text; the rule then occupies one position.
    RichTextRange rich_text_range;
};
struct SoftBreak {
    RichTextIx rich_text_ix;
};
struct TaskListMarker {
    bool checked = false;
};
struct Text {
    // The source slice shown and its place in the rich text.
    RichTextRange rich_text_range;
    // Shown in place of the source slice when the two differ ("&copy;" shows
    // "\u00a9"); the rich-text side of the range has this text's length, and
    // the record is one unit for index conversions.
    std::optional<rizu::SharedString> shown;
};

// What a text record shows: its own text, else its slice of the markdown.
std::string_view shown_text(std::string_view markdown, const Text& text);

using RichTextMarkup = std::variant<FootnoteReference, HardBreak, Html, InlineHtml, Rule, SoftBreak, RichTextTag,
                                    RichTextTagEnd, RichTextSpan, RichTextSpanEnd, TaskListMarker, Text>;

// A record list. Its records sit in blocks that never move, so a list that
// grows with a streaming reply costs what is appended, not what it holds.
using RichTextMarkups = xstd::ChunkedVector<RichTextMarkup>;

// Records that the layout keeps beside the list.
struct SpanLink {
    rizu::SharedString url;
    Utf8Range utf8_range;
};
struct RichTextSpanLayout {
    rizu::SpanLayout span_layout;
    RichTextRange rich_text_range;
};

// Diagnostic forms, for example
//   HeadingTag { heading_level: H2, rich_text_range: (0, 0)..(9, 7) }
//   Tag(ParagraphTag { rich_text_range: (0, 0)..(5, 5) })
//   TagEnd(BlockquoteTagEnd)
std::string debug_form(const RichTextIx& ix);
std::string debug_form(const RichTextRange& range);
std::string debug_form(const RichTextTag& tag);
std::string debug_form(const RichTextTagEnd& tag_end);
std::string debug_form(const RichTextSpan& span);
std::string debug_form(const RichTextSpanEnd& span_end);
std::string debug_form(const RichTextMarkup& markup);
std::string debug_form(const RichTextMarkups& markups);
std::string debug_form(const SpanLink& link);
std::string debug_form(const RichTextSpanLayout& layout);

} // namespace headless::rich_text
