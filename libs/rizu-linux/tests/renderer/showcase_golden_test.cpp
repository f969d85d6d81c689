/*
 * Draws a scene that mixes the renderer's primitives and compares it with a stored image, both on
 * a fresh renderer and on one whose programs were linked ahead by the warm-up. Other tests count
 * linked programs to pin down when linking happens: how an interrupt stops the warm-up, and which
 * kinds of primitive still link at their first draw. The sprites use tiles in the renderer's own
 * atlas, so a scene has to be built with the atlas of the renderer that draws it. Each scene is
 * finished before it is drawn, and pixels are read after the draw.
 */
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {
namespace {

// Works on a copy and returns it, so a quad can be made, given a gradient or pattern and inserted
// in one expression. The colour passed to quad() is replaced along with its fill.
rizu::Quad with_fill(rizu::Quad q, rizu::Fill fill)
{
    q.fill = fill;
    return q;
}

// One of every kind of primitive, overlapping the way a real window does.
void build_showcase(rizu::Scene& scene, GlAtlas& atlas)
{
    // Serves as a starting colour: with_fill() replaces it on the quads that use it, and the sky
    // fill built from it is switched to a radial gradient with its own stops.
    const rizu::Hsla ink = rizu::hsla(0.62f, 0.3f, 0.2f, 1);
    rizu::Fill sky = rizu::Fill::solid(ink);
    sky.fill_type = rizu::Fill::Radial;
    sky.radial_gradient.stop_count = 2;
    sky.radial_gradient.color_stops[0] = {0, rizu::hsla(0.58f, 0.6f, 0.85f, 1)};
    sky.radial_gradient.color_stops[1] = {1, rizu::hsla(0.7f, 0.5f, 0.55f, 1)};
    scene.insert_primitive(with_fill(quad(bounds(0, 0, 200, 140), ink), sky));

    rizu::Shadow shadow;
    // The element box equals the card's box below, while the shadow's box sits 2 right of it and 6
    // down, so the shadow shows mainly along the card's bottom and right. Change the card and this
    // box has to follow.
    shadow.element_bounds = bounds(14, 14, 90, 60);
    shadow.element_corner_radii = corners(10);
    shadow.bounds = bounds(16, 20, 90, 60);
    shadow.corner_radii = corners(10);
    shadow.blur_radius = 6;
    shadow.content_mask = full_mask();
    shadow.color = rizu::hsla(0, 0, 0, 0.5f);
    scene.insert_primitive(shadow);

    rizu::Quad card = quad(bounds(14, 14, 90, 60), rizu::hsla(0, 0, 0.98f, 1));
    card.corner_radii = corners(10);
    card.border_widths = edges(2);
    card.border_color = rizu::hsla(0.6f, 0.8f, 0.5f, 1);
    scene.insert_primitive(card);

    rizu::Fill sunset;
    sunset.fill_type = rizu::Fill::Linear;
    sunset.linear_gradient.angle = 135;
    sunset.linear_gradient.color_space = 1;
    sunset.linear_gradient.stop_count = 3;
    sunset.linear_gradient.color_stops[0] = {0, rizu::hsla(0.02f, 0.9f, 0.55f, 1)};
    sunset.linear_gradient.color_stops[1] = {0.5f, rizu::hsla(0.12f, 0.9f, 0.6f, 1)};
    sunset.linear_gradient.color_stops[2] = {1, rizu::hsla(0.8f, 0.6f, 0.5f, 1)};
    rizu::Quad banner = with_fill(quad(bounds(24, 24, 70, 18), ink), sunset);
    banner.corner_radii = corners(4);
    scene.insert_primitive(banner);

    rizu::Quad dashed = quad(bounds(120, 14, 66, 44), rizu::hsla(0, 0, 1, 0.3f));
    dashed.border_style = 1;
    dashed.border_widths = edges(2);
    dashed.corner_radii = corners(8);
    dashed.border_color = rizu::hsla(0.35f, 0.7f, 0.35f, 1);
    scene.insert_primitive(dashed);

    scene.insert_primitive(with_fill(quad(bounds(126, 66, 60, 24), ink), rizu::Fill::checkerboard(rizu::hsla(0, 0, 0.3f, 0.6f), 6)));

    rizu::Shadow inset;
    inset.inset = 1;
    inset.element_bounds = bounds(126, 96, 60, 30);
    inset.element_corner_radii = corners(6);
    // The inner box is the element's box pulled in by 3 on each side: 126 + 3 = 129 across, 96 + 3
    // = 99 down, and a size of 60 - 6 = 54 by 30 - 6 = 24.
    inset.bounds = bounds(129, 99, 54, 24);
    inset.corner_radii = corners(6);
    inset.blur_radius = 4;
    inset.content_mask = full_mask();
    inset.color = rizu::hsla(0.6f, 0.5f, 0.2f, 0.7f);
    scene.insert_primitive(inset);

    // A translucent triangle fan over the card's corner.
    rizu::ScenePath<rizu::ScaledPixels> path;
    auto v = path_vertex;
    // Each run of three vertices is one triangle. Both start at (80, 60) and share the edge to
    // (96, 104), so a seam or doubled blending along that edge would show in the translucent fill.
    path.vertices = {v(80, 60), v(118, 70), v(96, 104), v(80, 60), v(96, 104), v(60, 96)};
    // Worked out by hand from the vertices: x runs from 60 to 118 and y from 60 to 104, giving 58
    // by 44. It must be updated whenever a vertex moves.
    path.bounds = bounds(60, 60, 58, 44);
    path.fill = rizu::Fill::solid(rizu::hsla(0.95f, 0.8f, 0.5f, 0.6f));
    path.content_mask = full_mask();
    scene.insert_primitive(path);

    // A glyph-like blob and a small colour image.
    std::vector<std::uint8_t> blob(12 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // The middle of texels 0 to 11 is 5.5, which keeps the blob symmetric.
            float d = std::hypot(x - 5.5f, y - 5.5f);
            // Coverage is full near the centre and falls to zero 6 texels out. At (0, 5) the
            // distance is about 5.52, which gives 38; at a corner it is about 7.78 and the product
            // is negative. The clamp has to come before the cast, because converting a float
            // outside the byte's range is undefined.
            blob[y * 12 + x] = static_cast<std::uint8_t>(std::clamp((6 - d) * 80, 0.0f, 255.0f));
        }
    rizu::RenderGlyphParams glyph;
    glyph.glyph_id = 42;
    auto tile = atlas.get_or_insert_with(glyph, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
        return AtlasPixels{{rizu::DevicePixels(12), rizu::DevicePixels(12)}, blob};
    });
    // One tile serves five sprites, since the tile holds coverage and the sprite brings the
    // colour. They are 12 wide and 14 apart, so the last starts at 26 + 56 = 82, with a hue of 0.6
    // + 0.2 = 0.8.
    for (int i = 0; i < 5; ++i) {
        rizu::MonochromeSprite s;
        s.bounds = bounds(26 + i * 14.0f, 50, 12, 12);
        s.content_mask = full_mask();
        s.color = rizu::hsla(0.6f + i * 0.05f, 0.6f, 0.35f, 1);
        s.tile = **tile;
        scene.insert_primitive(s);
    }
    std::vector<std::uint8_t> bgra;
    // Pixels are written blue, green, red, alpha. Blue grows to the right and green downwards, so
    // a flipped or transposed image would not match. The largest value is 15 * 16 = 240, which
    // still fits a byte.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            bgra.insert(bgra.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 200, 255});
    auto image = atlas.get_or_insert_with(RenderImageParams{9, 0}, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
        return AtlasPixels{{rizu::DevicePixels(16), rizu::DevicePixels(16)}, bgra};
    });
    rizu::PolychromeSprite picture;
    picture.bounds = bounds(20, 100, 16, 16);
    picture.content_mask = full_mask();
    picture.corner_radii = corners(4);
    picture.tile = **image;
    picture.opacity = 1;
    scene.insert_primitive(picture);

    rizu::Underline underline;
    // The box is 5 high for a stroke of 1.2, which leaves the wave room to swing.
    underline.bounds = bounds(44, 106, 50, 5);
    underline.content_mask = full_mask();
    underline.color = rizu::hsla(0, 0.8f, 0.45f, 1);
    underline.thickness = 1.2f;
    underline.wavy = 1;
    scene.insert_primitive(underline);

    rizu::Glass glass;
    glass.glass_type = 1;
    // Inserted last and placed across the card, the banner, the triangles, some of the blobs and
    // the dashed box, so the glass has varied content behind it.
    glass.bounds = bounds(70, 30, 70, 50);
    glass.content_mask = full_mask();
    glass.corner_radii = corners(12);
    glass.clip_bounds = bounds(-10000, -10000, 0, 0);
    glass.tint_color = rizu::hsla(0.55f, 0.5f, 0.8f, 1);
    glass.tint_opacity = 0.3f;
    glass.saturation = 1.3f;
    glass.brightness = 1.05f;
    glass.background_zoom = 1;
    scene.insert_primitive(glass);
}

