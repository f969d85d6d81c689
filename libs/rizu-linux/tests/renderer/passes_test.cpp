/*
 * Checks paths and glass panels on finished images, since both depend on more than one drawing
 * step. Each test builds a scene, renders it at a small size and compares single pixels or the
 * whole image with colours worked out on the CPU. The path tests look at overlap, masks and
 * changing window sizes, and the glass tests at what a panel reads from the picture beneath it.
 * Two helpers supply a rectangle as a path and a panel with usual settings, which the tests then
 * adjust before inserting.
 */
#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {
namespace {

using reference::Color;

// A rectangle as two solid triangles.
rizu::ScenePath<rizu::ScaledPixels> rect_path(rizu::ScaledBounds b, rizu::Hsla color)
{
    rizu::ScenePath<rizu::ScaledPixels> path;
    // Every vertex gets the same st position, so it does not vary across a triangle and no curved
    // edge can appear inside it.
    auto v = [&](float x, float y) {
        rizu::PathVertex<rizu::ScaledPixels> vertex;
        vertex.xy_position = {rizu::ScaledPixels(x), rizu::ScaledPixels(y)};
        vertex.st_position = {0, 1};
        return vertex;
    };
    float x0 = b.origin.x.value, y0 = b.origin.y.value, x1 = b.right().value, y1 = b.bottom().value;
    // The two triangles share the diagonal from the top right to the bottom left corner, so they
    // fill the rectangle without overlapping.
    path.vertices = {v(x0, y0), v(x1, y0), v(x0, y1), v(x1, y0), v(x1, y1), v(x0, y1)};
    // The bounds are set by hand and must enclose the vertices above.
    path.bounds = b;
    path.fill = rizu::Fill::solid(color);
    path.content_mask = full_mask();
    return path;
}

TEST(PathPass, OverlappingTranslucentPathsBlendOnceThroughOneUnionSprite)
{
    rizu::Scene scene;
    scene.insert_primitive(rect_path(bounds(2, 2, 10, 10), rizu::hsla(0, 1, 0.5f, 0.5f)));
    scene.insert_primitive(rect_path(bounds(8, 8, 10, 10), rizu::hsla(2.0f / 3, 1, 0.5f, 0.5f)));
    // Finished here because the orders are read before rendering. Tests that go straight to render
    // leave this call out.
    scene.finish();
    ASSERT_EQ(scene.paths().size(), 2u);
    // The rectangles overlap from 8 to 12 in both directions, and that overlap is what gives them
    // different orders.
    ASSERT_NE(scene.paths()[0].order, scene.paths()[1].order);
    Image image = render(scene, 20, 20);
    // Premultiplied: red alone, blue alone, and blue over red counted once.
    auto expect = [&](std::uint32_t x, std::uint32_t y, Rgba8 want) {
        Rgba8 got = pixel(image, x, y);
        EXPECT_NEAR(got.r, want.r, 2.5f / 255) << x << "," << y;
        EXPECT_NEAR(got.g, want.g, 2.5f / 255) << x << "," << y;
        EXPECT_NEAR(got.b, want.b, 2.5f / 255) << x << "," << y;
        EXPECT_NEAR(got.a, want.a, 2.5f / 255) << x << "," << y;
    };
    // The overlap at (10, 10) is half blue over half red: red 0.5 * 0.5 = 0.25, blue 0.5, alpha
    // 0.5 + 0.5 * 0.5 = 0.75. Were the finished overlap copied to the window twice, alpha would be
    // 0.75 + 0.25 * 0.75, about 0.94.
    expect(4, 4, {0.5f, 0, 0, 0.5f});
    expect(15, 15, {0, 0, 0.5f, 0.5f});
    expect(10, 10, {0.25f, 0, 0.5f, 0.75f});
    expect(0, 0, {0, 0, 0, 0});
    // This pixel lies inside the box around both paths, 2 to 18, but in neither path, so the
    // shared sprite must be clear there.
    expect(16, 4, {0, 0, 0, 0});
}

TEST(PathPass, PathsOfOneOrderAreCopiedEachAndCutToTheirMask)
{
    rizu::Scene scene;
    auto left = rect_path(bounds(0, 0, 6, 6), rizu::hsla(1.0f / 3, 1, 0.5f, 1));
    // The path is 6 wide but its mask ends at 4, so columns 4 and 5 must stay clear although the
    // path has triangles there.
    left.content_mask = rizu::ScaledMask::covering(bounds(0, 0, 4, 6));
    // One layer around both paths gives them the same order, which the assertion below confirms
    // before anything is rendered.
    scene.push_layer(bounds(0, 0, 16, 6));
    scene.insert_primitive(left);
    scene.insert_primitive(rect_path(bounds(10, 0, 6, 6), rizu::hsla(1.0f / 3, 1, 0.5f, 1)));
    scene.pop_layer();
    scene.finish();
    ASSERT_EQ(scene.paths()[0].order, scene.paths()[1].order);
    Image image = render(scene, 16, 6);
    expect_matches(image, [](float x, float) {
        return (x < 4 || x > 10) ? Color{0, 1, 0, 1} : Color{};
    });
}

TEST(PathPass, PathsLandInPlaceAfterTheWindowShrinks)
{
    // The path targets made for the larger window are kept for the smaller one.
    for (auto [w, h] : {std::pair{64u, 48u}, std::pair{20u, 12u}, std::pair{12u, 30u}}) {
        rizu::Scene scene;
        // The rectangle covers x 2 to 8 and y 3 to 8 and fits all three windows. If positions were
        // scaled by the larger kept target instead of the current window, it would land elsewhere
        // in the later rounds.
        scene.insert_primitive(rect_path(bounds(2, 3, 6, 5), rizu::hsla(1.0f / 3, 1, 0.5f, 1)));
        Image image = render(scene, w, h);
        expect_matches(image, [](float x, float y) {
            return x > 2 && x < 8 && y > 3 && y < 8 ? Color{0, 1, 0, 1} : Color{};
        });
    }
}

// A frosted panel with corners of 4 px that raises both saturation and brightness. Tests that want
// to isolate one effect set the other to 1, which leaves colours as they are.
rizu::Glass frosted(rizu::ScaledBounds b)
{
    rizu::Glass g;
    g.glass_type = 1;
    g.bounds = b;
    g.content_mask = full_mask();
    g.corner_radii = corners(4);
    // An empty rectangle far outside the picture. The tests expect the panel to show with it, so
    // this value does not cut the panel away.
    g.clip_bounds = bounds(-10000, -10000, 0, 0);
    g.saturation = 1.6f;
    g.brightness = 1.1f;
    g.background_zoom = 1;
    return g;
}

TEST(GlassPass, FrostedGlassOverAUniformBackdropSaturatesAndBrightensIt)
{
    const rizu::Hsla backdrop = rizu::hsla(0.55f, 0.4f, 0.5f, 1);
    rizu::Scene scene;
    // Blurring an even colour gives the same colour back, so what remains to compare is
    // saturation, brightness and the soft edge.
    scene.insert_primitive(quad(bounds(0, 0, 48, 40), backdrop));
    rizu::Glass g = frosted(bounds(8, 8, 32, 24));
    scene.insert_primitive(g);
    Image image = render(scene, 48, 40);

    Color c = reference::rgba(backdrop);
    // The panel reads a backdrop already stored in 8 bits, so the expected colour is rounded to a
    // step of 1/255 before the glass formula is applied.
    auto quantise = [](float v) { return std::round(v * 255) / 255; };
    c = {quantise(c.r), quantise(c.g), quantise(c.b), 1};
    float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    // Each channel moves away from the luminance by 1.6, is clamped, and then brightened. A
    // channel of 0.7 at luminance 0.5 gives 0.5 + 1.6 * 0.2 = 0.82, then 0.82 * 1.1 = 0.902.
    auto glass = [&](float v) { return std::clamp(l + 1.6f * (v - l), 0.0f, 1.0f) * 1.1f; };
    expect_matches(image, [&](float x, float y) {
        float d = reference::rounded_rect_distance(x, y, g.bounds, corners(4));
        // The ramp's argument goes from 0 at 1.5 px inside the edge to 1 at 1.5 px outside it, so
        // the panel fades out over 3 px.
        float a0 = 1 - reference::smooth01((d + 1.5f) / 3);
        // The soft edge ends with the panel's rectangle.
        bool inside = x > 8 && x < 40 && y > 8 && y < 32;
        if (!inside || a0 < 0.001f)
            return c;
        // Glass at a0 over the opaque backdrop.
        return Color{glass(c.r) * a0 + c.r * (1 - a0), glass(c.g) * a0 + c.g * (1 - a0),
                     glass(c.b) * a0 + c.b * (1 - a0), 1};
    });
}

TEST(GlassPass, TintedGlassOverGlassSeesTheEarlierGlass)
{
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 40, 40), rizu::hsla(0, 0, 0.5f, 1)));
    rizu::Glass first = frosted(bounds(0, 0, 40, 40));
    // Saturation 1 changes nothing and the backdrop is grey, so brightness alone decides the
    // expected values.
    first.saturation = 1;
    first.brightness = 1.5f;
    first.corner_radii = corners(0);
    scene.insert_primitive(first);
    // Something drawn between them puts the panels in separate batches.
    scene.insert_primitive(quad(bounds(20, 20, 1, 1), rizu::hsla(0, 0, 0, 0)));
    rizu::Glass second = frosted(bounds(10, 10, 20, 20));
    second.saturation = 1;
    second.brightness = 1.2f;
    second.corner_radii = corners(0);
    scene.insert_primitive(second);
    // The grey is stored as 128/255 = 0.502, which becomes 0.753 under the first panel and 0.904
    // under both. If the second panel read the original backdrop, the centre would be about 0.602,
    // far outside the tolerance.
    Image image = render(scene, 40, 40);
    // 0.5 brightened twice, as the second panel blurs the first one's result
    // (a little darkened by the first panel's soft rim within blur reach).
    EXPECT_NEAR(pixel(image, 20, 20).r, std::round(0.5f * 255 * 1.5f) / 255 * 1.2f, 0.03f);
    // This pixel is under the first panel but outside the second, so it is brightened once.
    EXPECT_NEAR(pixel(image, 4, 20).r, std::round(0.5f * 255) / 255 * 1.5f, 3.0f / 255);
}

