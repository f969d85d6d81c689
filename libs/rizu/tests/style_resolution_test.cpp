/*
 * Checks how refinements merge into a Style and what the merged values do when painted. A
 * refinement holds optional values: those that are set replace the style's, and the rest leave it
 * alone. The painting tests run a style through a PaintContext and read the quads from the scene.
 */
#include <gtest/gtest.h>

#include "rizu/paint_context.hpp"
#include "rizu/style.hpp"

using namespace rizu;

namespace {

Bounds<Pixels> lbounds(float w, float h)
{
    return {{Pixels(0), Pixels(0)}, {Pixels(w), Pixels(h)}};
}

TEST(StyleResolution, RefiningSetsOnlyWhatTheRefinementSetsAndIsIdempotent)
{
    StyleRefinement grow;
    grow.flex_grow = 1.0f;
    Style style;
    style.refine(grow);
    Style expected;
    expected.flex_grow = 1.0f;
    EXPECT_EQ(style, expected);
    style.refine(grow);
    EXPECT_EQ(style, expected);

    StyleRefinement left;
    // Merging goes down to the single side: setting left must not reset the other three to
    // anything but the default 0 they already had.
    left.margin.left = Length(Pixels(4));
    Style margins;
    margins.refine(left);
    EXPECT_EQ(margins.margin.left, Length(Pixels(4)));
    EXPECT_EQ(margins.margin.top, Length(Pixels(0)));
    EXPECT_EQ(margins.margin.right, Length(Pixels(0)));
    EXPECT_EQ(margins.margin.bottom, Length(Pixels(0)));

    Style shadowed;
    shadowed.box_shadow = {BoxShadow{}, BoxShadow{}};
    StyleRefinement no_shadows;
    no_shadows.box_shadow = std::vector<BoxShadow>{};
    shadowed.refine(no_shadows);
    EXPECT_TRUE(shadowed.box_shadow.empty()) << "a present but empty list clears";
}

TEST(StyleResolution, OnlyASetTextRefinementIsPushed)
{
    EXPECT_FALSE(TextStyleRefinement::non_empty(Style{}.text));
    TextStyleRefinement sized;
    sized.font_size = AbsoluteLength(Pixels(12));
    TextStyleRefinement family;
    family.font_family = SharedString("Plex");
    family.color = Hsla{0, 0, 0, 1};
    // Merges one refinement into another by the same rule. sized sets just the font size, so the
    // family and colour already there survive.
    family.refine(sized);
    EXPECT_EQ(family.font_family, SharedString("Plex"));
    EXPECT_TRUE(family.color);
    EXPECT_EQ(family.font_size, AbsoluteLength(Pixels(12)));
    EXPECT_TRUE(TextStyleRefinement::non_empty(family));
}

TEST(StyleResolution, RadiiAreClampedAndScaledByTheRemSize)
{
    struct Case {
        AbsoluteLength radius;
        float rem;
        float expected;
    };
    // The box is 40 by 20, so a radius can be at most 20 / 2 = 10, and 100 is cut to that. A
    // quarter rem is 0.25 * 16 = 4, or 8 at a rem size of 32, both below the limit.
    const Case cases[] = {
        {AbsoluteLength(Pixels(100)), 16, 10},
        {AbsoluteLength(Rems(0.25f)), 16, 4},
        {AbsoluteLength(Rems(0.25f)), 32, 8},
    };
    for (const Case& c : cases) {
        Scene scene;
        PaintContext cx(scene, {Pixels(100), Pixels(100)}, 1.0f, Pixels(c.rem));
        Style style;
        style.corner_radii = Corners<AbsoluteLength>::all(c.radius);
        style.background = Background(Hsla{0, 1, 0.5f, 1});
        style.paint(lbounds(40, 20), cx, [] {});
        ASSERT_EQ(scene.quads().size(), 1u);
        EXPECT_EQ(scene.quads()[0].corner_radii.top_left.value, c.expected);
    }
}

TEST(StyleResolution, AClearBackgroundPaintsNoQuadButTheBorderAndOutlineStill)
{
    Scene scene;
    PaintContext cx(scene, {Pixels(100), Pixels(100)}, 1.0f);
    Style style;
    style.background = Background(Hsla{0, 1, 0.5f, 0});
    style.border_color = Hsla{0, 0, 0, 1};
    style.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength(Pixels(1)));
    style.outline_color = Hsla{0.5f, 1, 0.5f, 1};
    style.outline_width = AbsoluteLength(Pixels(2));
    int content = 0;
    // The callback runs where the content would be painted, so counting the quads inside it tells
    // what came before. One is the border, as the background has alpha 0; the outline follows once
    // the callback returns.
    style.paint(lbounds(40, 20), cx, [&] {
        content = static_cast<int>(scene.quads().size());
    });
    EXPECT_EQ(content, 1) << "only the border before the content";
    EXPECT_EQ(scene.quads().size(), 2u) << "then the outline";
}

} // namespace
