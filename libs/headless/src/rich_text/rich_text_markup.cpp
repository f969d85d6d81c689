/*
 * Renders parsed markdown records as one-line debug text and works out the text that a Text record
 * displays. A record enters through debug_form(RichTextMarkup), whose Visitor adds a Tag, TagEnd,
 * Span or SpanEnd wrapper, and the inner variant goes through visit_record to the matching
 * record() overload. The overloads share small helpers for quoted strings, optional strings,
 * positions and ranges. Apart from one shared empty style no state is kept, so the formatting
 * functions can be called in any order.
 */
#include "headless/rich_text/rich_text_markup.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "xstd/json/codec.hpp"

namespace headless::rich_text {

// Default-constructed styles share one immutable empty refinement, so only the first of them
// allocates. Like the other constructor, this one leaves m_style pointing at an object, never
// null.
SharedStyle::SharedStyle()
{
    // A function-local static is initialised once, on first use, even when several threads arrive
    // together.
    static const auto empty = std::make_shared<const rizu::StyleRefinement>();
    m_style = empty;
}

// Moves the refinement into its own const heap object. Because the pointee is const, holders that
// share it cannot change the style under one another.
SharedStyle::SharedStyle(rizu::StyleRefinement style)
    : m_style(std::make_shared<const rizu::StyleRefinement>(std::move(style)))
{
}

namespace rich_text_markup_cpp {

std::string quoted(std::string_view text)
{
    std::string out;
    xstd::json::debug_quoted(out, text);
    return out;
}

// Mirrors an optional as Some("...") or None. The value is quoted, so a string that reads None
// still differs from an absent one.
std::string optional_text(const std::optional<rizu::SharedString>& text)
{
    return text ? fmt::format("Some({})", quoted(text->view())) : "None";
}

// Maps a level counted from 1 to its label: level 2 gives index 1 and so H2.
std::string_view name(HeadingLevel level)
{
    constexpr std::string_view names[] = {"H1", "H2", "H3", "H4", "H5", "H6"};
    // The subtraction is unsigned, so level 0 wraps to a huge index. The single test i < 6
    // therefore catches values below and above the range, and both print as H1.
    auto i = static_cast<std::size_t>(level) - 1;
    return i < 6 ? names[i] : "H1";
}

std::string_view name(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Left: return "Left";
    case ColumnAlignment::Center: return "Center";
    case ColumnAlignment::Right: return "Right";
    default: return "None";
    }
}

// Tests for one kind only, so a kind added later would print as YamlStyle until it gets its own
// case.
std::string_view name(MetadataBlockKind kind)
{
    return kind == MetadataBlockKind::PlusesStyle ? "PlusesStyle" : "YamlStyle";
}

// Prints two summary values instead of the layout's contents, which keeps a record on one line.
std::string span_layout_form(const rizu::SpanLayout& layout)
{
    return fmt::format("SpanLayout {{ bounds: {}, line_box_count: {} }}", layout.bounds(), layout.line_box_count());
}

// This and range() give the record() overloads short names for the public debug_form functions, so
// positions look the same in every record that prints them.
std::string ix(const RichTextIx& i)
{
    return debug_form(i);
}

std::string range(const RichTextRange& r)
{
    return debug_form(r);
}

// One overload per record; each prints "Name { field: value, ... }".
std::string record(const HeadingTag& t)
{
    // In fmt format strings a doubled brace stands for one literal brace, and a single pair is a
    // placeholder. New fields need the same escaping.
    return fmt::format("HeadingTag {{ heading_level: {}, rich_text_range: {} }}", name(t.heading_level),
                       range(t.rich_text_range));
}
std::string record(const ParagraphTag& t)
{
    return fmt::format("ParagraphTag {{ rich_text_range: {} }}", range(t.rich_text_range));
}
std::string record(const BlockquoteTag& t)
{
    return fmt::format("BlockquoteTag {{ rich_text_range: {} }}", range(t.rich_text_range));
}
std::string record(const CodeBlockTag& t)
{
    return fmt::format("CodeBlockTag {{ syntax_name: {}, rich_text_ix: {}, text_rich_text_range: {}, span_layout: {} }}",
                       optional_text(t.syntax_name), ix(t.rich_text_ix), range(t.text_rich_text_range),
                       span_layout_form(t.span_layout));
}
std::string record(const ListTag& t)
{
    // start_ix is optional and is dereferenced only in the Some branch, so a list without a start
    // number prints None.
    return fmt::format("ListTag {{ list_level: {}, start_ix: {}, rich_text_range: {} }}", t.list_level,
                       t.start_ix ? fmt::format("Some({})", *t.start_ix) : "None", range(t.rich_text_range));
}
std::string record(const ListItemTag& t)
{
    return fmt::format("ListItemTag {{ rich_text_ix: {} }}", ix(t.rich_text_ix));
}
// Prints the label in parentheses, without the braces and field names used by the other records.
std::string record(const FootnoteDefinitionTag& t)
{
    return fmt::format("FootnoteDefinition({})", quoted(t.label.view()));
}
std::string record(const TableTag& t)
{
    std::string alignments = "[";
    // The separator goes before each element except the first, so two columns give [Left, Right]
    // and no columns give [].
    for (std::size_t i = 0; i < t.column_alignments.size(); ++i)
        alignments += fmt::format("{}{}", i ? ", " : "", name(t.column_alignments[i]));
    alignments += ']';
    return fmt::format("TableTag {{ column_alignments: {}, row_count: {}, rich_text_ix: {} }}", alignments,
                       t.row_count, ix(t.rich_text_ix));
}
std::string record(const TableHeadTag& t)
{
    return fmt::format("TableHeadTag {{ rich_text_range: {}, head_ix: {} }}", range(t.rich_text_range), t.head_ix);
}
std::string record(const TableRowTag& t)
{
    return fmt::format("TableRowTag {{ rich_text_range: {}, row_ix: {} }}", range(t.rich_text_range), t.row_ix);
}
std::string record(const TableCellTag& t)
{
    return fmt::format("TableCellTag {{ rich_text_range: {}, row_ix: {}, column_ix: {} }}", range(t.rich_text_range),
                       t.row_ix, t.column_ix);
}
// The style handle is dereferenced so that the refinement itself is printed, not the pointer. The
// member is spelled class_ because class is a keyword, but the text shows it as class.
std::string record(const DivTag& t)
{
    return fmt::format("DivTag {{ rich_text_ix: {}, style: {}, class: {} }}", ix(t.rich_text_ix),
                       rizu::debug_form(*t.style), optional_text(t.class_));
}
std::string record(const ImageTag& t)
{
    return fmt::format(
        "ImageTag {{ url: {}, title: {}, alt_text: {}, rich_text_ix: {}, style: {}, image_style: {}, class: {} }}",
        quoted(t.url.view()), optional_text(t.title), optional_text(t.alt_text), ix(t.rich_text_ix),
        rizu::debug_form(*t.style), t.image_style.debug(), optional_text(t.class_));
}
// Joins the quoted track names in the same way as the column alignments of a table; no tracks
// print as [].
std::string record(const AudioTag& t)
{
    std::string tracks = "[";
    for (std::size_t i = 0; i < t.tracks.size(); ++i)
        tracks += fmt::format("{}{}", i ? ", " : "", quoted(t.tracks[i].view()));
    tracks += ']';
    return fmt::format("AudioTag {{ tracks: {}, rich_text_ix: {} }}", tracks, ix(t.rich_text_ix));
}
std::string record(const EmbedTag& t)
{
    return fmt::format("EmbedTag {{ rich_text_ix: {}, url: {}, name: {}, mine_type: {}, style: {} }}",
                       ix(t.rich_text_ix), quoted(t.url.view()), optional_text(t.name), optional_text(t.mine_type),
                       rizu::debug_form(*t.style));
}
std::string record(const MetadataBlockTag& t)
{
    return fmt::format("MetadataBlock({})", name(t.kind));
}
// Carries no data worth printing, so the parameter is unnamed and serves only to select the
// overload.
std::string record(const DefinitionListTag&)
{
    return "DefinitionList";
}
std::string record(const DefinitionListTitleTag&)
{
    return "DefinitionListTitle";
}
std::string record(const DefinitionListDefinitionTag&)
{
    return "DefinitionListDefinition";
}

// Shared form for end records whose only printed field is the position where they close. The
// caller passes the name, since the position alone does not say which record it belongs to.
std::string end_record(std::string_view record_name, const RichTextIx& i)
{
    return fmt::format("{} {{ rich_text_ix: {} }}", record_name, ix(i));
}
std::string record(const HeadingTagEnd& t)
{
    return end_record("HeadingTagEnd", t.rich_text_ix);
}
std::string record(const ParagraphTagEnd& t)
{
    return end_record("ParagraphTagEnd", t.rich_text_ix);
}
// Has no position in its output, unlike the end records that go through end_record.
std::string record(const BlockquoteTagEnd&)
{
    return "BlockquoteTagEnd";
}
std::string record(const CodeBlockTagEnd&)
{
    return "CodeBlockTagEnd";
}
std::string record(const ListTagEnd& t)
{
    return end_record("ListTagEnd", t.rich_text_ix);
}
std::string record(const ListItemTagEnd& t)
{
    return end_record("ListItemTagEnd", t.rich_text_ix);
}
// Prints the bare name without an End suffix. The definition list ends and the metadata end also
// reuse the text of their start, so only the TagEnd(...) wrapper added by
// debug_form(RichTextMarkup) tells such pairs apart.
std::string record(const FootnoteDefinitionTagEnd&)
{
    return "FootnoteDefinition";
}
std::string record(const DefinitionListTagEnd&)
{
    return "DefinitionList";
}
std::string record(const DefinitionListTitleTagEnd&)
{
    return "DefinitionListTitle";
}
std::string record(const DefinitionListDefinitionTagEnd&)
{
    return "DefinitionListDefinition";
}
std::string record(const TableTagEnd& t)
{
    return end_record("TableTagEnd", t.rich_text_ix);
}
std::string record(const TableHeadTagEnd& t)
{
    return end_record("TableHeadTagEnd", t.rich_text_ix);
}
std::string record(const TableRowTagEnd& t)
{
    return end_record("TableRowTagEnd", t.rich_text_ix);
}
std::string record(const TableCellTagEnd& t)
{
    return end_record("TableCellTagEnd", t.rich_text_ix);
}
std::string record(const DivTagEnd& t)
{
    return end_record("DivTagEnd", t.rich_text_ix);
}
std::string record(const ImageTagEnd& t)
{
    return end_record("ImageTagEnd", t.rich_text_ix);
}
std::string record(const EmbedTagEnd& t)
{
    return end_record("EmbedTagEnd", t.rich_text_ix);
}
std::string record(const AudioTagEnd& t)
{
    return end_record("AudioTagEnd", t.rich_text_ix);
}
std::string record(const MetadataBlockTagEnd& t)
{
    return fmt::format("MetadataBlock({})", name(t.kind));
}

// The opening counterpart of end_record: a span start prints the whole range it covers, while its
// end prints a single position.
std::string span_record(std::string_view record_name, const RichTextRange& r)
{
    return fmt::format("{} {{ rich_text_range: {} }}", record_name, range(r));
}
std::string record(const CodeSpan& s)
{
    return span_record("CodeSpan", s.rich_text_range);
}
std::string record(const EmphasisSpan& s)
{
    return span_record("EmphasisSpan", s.rich_text_range);
}
std::string record(const StrongSpan& s)
{
    return span_record("StrongSpan", s.rich_text_range);
}
std::string record(const StrikethroughSpan& s)
{
    return span_record("StrikethroughSpan", s.rich_text_range);
}
// Has its own format because it carries more than a range. Its utf8_range holds plain offsets and
// prints as 3..9, while rich_text_range prints a pair of offsets at each end.
std::string record(const LinkSpan& s)
{
    return fmt::format("LinkSpan {{ element_id: {}, url: {}, rich_text_range: {}, title: {}, utf8_range: {}..{} }}",
                       s.element_id.to_string(), quoted(s.url.view()), range(s.rich_text_range),
                       optional_text(s.title), s.utf8_range.start, s.utf8_range.end);
}
std::string record(const EmphasisSpanEnd& s)
{
    return end_record("EmphasisSpanEnd", s.rich_text_ix);
}
std::string record(const StrongSpanEnd& s)
{
    return end_record("StrongSpanEnd", s.rich_text_ix);
}
std::string record(const StrikethroughSpanEnd& s)
{
    return end_record("StrikethroughSpanEnd", s.rich_text_ix);
}
std::string record(const CodeSpanEnd& s)
{
    return end_record("CodeSpanEnd", s.rich_text_ix);
}
std::string record(const LinkSpanEnd& s)
{
    return end_record("LinkSpanEnd", s.rich_text_ix);
}

// Unwraps the active alternative with unboxed() and lets overload resolution pick the record() for
// it. The overloads must stay above this template: ordinary lookup sees only what is declared
// before it, and argument-dependent lookup does not search this namespace for types that live
// outside it. An alternative added to one of the variants needs an overload here too.
template <typename Variant>
std::string visit_record(const Variant& v)
{
    return std::visit([](const auto& r) { return record(unboxed(r)); }, v);
}

} // namespace rich_text_markup_cpp