TEST(GlassPass, FlatRefractiveGlassShowsTheBackdropDesaturated)
{
    const rizu::Hsla backdrop = rizu::hsla(0.1f, 0.8f, 0.5f, 1);
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 32, 32), backdrop));
    rizu::Glass g = frosted(bounds(4, 4, 24, 24));
    g.glass_type = 0;
    // At saturation 0 every channel collapses to the luminance, so the three centre channels must
    // be equal. Bending the view has no effect on an even backdrop.
    g.saturation = 0;
    g.brightness = 1;
    g.refractive_index = 1.5f;
    scene.insert_primitive(g);
    Image image = render(scene, 32, 32);
    reference::Color c = reference::rgba(backdrop);
    auto quantise = [](float v) { return std::round(v * 255) / 255; };
    float l = 0.299f * quantise(c.r) + 0.587f * quantise(c.g) + 0.114f * quantise(c.b);
    Rgba8 centre = pixel(image, 16, 16);
    EXPECT_NEAR(centre.r, l, 3.0f / 255);
    EXPECT_NEAR(centre.g, l, 3.0f / 255);
    EXPECT_NEAR(centre.b, l, 3.0f / 255);
    // Outside the panel, which starts at 4, the backdrop keeps its colour.
    EXPECT_NEAR(pixel(image, 1, 1).r, c.r, 3.0f / 255);
}

TEST(GlassPass, TinyTargetsStillBlurIntoOnePixel)
{
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 3, 3), rizu::hsla(0, 0, 0.4f, 1)));
    rizu::Glass g = frosted(bounds(0, 0, 3, 3));
    g.corner_radii = corners(0);
    // With saturation and brightness at 1 and square corners the panel should give the backdrop
    // back, so a wrong value here points to the blur at this tiny size.
    g.saturation = 1;
    g.brightness = 1;
    scene.insert_primitive(g);
    Image image = render(scene, 3, 3);
    EXPECT_NEAR(pixel(image, 1, 1).r, std::round(0.4f * 255) / 255, 3.0f / 255);
}

} // namespace
} // namespace rizu_linux::testing
