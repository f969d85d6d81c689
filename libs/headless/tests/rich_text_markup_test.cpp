/*
 * Pins down the text that debug_form gives for rich text markup, and how records behave as values.
 * The form tests build records in place, turn them into text and compare that with literals, so
 * field order, spacing and punctuation are all part of what is checked. The value tests copy
 * records and then look at size, addresses, equality and the layout that code block copies share.
 * The tests keep no state between them, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless::rich_text {
namespace {

// Arguments pair up in order: the first two make the start position and the last two the end, so
// range(4, 0, 9, 5) prints as (4, 0)..(9, 5).
RichTextRange range(std::uint64_t s0, std::uint64_t r0, std::uint64_t s1, std::uint64_t r1)
{
    return {{s0, r0}, {s1, r1}};
}

TEST(RichTextMarkup, DiagnosticFormsOfRecords)
{
    // The expected view does not own its text; it points at string literals, which outlive the
    // array.
    struct Case {
        RichTextMarkup markup;
        std::string_view expected;
    };
    // Level 0 starting at 3, which prints as start_ix: Some(3). The unnumbered list in the cases
    // below passes std::nullopt and prints None.
    ListTag ordered{0, 3, range(0, 0, 10, 6)};
    TableTag table{{ColumnAlignment::Left, ColumnAlignment::Center, ColumnAlignment::Right, ColumnAlignment::None},
                   2, {7, 1}};
    LinkSpan link{rizu::ElementId(std::uint64_t{4}), "https://example.com", range(4, 0, 9, 5), std::nullopt, {4, 9}};
    // Tags, tag ends, spans and span ends go through a wrapper type, which shows up as the outer
    // Tag(...), TagEnd(...), Span(...) or SpanEnd(...). Text, breaks and rules sit in the markup
    // directly and have no such layer. Ends without fields print their bare name, as in
    // TagEnd(BlockquoteTagEnd).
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
    // EXPECT_EQ rather than ASSERT_EQ lets the remaining cases run after a mismatch. All cases
    // fail on the same line, so the printed strings tell which one it was.
    for (const auto& c : cases)
        EXPECT_EQ(debug_form(c.markup), c.expected);
}

TEST(RichTextMarkup, CodeBlockTagShowsItsSharedSpanLayout)
{
    CodeBlockTag fenced{rizu::SharedString("json"), {0, 0}, range(8, 0, 20, 12)};
    CodeBlockTag indented{std::nullopt, {0, 0}, range(4, 0, 9, 5)};
    // The tag is passed without a markup record around it, so the text has no outer Tag(...).
    // Nothing has laid the code out yet, hence the zero bounds and line_box_count: 0.
    EXPECT_EQ(debug_form(RichTextTag{fenced}),
              "CodeBlockTag { syntax_name: Some(\"json\"), rich_text_ix: (0, 0), text_rich_text_range: (8, 0)..(20, 12), "
              "span_layout: SpanLayout { bounds: Bounds { origin: (0px, 0px), size: Size { 0px \u00d7 0px } }, line_box_count: 0 } }");
    EXPECT_TRUE(debug_form(RichTextTag{indented}).starts_with("CodeBlockTag { syntax_name: None,"));
    // Copies of a tag share one layout with the code span that fills it.
    CodeBlockTag copy = fenced;
    EXPECT_EQ(copy.span_layout.shared_state(), fenced.span_layout.shared_state());
}

// A reply's list holds a record or more per word, so a record is kept near
// the size of a text record; images, links, code blocks and the like are held
// apart and still copy and compare as values.
TEST(RichTextMarkup, RecordsStaySmallAndLargeKindsStayValues)
{
    // The first bound is absolute and catches growth in Text itself, which the second would let
    // through. The second allows 8 bytes over Text, so a larger kind stored in place rather than
    // boxed breaks it.
    EXPECT_LE(sizeof(RichTextMarkup), 72u);
    EXPECT_LE(sizeof(RichTextMarkup), sizeof(Text) + 8);

    ImageTag image;
    image.url = "a.png";
    image.alt_text = rizu::SharedString("a cat");
    // Order matters here: the checks below pick out the image at index 0, the link at 2 and the
    // code block at 3.
    RichTextMarkups list{
        RichTextTag{image},
        RichTextTagEnd{ImageTagEnd{{10, 0}}},
        RichTextSpan{LinkSpan{rizu::ElementId(std::uint64_t{4}), "https://example.com", range(4, 0, 9, 5),
                              rizu::SharedString("home"), {4, 9}}},
        RichTextTag{CodeBlockTag{rizu::SharedString("json"), {0, 0}, range(8, 0, 20, 12)}},
        RichTextTag{DivTag{{1, 1}, SharedStyle(), rizu::SharedString("note")}},
        RichTextTag{EmbedTag{{2, 2}, "https://example.com/a.pdf", std::nullopt, rizu::SharedString("application/pdf")}},
    };
    RichTextMarkups copy = list;
    EXPECT_EQ(debug_form(copy), debug_form(list));

    // A copy owns its records: changing one leaves the other as it was.
    auto* copied_image = kind_if<ImageTag>(&std::get<RichTextTag>(copy[0]));
    // std::get throws if the record is not a tag, while kind_if gives null if the tag is of
    // another kind. The null checks therefore have to stop the test before the pointers are used.
    const auto* original_image = kind_if<ImageTag>(&std::get<RichTextTag>(list[0]));
    ASSERT_NE(copied_image, nullptr);
    ASSERT_NE(original_image, nullptr);
    // Distinct addresses show that the copy got its own image, so the write to alt_text below
    // cannot reach the original.
    EXPECT_NE(copied_image, original_image);
    copied_image->alt_text = rizu::SharedString("a dog");
    EXPECT_EQ(original_image->alt_text->view(), "a cat");
    EXPECT_NE(debug_form(copy), debug_form(list));

    // A code block's copy still shares the layout its code span fills.
    const auto* code = kind_if<CodeBlockTag>(&std::get<RichTextTag>(list[3]));
    const auto* copied_code = kind_if<CodeBlockTag>(&std::get<RichTextTag>(copy[3]));
    ASSERT_NE(code, nullptr);
    ASSERT_NE(copied_code, nullptr);
    EXPECT_EQ(code->span_layout.shared_state(), copied_code->span_layout.shared_state());

    // Boxed records compare by what they hold, not where it is.
    EXPECT_EQ(kind_if<LinkSpan>(&std::get<RichTextSpan>(copy[2]))->title->view(), "home");
    // Index 3 is a tag, so std::get succeeds, but it holds a code block, so asking for a paragraph
    // gives null.
    EXPECT_EQ(kind_if<ParagraphTag>(&std::get<RichTextTag>(copy[3])), nullptr);
    const Boxed<RichTextRange> a{range(0, 0, 5, 5)};
    const Boxed<RichTextRange> same{range(0, 0, 5, 5)};
    const Boxed<RichTextRange> other{range(0, 0, 6, 6)};
    EXPECT_NE(&*a, &*same);
    EXPECT_EQ(a, same);
    EXPECT_NE(a, other);
}

TEST(RichTextMarkup, ListFormIsBracketed)
{
    // Three records check the separator as well as the brackets: a comma and a space between
    // records, and nothing after the last.
    RichTextMarkups list{RichTextTag{ParagraphTag{range(0, 0, 2, 2)}}, Text{range(0, 0, 2, 2)},
                         RichTextTagEnd{ParagraphTagEnd{{2, 2}}}};
    EXPECT_EQ(debug_form(list), "[Tag(ParagraphTag { rich_text_range: (0, 0)..(2, 2) }), Text(Text { rich_text_range: "
                                "(0, 0)..(2, 2) }), TagEnd(ParagraphTagEnd { rich_text_ix: (2, 2) })]");
}

} // namespace
} // namespace headless::rich_text