TEST(ShowcaseScene, MatchesItsGoldenImage)
{
    auto renderer = headless_renderer();
    rizu::Scene scene;
    // The tiles go into this renderer's atlas, so this same renderer has to draw the scene.
    build_showcase(scene, *renderer->sprite_atlas());
    scene.finish();
    ASSERT_TRUE(renderer->resize(200, 140));
    ASSERT_TRUE(renderer->draw(scene));
    Image image{200, 140, renderer->read_pixels()};

    expect_matches_golden(image, "renderer_showcase");
}

// Warming leaves no state behind that changes a pixel. It leaves the
// programs windows rarely draw (glass and its blur among them) cold, and the
// first frame that draws them links them.
TEST(ShowcaseScene, MatchesItsGoldenImageAfterTheWarmUp)
{
    auto renderer = headless_renderer();
    rizu::Scene scene;
    build_showcase(scene, *renderer->sprite_atlas());
    scene.finish();
    ASSERT_TRUE(renderer->resize(200, 140));
    // An empty frame comes before the warm-up, so the showcase is the second frame this renderer
    // draws.
    rizu::Scene empty;
    empty.finish();
    ASSERT_TRUE(renderer->draw(empty));
    ASSERT_TRUE(renderer->warm_first_frame_programs());
    // A failed result ends the test with its message, true means there may be more to warm, and
    // false ends the loop.
    for (;;) {
        auto warmed = renderer->warm_next_program();
        ASSERT_TRUE(warmed) << warmed.error().to_string();
        if (!*warmed)
            break;
    }
    EXPECT_EQ(renderer->programs_to_warm(), 0u);
    // The two counts differ: nothing is left to warm, yet some programs are still unlinked. The
    // check on this number makes sure the showcase has cold programs to link, or the comparison
    // after the draw would prove nothing.
    const std::size_t cold = renderer->unlinked_programs();
    EXPECT_GT(cold, 2u);
    ASSERT_TRUE(renderer->draw(scene));
    EXPECT_LT(renderer->unlinked_programs(), cold);
    Image image{200, 140, renderer->read_pixels()};

    // Uses the same stored image as the test above, so a warmed renderer is held to the same
    // picture as a cold one.
    expect_matches_golden(image, "renderer_showcase");
}

