/*
 * Checks rules that the kits share: corner radii, colour adjustments, button sizing and the rank
 * of kit styles. The tests call the functions directly on themes, colours and styles built on the
 * spot, so they open no app or window and share no state. Expected results are written out as
 * numbers, not computed by a second copy of the formula.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "headless/component_element.hpp"
#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"

namespace kit_common_test {
namespace {

using theme::Radius;
using theme::Theme;

TEST(KitRules, RadiusOnEachBaseStep)
{
    struct Case {
        Radius radius;
        float custom;
        float scaling;
        std::size_t base;
        float px;
    };
    // Small goes from 3 at step 2 to 4.5 at step 3, and Medium from 4 to 8 when the scaling
    // doubles. Custom follows neither and stays 5, and Full stays FLT_MAX at scaling 2. FromTheme
    // disregards the 9 passed in and gives the same 4 as Medium.
    const Case cases[] = {
        {Radius::Small, 0, 1, 2, 3},     {Radius::Small, 0, 1, 3, 4.5f}, {Radius::Medium, 0, 1, 2, 4},
        {Radius::Medium, 0, 2, 2, 8},    {Radius::Large, 0, 1, 3, 9},    {Radius::None, 0, 1, 3, 0},
        {Radius::Custom, 5, 1, 2, 5},    {Radius::Custom, 5, 2, 3, 5},   {Radius::Full, 0, 2, 2, FLT_MAX},
        {Radius::FromTheme, 9, 1, 2, 4},
    };
    for (const Case& c : cases) {
        Theme t = Theme::create({.scaling = c.scaling});
        EXPECT_EQ(kit_common::radius_on(t, c.radius, c.custom, c.base), c.px)
            << int(c.radius) << " at scaling " << c.scaling << " on step " << c.base;
    }
    Theme custom = Theme::create({});
    custom.radius = Radius::Custom;
    custom.radius_custom = 7;
    // With FromTheme the theme's own 7 is used; the 99 passed in would count only if the radius
    // argument itself were Custom.
    EXPECT_EQ(kit_common::radius_on(custom, Radius::FromTheme, 99, 3), 7.0f) << "the theme's custom value";
}

TEST(KitRules, ColourAdjustmentsClampToTheUnitRange)
{
    const rizu::Hsla c{0.5f, 0.8f, 0.6f, 1};
    // 0.8 * 1.1 = 0.88 stays in range, while 0.8 * 2 = 1.6 is cut to 1.
    EXPECT_FLOAT_EQ(kit_common::saturate(c, 1.1f).s, 0.88f);
    EXPECT_EQ(kit_common::saturate(c, 2).s, 1.0f);
    EXPECT_FLOAT_EQ(kit_common::brighten(c, 0.92f).l, 0.552f);
    EXPECT_EQ(kit_common::brighten(c, 3).l, 1.0f);
    // ((0.6 - 0.5) * 0.88 + 0.5) * 1.1
    EXPECT_FLOAT_EQ(kit_common::contrast(c, 0.88f, 1.1f).l, 0.6468f);
    EXPECT_EQ(kit_common::contrast({0, 0, 0.95f, 1}, 4, 1).l, 1.0f) << "the inner clamp holds before the factor";
    EXPECT_EQ(kit_common::contrast(c, 0.88f, 1.1f).h, c.h);
}

TEST(KitRules, ButtonSizeRowForLabelledAndSquareButtons)
{
    const kit_common::ButtonSizeRow row{32, 12, 8};
    Theme t = Theme::create({});
    auto labelled = kit_common::button_size_style({}, t, 2, row, false, false);
    EXPECT_EQ(labelled.min_size.height, rizu::Length(rizu::Pixels(32)));
    EXPECT_EQ(labelled.max_size.height, rizu::Length(rizu::Pixels(32)));
    EXPECT_FALSE(labelled.min_size.width);
    EXPECT_EQ(labelled.padding.left, rizu::DefiniteLength(rizu::Pixels(12)));
    EXPECT_EQ(labelled.gap.width, rizu::DefiniteLength(rizu::Pixels(8)));
    EXPECT_EQ(labelled.text.white_space, rizu::WhiteSpace::Nowrap);
    EXPECT_EQ(labelled.text.font_size, rizu::AbsoluteLength(rizu::Pixels(16)));

    auto square = kit_common::button_size_style({}, t, 3, row, true, false);
    EXPECT_EQ(square.max_size.width, rizu::Length(rizu::Pixels(32)));
    EXPECT_FALSE(square.padding.left) << "a square button takes no side padding";
    EXPECT_EQ(square.text.font_size, rizu::AbsoluteLength(rizu::Pixels(20))) << "size 3 takes the fifth font step";
    // The last flag overrides the square rule: the side padding of 12 comes back although the
    // button is square.
    auto kept = kit_common::button_size_style({}, t, 0, row, true, true);
    EXPECT_EQ(kept.padding.left, rizu::DefiniteLength(rizu::Pixels(12)));
}

TEST(KitRules, KitStyleIsTheLowestPriorityEntry)
{
    std::optional<std::vector<rizu::StyleFn>> list;
    list.emplace();
    list->push_back([](rizu::StyleRefinement s) {
        s.opacity = 0.5f;
        return s;
    });
    rizu::StyleRefinement kit;
    kit.opacity = 1;
    kit.flex_grow = 2;
    // Pushed after the caller's function yet ranked below it, so the kit's opacity of 1 must not
    // replace the caller's 0.5.
    headless::push_style_fn(list, kit_common::refine_fn(kit));
    auto folded = rizu::fold_style_fns(list);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->opacity, 0.5f) << "the caller's function wins";
    EXPECT_EQ(folded->flex_grow, 2.0f) << "the kit fills what the caller left";
}

} // namespace
} // namespace kit_common_test
