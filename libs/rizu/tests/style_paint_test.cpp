/*
 * Checks what Style and PaintContext put into a Scene: scaled bounds, opacity, borders, shadows,
 * outlines, glass, paint order and clipping. A test paints in logical pixels through a context
 * bound to a scene, then reads the recorded primitives back in scaled pixels. The scene is not
 * finished first, so the arrays still have insertion order and front() and back() name the first
 * and last quad painted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rizu/paint_context.hpp"
#include "xlog/capture.hpp"

namespace style_paint_test {

using namespace rizu;

namespace {

const Hsla red{0, 1, 0.5f, 1};
const Hsla blue{2 / 3.0f, 1, 0.5f, 1};

Bounds<Pixels> lbounds(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }
ScaledBounds sbounds(float x, float y, float w, float h)
{
    return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(w), ScaledPixels(h)}};
}

// scene has to stay declared before cx: members are initialised in that order, and cx is built on
// the scene. At scale 1 logical and scaled numbers are the same.
struct Frame {
    Scene scene;
    PaintContext cx{scene, {Pixels(1000), Pixels(1000)}, 1.0f};
};

} // namespace

TEST(StylePaint, QuadsAreScaledAndTakeTheClampedOpacity)
{
    struct Case {
        float opacity;
        float alpha;
    };
    // Opacity is clamped to the range 0 to 1 before it is applied, so 1.5 acts as 1 and -1 as 0.
    // Even at alpha 0 paint_quad records the quad; leaving out invisible ones is up to Style.
    for (Case c : {Case{0.5f, 0.5f}, Case{1.5f, 1.0f}, Case{-1, 0}}) {
        Frame f;
        f.cx.set_opacity(c.opacity);
        f.cx.paint_quad(fill_quad(lbounds(1, 2, 3, 4), Fill::solid(red)));
        ASSERT_EQ(f.scene.quads().size(), 1u);
        EXPECT_FLOAT_EQ(f.scene.quads()[0].fill.color.a, c.alpha) << c.opacity;
    }

    Scene scene;
    // Scale 2 doubles lengths: bounds (1, 2, 3, 4) become (2, 4, 6, 8), radius 2 becomes 4 and the
    // 100 pixel window gives a mask of 200. The superellipse value is no length and passes through
    // unchanged.
    PaintContext cx(scene, {Pixels(100), Pixels(100)}, 2.0f);
    QuadRequest q = outline_quad(lbounds(1, 2, 3, 4), blue, Edges<Pixels>::all(Pixels(1)), BorderStyle::Dashed);
    q.corner_radii = Corners<Pixels>::all(Pixels(2));
    q.corner_superellipse = 0.7f;
    cx.paint_quad(q);
    const Quad& quad = scene.quads().at(0);
    EXPECT_EQ(quad.bounds, sbounds(2, 4, 6, 8));
    EXPECT_EQ(quad.corner_radii.top_left.value, 4);
    EXPECT_EQ(quad.border_widths.left.value, 2);
    EXPECT_EQ(quad.corner_superellipse, 0.7f);
    EXPECT_EQ(quad.border_style, 1u);
    EXPECT_EQ(quad.content_mask.bounds, sbounds(0, 0, 200, 200));
    EXPECT_EQ(quad.transformation, TransformationMatrix::identity());
}

TEST(StylePaint, FillConstructorsAndAlphaShift)
{
    Fill slash = Fill::slash(red, 4);
    EXPECT_EQ(slash.fill_type, 3u);
    EXPECT_EQ(slash.color, red);
    EXPECT_EQ(slash.slash_pattern.color, red);
    EXPECT_EQ(slash.slash_pattern.extent, 4);

    Fill gradient = Fill::from_background(Background(linear_gradient(45, {{0, red}, {1, blue}})));
    EXPECT_EQ(gradient.fill_type, 1u);
    EXPECT_EQ(gradient.linear_gradient.stop_count, 2u);
    EXPECT_EQ(gradient.linear_gradient.angle, 45);
    // Adds to the alpha of the stops and leaves their positions alone: 1 - 0.5 = 0.5. Stop 5 lies
    // beyond the two in use and must read 0, not -0.5.
    Fill faded = gradient.shift_alpha(-0.5f);
    EXPECT_FLOAT_EQ(faded.linear_gradient.color_stops[1].color.a, 0.5f);
    EXPECT_EQ(faded.linear_gradient.color_stops[1].position, 1);
    EXPECT_EQ(faded.linear_gradient.color_stops[5].color.a, 0);
}

TEST(StylePaint, BordersPaintOnlyWhenVisible)
{
    struct Case {
        std::optional<Hsla> color;
        Edges<float> widths;
        bool painted;
    };
    // A border needs a colour, an alpha above 0 and at least one side with a width. The last case
    // has no top width and is still painted, with that side at 0.
    const Case cases[] = {
        {std::nullopt, {1, 1, 1, 1}, false},
        {red.opacity(0), {1, 1, 1, 1}, false},
        {red, {0, 0, 0, 0}, false},
        {red, {0, 1, 1, 1}, true},
    };
    for (const auto& c : cases) {
        Frame f;
        Style style;
        style.border_color = c.color;
        style.border_widths = c.widths.map([](float v) { return AbsoluteLength(Pixels(v)); });
        style.paint_border(lbounds(0, 0, 10, 10), {}, 0, f.cx);
        ASSERT_EQ(f.scene.quads().size(), c.painted ? 1u : 0u);
        if (c.painted) {
            const Quad& q = f.scene.quads()[0];
            // The border quad has a clear fill that keeps the border's hue with alpha 0, rather
            // than a transparent black.
            EXPECT_EQ(q.fill.color, red.opacity(0));
            EXPECT_EQ(q.border_color, red);
            EXPECT_EQ(q.border_widths.top.value, 0);
            EXPECT_EQ(q.border_widths.right.value, 1);
        }
    }
}

TEST(StylePaint, ShadowsSpreadAndPaintLastFirst)
{
    Frame f;
    const Corners<Pixels> radii{Pixels(2), Pixels(6), Pixels(2), Pixels(6)};
    // Blur 3, offset (0, 2), spread 4. The element's corners alternate between radius 2 and 6, so
    // that shrinking by the spread takes one of them below zero and leaves the other above it.
    BoxShadow outer{Pixels(3), red, false, {Pixels(0), Pixels(2)}, Pixels(4)};
    BoxShadow inset = outer;
    inset.inset = true;
    inset.color = blue;
    f.cx.set_opacity(0.5f);
    Style::paint_shadows(f.cx, lbounds(10, 10, 100, 50), radii, {outer, inset}, 0.3f);

    ASSERT_EQ(f.scene.shadows().size(), 2u);
    const Shadow& first = f.scene.shadows()[0];
    const Shadow& second = f.scene.shadows()[1];
    EXPECT_EQ(first.inset, 1u) << "the last shadow is inserted first";
    EXPECT_LT(first.order, second.order);
    // An inset shadow shrinks by the spread: x is 10 + 4 = 14, y is 10 + 4 + 2 = 16 with the
    // offset, and the size loses 8 each way. Radius 2 - 4 stops at 0, and 6 - 4 gives 2.
    EXPECT_EQ(first.bounds, sbounds(14, 16, 92, 42));
    EXPECT_EQ(first.corner_radii.top_left.value, 0);
    EXPECT_EQ(first.corner_radii.top_right.value, 2);
    // An outer shadow grows by the spread instead: x is 10 - 4 = 6, y is 10 - 4 + 2 = 8, and the
    // radii become 6 and 10. The blur is not part of these bounds.
    EXPECT_EQ(second.bounds, sbounds(6, 8, 108, 58));
    EXPECT_EQ(second.corner_radii.top_left.value, 6);
    EXPECT_EQ(second.corner_radii.top_right.value, 10);
    EXPECT_EQ(second.element_bounds, sbounds(10, 10, 100, 50));
    EXPECT_EQ(second.element_corner_radii.top_right.value, 6);
    EXPECT_EQ(second.blur_radius, 3);
    EXPECT_FLOAT_EQ(second.color.a, 0.5f);
    EXPECT_EQ(second.corner_superellipse, 0.3f);
}

TEST(StylePaint, OutlineSurroundsTheBorder)
{
    Frame f;
    Style style;
    style.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength(Pixels(1)));
    style.outline_color = red;
    style.outline_width = AbsoluteLength(Pixels(2));
    {
        // The block ends the capture before the later outlines are painted, so the two records
        // belong to this one call. The logged widths are those before scaling.
        xlog::LogCapture capture;
        style.paint_outline(lbounds(10, 10, 100, 50), Corners<Pixels>::all(Pixels(4)), 0, f.cx);
        auto records = capture.records(xlog::Level::Debug, "rizu::style::style");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].message, "border_widths=Edges { top: 1 px, right: 1 px, bottom: 1 px, left: 1 px }");
        EXPECT_EQ(records[1].message, "outline_widths=Edges { top: 2 px, right: 2 px, bottom: 2 px, left: 2 px }");
    }
    ASSERT_EQ(f.scene.quads().size(), 1u);
    const Quad& q = f.scene.quads()[0];
    // The outline lies outside the border: 1 for the border plus 2 for its own width moves each
    // side out by 3. The radius grows alike, 4 + 3 = 7.
    EXPECT_EQ(q.bounds, sbounds(7, 7, 106, 56));
    EXPECT_EQ(q.corner_radii.top_left.value, 7);
    EXPECT_EQ(q.border_widths, ScaledEdges::all(ScaledPixels(2)));
    EXPECT_EQ(q.fill.color, red.opacity(0));

    // A negative offset pulls the outline inwards: 1 + 2 - 1 = 2 on each side, so the box starts
    // at 8 and the radius is 4 + 2 = 6.
    style.outline_offset = AbsoluteLength(Pixels(-1));
    style.paint_outline(lbounds(10, 10, 100, 50), Corners<Pixels>::all(Pixels(4)), 0, f.cx);
    EXPECT_EQ(f.scene.quads()[1].bounds, sbounds(8, 8, 104, 54));
    EXPECT_EQ(f.scene.quads()[1].corner_radii.top_left.value, 6);

    Style no_width = style;
    no_width.outline_width = AbsoluteLength(Pixels(0));
    no_width.paint_outline(lbounds(10, 10, 100, 50), {}, 0, f.cx);
    EXPECT_EQ(f.scene.quads().size(), 2u);
}

TEST(StylePaint, GlassThicknessAndDefaults)
{
    struct Case {
        float width, height, scale, thickness;
    };
    // At width 40 the thickness is 8, a fifth of it; at 200 a fifth would be 40, but it stops at
    // 25. Scale 2 is applied to the result, giving 16.
    for (Case c : {Case{40, 400, 1, 8}, Case{200, 400, 1, 25}, Case{40, 400, 2, 16}}) {
        Scene scene;
        PaintContext cx(scene, {Pixels(1000), Pixels(1000)}, c.scale);
        cx.set_opacity(0.1f);
        GlassRequest request;
        request.bounds = lbounds(0, 0, c.width, c.height);
        Style::paint_glass(cx, request);
        ASSERT_EQ(scene.glasses().size(), 1u);
        const Glass& g = scene.glasses()[0];
        EXPECT_FLOAT_EQ(g.thickness_px, c.thickness);
        EXPECT_FLOAT_EQ(g.blur_radius, 5 * c.scale);
        EXPECT_FLOAT_EQ(g.tint_opacity, 0.08f);
        EXPECT_FLOAT_EQ(g.refractive_index, 1.2f);
        EXPECT_FLOAT_EQ(g.light_intensity, 0.7f);
        EXPECT_FLOAT_EQ(g.outline_intensity, 1.3f);
        EXPECT_FLOAT_EQ(g.ambient_strength, 0.08f);
        EXPECT_FLOAT_EQ(g.chromatic_aberration, 0.01f);
        EXPECT_FLOAT_EQ(g.light_angle, 2.3561945f);
        EXPECT_EQ(g.background_zoom, 1.0f);
        EXPECT_EQ(g.tint_color, Hsla::transparent_black());
        // The request names no clip of its own, so the glass takes the content mask.
        EXPECT_EQ(g.clip_bounds, g.content_mask.bounds);
    }
}

TEST(StylePaint, ElementPaintOrderAndOverflowClip)
{
    Frame f;
    Style style;
    style.glass_type = GlassType::Frosted;
    style.background = Background(red);
    style.box_shadow = {BoxShadow{Pixels(2), blue, false, {}, Pixels(0)}};
    style.border_color = blue;
    style.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength(Pixels(1)));
    style.outline_color = blue;
    style.outline_width = AbsoluteLength(Rems(0.125f));
    // With y alone hidden, the clip keeps the window's full width and narrows vertically to inside
    // the 1 pixel border: from 10 + 1 = 11, with height 80 - 2 = 78.
    style.overflow.y = Overflow::Hidden;
    style.corner_radii = {AbsoluteLength(Rems(0.5f)), AbsoluteLength(Pixels(100)), AbsoluteLength(Pixels(0)),
                          AbsoluteLength(Pixels(0))};
    style.text.color = blue;

    bool saw_text = false;
    style.paint(lbounds(10, 10, 100, 80), f.cx, [&] {
        style.paint_clipped_children(lbounds(10, 10, 100, 80), f.cx, [&] {
            saw_text = f.cx.text_style().color == blue;
            ContentMask<Pixels> clip = f.cx.content_mask();
            EXPECT_EQ(clip.bounds, lbounds(0, 11, 1000, 78));
            EXPECT_EQ(clip.corner_radii.top_left, Pixels(8));
            // The clip ends at y = 11 + 78 = 89, so a quad at 200 leaves no operation and must be
            // absent from the list of kinds below.
            f.cx.paint_quad(fill_quad(lbounds(10, 200, 10, 10), Fill::solid(red)));  // clipped away
            f.cx.paint_quad(fill_quad(lbounds(10, 50, 10, 10), Fill::solid(red)));
        });
    });
    EXPECT_TRUE(saw_text);
    // The text colour and the clip hold only while the content is painted. Once paint() returns,
    // the context must be as before, or siblings would inherit them.
    EXPECT_EQ(f.cx.text_style().color, Hsla::black());
    EXPECT_EQ(f.cx.content_mask().bounds, lbounds(0, 0, 1000, 1000));

    std::vector<PrimitiveKind> kinds;
    for (const auto& op : f.scene.paint_operations())
        kinds.push_back(op.kind);
    // In order: glass, background, shadow, border, the child that was not clipped, and the outline
    // last.
    EXPECT_EQ(kinds, (std::vector<PrimitiveKind>{PrimitiveKind::Glass, PrimitiveKind::Quad, PrimitiveKind::Shadow,
                                                 PrimitiveKind::Quad, PrimitiveKind::Quad, PrimitiveKind::Quad}));
    const Quad& background = f.scene.quads().front();
    // Half a rem at the default size of 16 is 8. The next corner asked for 100 and gets 80 / 2 =
    // 40.
    EXPECT_EQ(background.corner_radii.top_left.value, 8);
    EXPECT_EQ(background.corner_radii.top_right.value, 40) << "clamped to half the shorter side";
    EXPECT_EQ(background.border_color, red.opacity(0));
    const Quad& outline = f.scene.quads().back();
    EXPECT_EQ(outline.border_widths.top.value, 2);

    // A transparent solid background paints nothing; a pattern paints with a solid border style.
    Frame g;
    Style clear;
    clear.background = Background(red.opacity(0));
    clear.paint(lbounds(0, 0, 10, 10), g.cx, [] {});
    EXPECT_TRUE(g.scene.quads().empty());
    clear.background = Background(CheckerboardPattern{red, 4});
    // The dashed style belongs to the border, not to the background quad, which must come out
    // solid. A pattern also gets a fixed clear border colour, where a solid background lends its
    // own hue.
    clear.border_style = BorderStyle::Dashed;
    clear.paint(lbounds(0, 0, 10, 10), g.cx, [] {});
    ASSERT_EQ(g.scene.quads().size(), 1u);
    EXPECT_EQ(g.scene.quads()[0].border_style, 0u);
    EXPECT_EQ(g.scene.quads()[0].fill.fill_type, 4u);
    EXPECT_EQ(g.scene.quads()[0].border_color, (Hsla{0, 0, 1, 0}));
}

TEST(PaintContext, LayersAndMasksFollowTheCurrentClip)
{
    Frame f;
    f.cx.push_content_mask(ContentMask<Pixels>::covering(lbounds(0, 0, 100, 100)));
    // Starts at x = 200, past the clip's end at 100. The layer is refused and nothing is recorded,
    // so there is no pop for it; pop_layer() belongs to a push that returned true.
    EXPECT_FALSE(f.cx.push_layer(lbounds(200, 0, 50, 10)));
    EXPECT_EQ(f.scene.len(), 0u);
    ASSERT_TRUE(f.cx.push_layer(lbounds(50, 0, 100, 10)));
    f.cx.paint_quad(fill_quad(lbounds(60, 0, 5, 5), Fill::solid(red)));
    f.cx.paint_quad(fill_quad(lbounds(70, 0, 5, 5), Fill::solid(red)));
    f.cx.pop_layer();
    EXPECT_EQ(f.scene.quads()[0].order, f.scene.quads()[1].order);
    // The layer asked for x from 50 to 150 and is cut at 100, so the tree holds a width of 50.
    EXPECT_EQ(f.scene.draw_order_tree().nodes()[0].bounds, (bounds_tree::Rect{50, 0, 50, 10}));

    // Masks intersect rather than replace each other: 50 to 150 within 0 to 100 leaves 50 to 100
    // on both axes. The outer mask is back after the call.
    f.cx.with_content_mask(ContentMask<Pixels>::covering(lbounds(50, 50, 100, 100)), [&] {
        EXPECT_EQ(f.cx.content_mask().bounds, lbounds(50, 50, 50, 50));
    });
    EXPECT_EQ(f.cx.content_mask().bounds, lbounds(0, 0, 100, 100));

    f.cx.push_rem_size(Pixels(20));
    EXPECT_EQ(f.cx.rem_size(), Pixels(20));
    // The line height follows the rem size and comes out in whole pixels: 32 at a rem size of 20,
    // and 26 again once the default is restored.
    EXPECT_EQ(f.cx.line_height(), Pixels(32));
    f.cx.pop_rem_size();
    EXPECT_EQ(f.cx.line_height(), Pixels(26));
}

} // namespace style_paint_test
