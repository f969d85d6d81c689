/*
 * Checks how a capture name is resolved to a theme style and how that style becomes a span style.
 * The first test gives each styled capture its own colour, so the colour that comes back shows
 * which entry was used; the second looks at font styles, underline and the empty style.
 */
#include <gtest/gtest.h>

#include "syntax/capture_names.hpp"

namespace syntax {
namespace {

rizu::Hsla hex(std::uint32_t rgba)
{
    return rizu::hsla_from_u32(rgba);
}

TEST(CaptureNamesTable, FallsBackOnceToTheFirstComponent)
{
    SyntaxTheme theme;
    theme.punctuation = SyntaxItemStyle{hex(0xff0000ff), std::nullopt, std::nullopt};
    theme.string = SyntaxItemStyle{hex(0x00ff00ff), std::nullopt, std::nullopt};
    theme.string_special = SyntaxItemStyle{hex(0x0000ffff), std::nullopt, std::nullopt};
    theme.comment = SyntaxItemStyle{hex(0x111111ff), std::nullopt, std::nullopt};
    theme.comment_doc = SyntaxItemStyle{hex(0x222222ff), std::nullopt, std::nullopt};
    theme.keyword = SyntaxItemStyle{hex(0x333333ff), std::nullopt, 700.0f};

    struct Case {
        std::string_view name;
        std::optional<std::uint32_t> color;
    };
    // An exact name wins; otherwise the lookup goes straight to the part before the first dot. So
    // "string.special.key" takes the colour of string, 0x00ff00ff, and not that of string.special.
    // Case matters, and a leading dot leaves an empty first part that matches nothing.
    const Case cases[] = {
        {"punctuation.bracket", 0xff0000ff},
        {"string.special.key", 0x00ff00ff},
        {"string.special", 0x0000ffff},
        {"comment.doc.extra", 0x111111ff},
        {"comment.doc", 0x222222ff},
        {"keyword.control.conditional", 0x333333ff},
        {"Keyword", std::nullopt},
        {".keyword", std::nullopt},
        {"", std::nullopt},
        {"markup.heading.1", std::nullopt},
        {"local.scope", std::nullopt},
        {"_name", std::nullopt},
    };
    for (const auto& c : cases) {
        auto style = capture_names_table(theme, c.name);
        ASSERT_EQ(style.has_value(), c.color.has_value()) << c.name;
        if (style) {
            ASSERT_TRUE(style->color) << c.name;
            EXPECT_EQ(*style->color, hex(*c.color)) << c.name;
        }
    }
    EXPECT_EQ(capture_names_table(theme, "keyword")->font_weight, rizu::FontWeight{700});

    // A known capture name whose style is unset in the theme gives no style, just as an unknown
    // name does.
    SyntaxTheme without_keyword = theme;
    without_keyword.keyword.reset();
    EXPECT_FALSE(capture_names_table(without_keyword, "keyword"));
}

TEST(SpanStyleFrom, FontStylesAndUnderline)
{
    auto style = [](SyntaxFontStyle font_style) {
        return span_style_from(SyntaxItemStyle{std::nullopt, font_style, std::nullopt});
    };
    EXPECT_EQ(style(SyntaxFontStyle::Normal).font_style, rizu::FontStyle::Normal);
    EXPECT_FALSE(style(SyntaxFontStyle::Normal).underline);
    EXPECT_EQ(style(SyntaxFontStyle::Italic).font_style, rizu::FontStyle::Italic);
    EXPECT_EQ(style(SyntaxFontStyle::Oblique).font_style, rizu::FontStyle::Oblique);
    // Underline is a font style in the theme but a separate decoration on the span, so the letters
    // stay upright and the line has no colour of its own.
    auto underline = style(SyntaxFontStyle::Underline);
    EXPECT_EQ(underline.font_style, rizu::FontStyle::Normal);
    ASSERT_TRUE(underline.underline);
    EXPECT_EQ(underline.underline->thickness, rizu::Pixels(1));
    EXPECT_FALSE(underline.underline->color);
    EXPECT_FALSE(underline.underline->wavy);

    auto empty = span_style_from(SyntaxItemStyle{});
    EXPECT_EQ(empty, rizu::SpanStyle{});
}

} // namespace
} // namespace syntax
