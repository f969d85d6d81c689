/*
 * Checks the style helpers as plain functions, without opening a window: a base refinement, a
 * theme and options go in, and the returned refinement is compared field by field. Fields left
 * unset matter as much as those set, because they let a parent's value through. The truncation
 * helper is checked in the same way, but takes no theme.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/typography.hpp"

namespace radix_themes_test {
namespace {

using radix_themes::TextSize;
using radix_themes::TextWeight;

TEST(RadixTypography, OptionsTouchOnlyTheirOwnFields)
{
    theme::Theme t = theme::Theme::create({});
    const auto accent = radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary);

    auto heading = radix_themes::typography_style({}, t, {.size = TextSize::Size5, .weight = TextWeight::Bold});
    EXPECT_EQ(heading.text.font_size, AbsoluteLength(Pixels(20)));
    EXPECT_EQ(heading.text.line_height, DefiniteLength(Pixels(28)));
    EXPECT_EQ(heading.text.font_weight, FontWeight::bold());
    EXPECT_TRUE(near(*heading.text.color, accent.alpha(11))) << "the accent's alpha 11 by default";
    // `wrap` was not given, so the white-space field stays unset instead of being written with a
    // default.
    EXPECT_FALSE(heading.text.white_space);

    // The base carries a size of 13 pixels and the options set only `wrap`, which shows that one
    // option changes its own field and leaves the base's others in place.
    StyleRefinement parent;
    parent.text.font_size = AbsoluteLength(Pixels(13));
    auto unsized = radix_themes::typography_style(parent, t, {.wrap = false});
    EXPECT_EQ(unsized.text.font_size, AbsoluteLength(Pixels(13))) << "an unset size keeps the parent's";
    EXPECT_EQ(unsized.text.white_space, WhiteSpace::Nowrap);
    // An explicit accent replaces the theme's own scale, but the step stays the same, alpha 11.
    auto crimson = radix_themes::typography_style({}, t, {.color = theme::AccentColor::Crimson});
    EXPECT_TRUE(near(*crimson.text.color,
                     radix_themes::scale_of(t, theme::AccentColor::Crimson, theme::ColorVariant::Primary).alpha(11)));

    const auto g = radix_themes::gray_scale(t);
    auto code = radix_themes::inline_code_style({}, t, radix_themes::CodeVariant::Soft, std::nullopt,
                                                theme::ColorVariant::Muted);
    // The Muted variant resolves to the gray scale, so both text and background are compared with
    // `g` and not with the accent.
    EXPECT_TRUE(near(*code.color, g.alpha(11)));
    EXPECT_TRUE(near(*code.background_color, g.alpha(3)));
    // The Inherit variant adds nothing of its own, even though a colour variant is passed: an
    // empty base comes back empty.
    EXPECT_TRUE(radix_themes::inline_code_style({}, t, radix_themes::CodeVariant::Inherit, std::nullopt,
                                                theme::ColorVariant::Muted)
                    .is_empty());

    auto link = radix_themes::link_text_style({}, t, std::nullopt, theme::ColorVariant::Primary);
    EXPECT_TRUE(near(*link.color, accent.alpha(11)));
    // The underline is a blend of two translucent colours, the accent's alpha 5 with the gray's
    // alpha 6, so it differs from the link's text colour.
    EXPECT_TRUE(near(*link.underline->color, accent.alpha(5).blend(g.alpha(6))));
    EXPECT_EQ(link.underline->thickness, Pixels(1));

    // Both an accent and `disabled` are set on purpose to show which one decides the colour; size
    // 0 maps to 12-pixel text.
    auto menu = radix_themes::menu_item_text_style(
        {}, t, {.size = 0, .accent = theme::AccentColor::Crimson, .disabled = true});
    EXPECT_TRUE(near(*menu.text.color, g.alpha(8))) << "disabled wins over the accent";
    EXPECT_EQ(menu.text.font_size, AbsoluteLength(Pixels(12)));
    EXPECT_FALSE(radix_themes::menu_item_text_style({}, t, {}).text.color) << "inherited without an accent";

    auto label = radix_themes::form_label_style({}, t);
    EXPECT_EQ(label.text.font_weight, FontWeight::medium());
    EXPECT_EQ(label.padding.bottom, DefiniteLength(Pixels(8)));
    auto title = radix_themes::dialog_top_section({}, t);
    EXPECT_EQ(title.text.font_size, AbsoluteLength(Pixels(20)));
    EXPECT_EQ(title.margin.bottom, Length(Pixels(12)));
    // The title uses the solid step 12 of the gray scale, where the texts above use alpha steps.
    EXPECT_TRUE(near(*title.text.color, g.step(12)));
}

TEST(RadixTypography, TruncatedLabelEndsInAnEllipsisOnOneLine)
{
    // An ellipsis needs all three settings together: no wrapping keeps the text on one line,
    // hidden overflow clips it, and the overflow style supplies the mark.
    auto cut = kit_common::truncate({});
    EXPECT_EQ(cut.text.white_space, WhiteSpace::Nowrap);
    EXPECT_EQ(cut.overflow.x, Overflow::Hidden);
    EXPECT_EQ(cut.overflow.y, Overflow::Hidden);
    // The optional must hold a value before the next line reads through it.
    ASSERT_TRUE(cut.text.text_overflow);
    // These three bytes are the UTF-8 form of the single character U+2026, not three full stops.
    EXPECT_EQ(cut.text.text_overflow->ellipsis.view(), "\xe2\x80\xa6");
}

} // namespace
} // namespace radix_themes_test