// A close asked for before the window shows stops the first frame's warm-up
// once the program under way is linked: that window will never draw.
TEST(ShowcaseScene, ACloseQueuedBeforeTheFirstFrameStopsTheWarmUp)
{
    auto renderer = headless_renderer();
    ASSERT_TRUE(renderer->resize(200, 140));
    rizu::Scene empty;
    empty.finish();
    ASSERT_TRUE(renderer->draw(empty));
    const std::size_t cold = renderer->programs_to_warm();
    // Several programs must be waiting, or stopping after one could not be told from running to
    // the end.
    ASSERT_GT(cold, 2u);
    int asked = 0;
    // Asks to stop at the first call. One call together with one program fewer shows that the
    // renderer links first and asks afterwards.
    renderer->set_interrupt([&] {
        ++asked;
        return true;
    });
    // Being interrupted counts as success, not as an error.
    ASSERT_TRUE(renderer->warm_first_frame_programs());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(renderer->programs_to_warm(), cold - 1);
}

// A window of plain and outlined boxes, text and plain shadows draws on the
// warmed programs alone. Gradients, colour images and paths are not warmed:
// each links at the first frame that draws one, so a window that never does
// holds none of them.
TEST(ShowcaseScene, ProgramsAPlainWindowDoesNotDrawLinkAtTheirFirstFrame)
{
    auto renderer = headless_renderer();
    ASSERT_TRUE(renderer->resize(200, 140));
    rizu::Scene empty;
    empty.finish();
    ASSERT_TRUE(renderer->draw(empty));
    ASSERT_TRUE(renderer->warm_first_frame_programs());
    // An error ends this loop just as running out of programs does, so the count is checked next
    // to make sure the warm-up really finished.
    while (renderer->warm_next_program().value_or(false)) {
    }
    ASSERT_EQ(renderer->programs_to_warm(), 0u);
    GlAtlas& atlas = *renderer->sprite_atlas();

    rizu::Scene plain;
    plain.insert_primitive(quad(bounds(0, 0, 200, 140), rizu::hsla(0, 0, 1, 1)));
    rizu::Quad card = quad(bounds(14, 14, 90, 60), rizu::hsla(0, 0, 0.98f, 1));
    card.corner_radii = corners(10);
    card.border_widths = edges(1);
    card.border_color = rizu::hsla(0.6f, 0.1f, 0.8f, 1);
    rizu::Shadow shadow;
    shadow.element_bounds = card.bounds;
    shadow.element_corner_radii = card.corner_radii;
    shadow.bounds = bounds(14, 16, 90, 60);
    shadow.corner_radii = card.corner_radii;
    shadow.blur_radius = 4;
    shadow.content_mask = full_mask();
    shadow.color = rizu::hsla(0, 0, 0, 0.3f);
    plain.insert_primitive(shadow);
    plain.insert_primitive(card);
    rizu::RenderGlyphParams glyph;
    glyph.glyph_id = 7;
    auto tile = atlas.get_or_insert_with(glyph, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
        // A glyph tile takes one byte per pixel, so 4 by 4 needs 16 bytes. The colour image
        // further down takes four, so there 16 bytes make 2 by 2.
        return AtlasPixels{{rizu::DevicePixels(4), rizu::DevicePixels(4)}, std::vector<std::uint8_t>(16, 200)};
    });
    // The result can hold an error, or succeed with no tile inside. Both are ruled out before the
    // double dereference.
    ASSERT_TRUE(tile && *tile);
    rizu::MonochromeSprite letter;
    letter.bounds = bounds(20, 20, 4, 4);
    letter.content_mask = full_mask();
    letter.color = rizu::hsla(0, 0, 0.1f, 1);
    letter.tile = **tile;
    plain.insert_primitive(letter);
    plain.finish();
    // Read after the warm-up and straight before the draw, so a change in the count can come from
    // this frame alone.
    const std::size_t cold = renderer->unlinked_programs();
    ASSERT_TRUE(renderer->draw(plain));
    EXPECT_EQ(renderer->unlinked_programs(), cold) << "a plain frame waited for a program to link";

    // Each rarer kind links at its first frame: one program for a gradient
    // box and one for a colour image, two for a path (rasterised, then drawn).
    auto draws_linking = [&](auto add) {
        rizu::Scene scene;
        add(scene);
        scene.finish();
        // Returns how many programs one frame linked. Linked programs no longer count as unlinked,
        // so drawing a kind a second time would give 0, and the calls below each have to bring a
        // kind not drawn before.
        const std::size_t before = renderer->unlinked_programs();
        // EXPECT is needed here because the lambda returns a value, and a failing ASSERT returns
        // from its function without one.
        EXPECT_TRUE(renderer->draw(scene));
        return before - renderer->unlinked_programs();
    };
    // The gradient box is alone in its scene, so no other primitive can add to the count.
    EXPECT_EQ(draws_linking([](rizu::Scene& scene) {
                  rizu::Fill fill = rizu::Fill::solid(rizu::hsla(0, 0, 0, 1));
                  fill.fill_type = rizu::Fill::Linear;
                  fill.linear_gradient.stop_count = 2;
                  fill.linear_gradient.color_stops[0] = {0, rizu::hsla(0.1f, 0.9f, 0.5f, 1)};
                  fill.linear_gradient.color_stops[1] = {1, rizu::hsla(0.7f, 0.6f, 0.5f, 1)};
                  scene.insert_primitive(with_fill(quad(bounds(10, 10, 50, 20), rizu::hsla(0, 0, 0, 1)), fill));
              }),
              1u);
    auto image = atlas.get_or_insert_with(RenderImageParams{3, 0}, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
        return AtlasPixels{{rizu::DevicePixels(2), rizu::DevicePixels(2)}, std::vector<std::uint8_t>(16, 255)};
    });
    ASSERT_TRUE(image && *image);
    EXPECT_EQ(draws_linking([&](rizu::Scene& scene) {
                  rizu::PolychromeSprite picture;
                  picture.bounds = bounds(20, 100, 2, 2);
                  picture.content_mask = full_mask();
                  picture.tile = **image;
                  picture.opacity = 1;
                  scene.insert_primitive(picture);
              }),
              1u);
    EXPECT_EQ(draws_linking([](rizu::Scene& scene) {
                  rizu::ScenePath<rizu::ScaledPixels> path;
                  auto v = path_vertex;
                  path.vertices = {v(80, 60), v(118, 70), v(96, 104)};
                  // The box around the three vertices: 118 - 80 = 38 wide and 104 - 60 = 44 high.
                  path.bounds = bounds(80, 60, 38, 44);
                  path.fill = rizu::Fill::solid(rizu::hsla(0.95f, 0.8f, 0.5f, 1));
                  path.content_mask = full_mask();
                  scene.insert_primitive(path);
              }),
              2u);
}

} // namespace
} // namespace rizu_linux::testing
