#include <gtest/gtest.h>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text {
namespace {

RichTextRange range(std::uint64_t s0, std::uint64_t r0, std::uint64_t s1, std::uint64_t r1)
{
    return {{s0, r0}, {s1, r1}};
}

TEST(RichTextMarkup, DiagnosticFormsOfRecords)
{
    struct Case {
        RichTextMarkup markup;
        std::string_view expected;
    };
    ListTag ordered{0, 3, range(0, 0, 10, 6)};
    TableTag table{{ColumnAlignment::Left, ColumnAlignment::Center, ColumnAlignment::Right, ColumnAlignment::None},
                   2, {7, 1}};
    LinkSpan link{rizu::ElementId(std::uint64_t{4}), "https://example.com", range(4, 0, 9, 5), std::nullopt, {4, 9}};
    const Case cases[] = {
        {RichTextTag{HeadingTag{HeadingLevel::H2, range(0, 0, 9, 7)}},
         "Tag(HeadingTag { heading_level: H2, rich_text_range: (0, 0)..(9, 7) })"},
        {RichTextTag{ParagraphTag{range(0, 0, 5, 5)}}, "Tag(ParagraphTag { rich_text_range: (0, 0)..(5, 5) })"},
        {Text{range(4, 0, 9, 5)}, "Text(Text { rich_text_range: (4, 0)..(9, 5) })"},
        {HardBreak{{10, 3}}, "HardBreak((10, 3))"},
        {Rule{range(20, 5, 22, 5)}, "Rule((20, 5)..(22, 5))"},
        {RichTextTagEnd{BlockquoteTagEnd{}}, "TagEnd(BlockquoteTagEnd)"},
        {RichTextTagEnd{CodeBlockTagEnd{}}, "TagEnd(CodeBlockTagEnd)"},
        {RichTextTagEnd{ListItemTagEnd{{12, 7}}}, "TagEnd(ListItemTagEnd { rich_text_ix: (12, 7) })"},
        {RichTextTag{ordered}, "Tag(ListTag { list_level: 0, start_ix: Some(3), rich_text_range: (0, 0)..(10, 6) })"},
        {RichTextTag{ListTag{1, std::nullopt, range(2, 1, 3, 2)}},
         "Tag(ListTag { list_level: 1, start_ix: None, rich_text_range: (2, 1)..(3, 2) })"},
        {RichTextTag{table},
         "Tag(TableTag { column_alignments: [Left, Center, Right, None], row_count: 2, rich_text_ix: (7, 1) })"},
        {RichTextTag{TableCellTag{range(1, 1, 2, 2), 0, 2}},
         "Tag(TableCellTag { rich_text_range: (1, 1)..(2, 2), row_ix: 0, column_ix: 2 })"},
        {RichTextTag{MetadataBlockTag{MetadataBlockKind::PlusesStyle}}, "Tag(MetadataBlock(PlusesStyle))"},
        {RichTextTag{FootnoteDefinitionTag{"note"}}, "Tag(FootnoteDefinition(\"note\"))"},
        {RichTextTag{AudioTag{{"a.mp3", "b.ogg"}, {3, 3}}},
         "Tag(AudioTag { tracks: [\"a.mp3\", \"b.ogg\"], rich_text_ix: (3, 3) })"},
        {RichTextSpan{link},
         "Span(LinkSpan { element_id: Integer(4), url: \"https://example.com\", rich_text_range: (4, 0)..(9, 5), "
         "title: None, utf8_range: 4..9 })"},
        {RichTextSpanEnd{CodeSpanEnd{{9, 5}}}, "SpanEnd(CodeSpanEnd { rich_text_ix: (9, 5) })"},
        {TaskListMarker{true}, "TaskListMarker(true)"},
        {SoftBreak{{3, 3}}, "SoftBreak((3, 3))"},
        {FootnoteReference{}, "FootnoteReference"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(debug_form(c.markup), c.expected);
}

TEST(RichTextMarkup, CodeBlockTagShowsItsSharedSpanLayout)
{
    CodeBlockTag fenced{rizu::SharedString("json"), {0, 0}, range(8, 0, 20, 12)};
    CodeBlockTag indented{std::nullopt, {0, 0}, range(4, 0, 9, 5)};
    EXPECT_EQ(debug_form(RichTextTag{fenced}),
              "CodeBlockTag { syntax_name: Some(\"json\"), rich_text_ix: (0, 0), text_rich_text_range: (8, 0)..(20, 12), "
              "span_layout: SpanLayout { bounds: Bounds { origin: (0px, 0px), size: Size { 0px \u00d7 0px } }, line_box_count: 0 } }");
    EXPECT_TRUE(debug_form(RichTextTag{indented}).starts_with("CodeBlockTag { syntax_name: None,"));
    // Copies of a tag share one layout with the code span that fills it.
    CodeBlockTag copy = fenced;
    EXPECT_EQ(copy.span_layout.shared_state(), fenced.span_layout.shared_state());
}

TEST(RichTextMarkup, ListFormIsBracketed)
{
    std::vector<RichTextMarkup> list{RichTextTag{ParagraphTag{range(0, 0, 2, 2)}}, Text{range(0, 0, 2, 2)},
                                     RichTextTagEnd{ParagraphTagEnd{{2, 2}}}};
    EXPECT_EQ(debug_form(list), "[Tag(ParagraphTag { rich_text_range: (0, 0)..(2, 2) }), Text(Text { rich_text_range: "
                                "(0, 0)..(2, 2) }), TagEnd(ParagraphTagEnd { rich_text_ix: (2, 2) })]");
}

} // namespace
} // namespace headless::rich_text
