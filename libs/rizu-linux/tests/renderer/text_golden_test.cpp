/*
 * Takes one line of text through the whole path from string to pixels and compares the result with
 * a stored image. The embedded fonts are loaded into the platform text system, the shaper turns
 * the string into a line box, and painting that box adds one sprite per glyph to the scene. Glyphs
 * are rasterised on the way into the atlas of the renderer that later draws the scene, so both
 * must come from the same renderer.
 */
#include "embedded-fonts/embedded_fonts.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "rizu/line/line_box_paint.hpp"
#include "rizu/line/scene_glyph_painter.hpp"
#include "rizu/paint_context.hpp"
#include "rizu/text_system/text_shaper.hpp"
#include "rizu/text_system/text_system.hpp"

namespace rizu_linux::testing {
namespace {

// Failures are thrown with their message, as the caller gets a ready text system and has no error
// to check.
std::shared_ptr<LinuxTextSystem> embedded_text_system()
{
    auto created = LinuxTextSystem::create();
    if (!created)
        throw std::runtime_error(created.error().to_string());
    std::vector<rizu::FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(rizu::FontData::borrowed(font.bytes));
    if (auto added = (*created)->add_fonts(std::move(fonts)); !added)
        throw std::runtime_error(added.error().to_string());
    return *created;
}

// Shaped by the real text system, rasterised into the renderer's own atlas
// and drawn as the window draws a line of text: Latin with accents and a
// dash, then CJK from the fallback fonts.
TEST(TextLine, MatchesItsGoldenImage)
{
    constexpr std::uint32_t width = 360;
    constexpr std::uint32_t height = 40;
    auto renderer = headless_renderer();
    std::shared_ptr<GlAtlas> atlas = renderer->sprite_atlas();

    std::shared_ptr<rizu::PlatformTextSystem> platform = embedded_text_system();
    auto system = std::make_shared<rizu::TextSystem>(platform, rizu::TextSystem::default_fallback_stack());
    rizu::WindowTextSystem window(system);
    auto font = system->font_id(rizu::font("IBM Plex Sans"));
    ASSERT_TRUE(font) << font.error().to_string();

    // The escapes are UTF-8 for a dash, an accented e and two CJK characters. The groups of 5, 2,
    // 4, 1, 5 and 2 characters add up to the 19 sprites expected below.
    const rizu::SharedString text("Vovud AI Chat \xe2\x80\x94 h\xc3\xa9llo \xe6\xbc\xa2\xe5\xad\x97");
    const std::vector<rizu::LineRun> runs{{text.size(), *font, rizu::px(20), rizu::px(28),
                                           rizu::hsla(0.62f, 0.4f, 0.18f, 1), std::nullopt, std::nullopt,
                                           std::nullopt}};
    auto boxes = rizu::TextShaper::shape_paragraphs(window, text, runs, {.line_height = rizu::px(28)});
    // Text without a line break is one paragraph. This has to hold before boxes[0] is used.
    ASSERT_EQ(boxes.size(), 1u);

    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, width, height), rizu::hsla(0, 0, 0.98f, 1)));
    // With a scale of 1, the text's pixels and the image's pixels are the same size.
    rizu::PaintContext cx(scene, {rizu::px(width), rizu::px(height)}, 1.0f);
    // Links the painter to the atlas: glyph parameters serve as the key, and the raster function
    // is called from within the insertion to supply size and bytes.
    rizu::SceneGlyphPainter painter(
        *system, cx,
        [&](const rizu::RenderGlyphParams& params, const std::function<xstd::Result<rizu::RasterizedGlyph>()>& raster)
            -> xstd::Result<std::optional<rizu::AtlasTile>> {
            return atlas->get_or_insert_with(params, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
                // A failed rasterisation returns from this lambda with its error instead of giving
                // the atlas any pixels.
                auto glyph = XSTD_TRY(raster());
                return AtlasPixels{glyph.size, std::move(glyph.bytes)};
            });
        });
    // Starting at y = 6, the 28 high line ends at 34 and fits the image's 40.
    auto painted = rizu::paint_line_box(boxes[0], {.origin = {rizu::px(8), rizu::px(6)}, .available_width = rizu::px(width)},
                                        window, cx, painter);
    ASSERT_TRUE(painted) << painted.error().to_string();
    // Every character but the four spaces has ink.
    EXPECT_EQ(scene.monochrome_sprites().size(), 19u);
    EXPECT_TRUE(scene.polychrome_sprites().empty());

    scene.finish();
    ASSERT_TRUE(renderer->resize(width, height));
    auto drawn = renderer->draw(scene);
    ASSERT_TRUE(drawn) << drawn.error().to_string();
    Image image{width, height, renderer->read_pixels()};

    expect_matches_golden(image, "text_line");
}

} // namespace
} // namespace rizu_linux::testing