// Prints the markdown offset first and the displayed-text offset second. A position at source 12
// and rich 10 gives (12, 10); the two drift apart where markup is not displayed.
std::string debug_form(const RichTextIx& ix)
{
    return fmt::format("({}, {})", ix.source, ix.rich);
}

// Joins both ends with two dots, for example (12, 10)..(15, 13).
std::string debug_form(const RichTextRange& range)
{
    return fmt::format("{}..{}", debug_form(range.start), debug_form(range.end));
}

std::string debug_form(const RichTextTag& tag)
{
    return rich_text_markup_cpp::visit_record(tag);
}

std::string debug_form(const RichTextTagEnd& tag_end)
{
    return rich_text_markup_cpp::visit_record(tag_end);
}

std::string debug_form(const RichTextSpan& span)
{
    return rich_text_markup_cpp::visit_record(span);
}

std::string debug_form(const RichTextSpanEnd& span_end)
{
    return rich_text_markup_cpp::visit_record(span_end);
}

// Prints one record with the name of its outer variant around it. The nested tag and span variants
// go back through their own debug_form overloads, so the result nests, as in Tag(ParagraphTag {
// ... }).
std::string debug_form(const RichTextMarkup& markup)
{
    struct Visitor {
        // Footnote references and both HTML kinds print only their name; nothing of their content
        // reaches the debug text.
        std::string operator()(const FootnoteReference&) const { return "FootnoteReference"; }
        std::string operator()(const HardBreak& b) const { return fmt::format("HardBreak({})", debug_form(b.rich_text_ix)); }
        std::string operator()(const Html&) const { return "Html"; }
        std::string operator()(const InlineHtml&) const { return "InlineHtml"; }
        std::string operator()(const Rule& r) const { return fmt::format("Rule({})", debug_form(r.rich_text_range)); }
        std::string operator()(const SoftBreak& b) const { return fmt::format("SoftBreak({})", debug_form(b.rich_text_ix)); }
        std::string operator()(const RichTextTag& t) const { return fmt::format("Tag({})", debug_form(t)); }
        std::string operator()(const RichTextTagEnd& t) const { return fmt::format("TagEnd({})", debug_form(t)); }
        std::string operator()(const RichTextSpan& s) const { return fmt::format("Span({})", debug_form(s)); }
        std::string operator()(const RichTextSpanEnd& s) const { return fmt::format("SpanEnd({})", debug_form(s)); }
        std::string operator()(const TaskListMarker& m) const { return fmt::format("TaskListMarker({})", m.checked); }
        std::string operator()(const Text& t) const
        {
            // The shown field is printed only when it is set, so its absence means that the text
            // displays its markdown slice unchanged.
            if (t.shown)
                return fmt::format("Text(Text {{ rich_text_range: {}, shown: {} }})", debug_form(t.rich_text_range),
                                   rich_text_markup_cpp::quoted(t.shown->view()));
            return fmt::format("Text(Text {{ rich_text_range: {} }})", debug_form(t.rich_text_range));
        }
    };
    return std::visit(Visitor{}, markup);
}

