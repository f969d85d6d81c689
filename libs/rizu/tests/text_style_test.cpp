/*
 * Checks the text part of a style, from optional fields up to a complete text style. Refinements
 * are merged field by field, and resolving a stack applies them in order over the default, so the
 * last one to set a field wins. The final test turns font size and line height into whole pixels,
 * which needs the rem size from the caller.
 */
#include <gtest/gtest.h>

#include "rizu/text_style.hpp"

using namespace rizu;

TEST(TextStyleRefinement, RefineKeepsUnsetFieldsAndDiagnosticListsOnlySetOnes)
{
    TextStyleRefinement empty;
    EXPECT_TRUE(empty.is_empty());
    EXPECT_EQ(debug_form(empty), "TextStyleRefinement { .. }");

    TextStyleRefinement a;
    a.color = Hsla{0, 1, 0.5f, 1};
    TextStyleRefinement b;
    b.font_size = AbsoluteLength(Pixels(14));
    a.refine(b);
    EXPECT_TRUE(a.color && a.font_size);
    EXPECT_EQ(debug_form(a),
              "TextStyleRefinement { color: Some(hsla(0.00, 100.00%, 50.00%, 1.00)), font_size: Some(14px), .. }");

    TextStyleRefinement lh;
    lh.line_height = DefiniteLength::fraction(1.5f);
    lh.font_family = SharedString("Inter");
    lh.text_overflow = TextOverflow::truncate("…");
    EXPECT_EQ(debug_form(lh), "TextStyleRefinement { font_family: Some(\"Inter\"), line_height: Some(150%), "
                              "text_overflow: Some(Truncate(\"…\")), .. }");
}

TEST(TextStyleRefinement, FeatureListsAreShared)
{
    TextStyleRefinement a;
    a.font_features = FontFeatures({{SharedString("calt"), 0}});
    TextStyleRefinement b;
    b.refine(a);
    ASSERT_TRUE(b.font_features);
    // The merge passes the list on by sharing it, without copying its entries. Resetting the
    // source afterwards must leave the list alive for the other holder.
    EXPECT_TRUE(b.font_features->shares_with(*a.font_features));
    a = TextStyleRefinement{};
    EXPECT_EQ(b.font_features->entries().size(), 1u);
    EXPECT_EQ(debug_form(*b.font_features), "FontFeatures { calt: 0 }");
}

TEST(TextStyle, EmptyStackGivesTheDefault)
{
    // With nothing to apply, the result is the plain default. Its line height depends on the font
    // size, which is 1rem, so the rem size passed below decides the pixels.
    TextStyle style = resolve_text_style({});
    EXPECT_EQ(style, TextStyle{});
    EXPECT_EQ(style.color, (Hsla{0, 0, 0, 1}));
    EXPECT_EQ(style.font_family.view(), ".SystemUIFont");
    EXPECT_EQ(style.font_size, AbsoluteLength(Rems(1)));
    EXPECT_EQ(style.font_weight.value, 400);
    EXPECT_FALSE(style.font_fallbacks);
    EXPECT_EQ(style.resolved_line_height(Pixels(16)), Pixels(26));
}

TEST(TextStyle, LaterRefinementsWinFieldByField)
{
    TextStyleRefinement first;
    first.color = Hsla{0, 1, 0.5f, 1};
    first.line_clamp = 3;
    TextStyleRefinement second;
    second.font_weight = FontWeight::bold();
    // The two refinements set different fields, so all three values reach the result. The third
    // one sets the colour again and wins as the later entry.
    TextStyle style = resolve_text_style({first, second});
    EXPECT_EQ(style.color, *first.color);
    EXPECT_EQ(style.font_weight, FontWeight::bold());
    EXPECT_EQ(style.line_clamp, 3u);

    TextStyleRefinement third;
    third.color = Hsla{0.5f, 1, 0.5f, 1};
    EXPECT_EQ(resolve_text_style({first, third}).color, *third.color);
}

TEST(TextStyle, ResolvedLineHeight)
{
    struct Case {
        AbsoluteLength font_size;
        DefiniteLength line_height;
        float rem;
        float expected;
    };
    // A rem line height uses the rem size alone: 1.5 times 15 is 22.5, rounded to 23. A fraction
    // uses the font size: 2rem at 10 is 20, times 1.5 is 30. Pixel values ignore the rem, and 20.4
    // rounds down to 20. The last row, 10 times 1.25, is 12.5 and rounds up to 13.
    const Case cases[] = {
        {Rems(1), Rems(1.5f), 15, 23},
        {Rems(1), Pixels(20.4f), 99, 20},
        {Pixels(10), DefiniteLength::fraction(1.5f), 40, 15},
        {Rems(2), DefiniteLength::fraction(1.5f), 10, 30},
        {Pixels(10), DefiniteLength::fraction(1.25f), 16, 13},
    };
    for (const auto& c : cases) {
        TextStyle style;
        style.font_size = c.font_size;
        style.line_height = c.line_height;
        EXPECT_EQ(style.resolved_line_height(Pixels(c.rem)), Pixels(c.expected));
    }
}