// Gives the displayed text of a record: its replacement string when there is one, otherwise the
// markdown slice it covers. The result is a view into one of the two arguments, so both must
// outlive it.
std::string_view shown_text(std::string_view markdown, const Text& text)
{
    if (text.shown)
        return text.shown->view();
    // Limiting the start to the size keeps substr from throwing when the range lies past the end
    // of the markdown.
    const std::size_t s = std::min<std::size_t>(text.rich_text_range.start.source, markdown.size());
    // The lower bound is s, so a reversed range yields an empty view instead of an underflowing
    // length. With 10 bytes of markdown and a range of 8..14, s is 8, e is 10 and two bytes are
    // returned. The clamp needs s <= size, which the line above ensures.
    const std::size_t e = std::clamp<std::size_t>(text.rich_text_range.end.source, s, markdown.size());
    return markdown.substr(s, e - s);
}

// Prints the records in list order on one line; an empty list gives [].
std::string debug_form(const RichTextMarkups& markups)
{
    std::string out = "[";
    for (std::size_t i = 0; i < markups.size(); ++i) {
        if (i)
            out += ", ";
        out += debug_form(markups[i]);
    }
    out += ']';
    return out;
}

// Shows the two values that on_mouse_up compares to decide whether press and release hit the same
// link.
std::string debug_form(const SpanLink& link)
{
    return fmt::format("SpanLink {{ url: {}, utf8_range: {}..{} }}", rich_text_markup_cpp::quoted(link.url.view()),
                       link.utf8_range.start, link.utf8_range.end);
}

std::string debug_form(const RichTextSpanLayout& layout)
{
    return fmt::format("RichTextSpanLayout {{ span_layout: {}, rich_text_range: {} }}",
                       rich_text_markup_cpp::span_layout_form(layout.span_layout), debug_form(layout.rich_text_range));
}

} // namespace headless::rich_text
