/*
 * Paints single glyphs through the scene painter at scale 2 and checks which sprites reach the
 * scene. The fixture supplies a fake atlas that records each request, rasterises the glyph at once
 * and hands back a tile of the same size. The tests read both sides: the recorded requests tell
 * what was asked for, and the scene tells what was drawn and where.
 */
#include <gtest/gtest.h>

#include "rizu-test/test_text_system.hpp"
#include "rizu/line/scene_glyph_painter.hpp"

namespace rizu {
namespace {

struct GlyphFixture {
    std::shared_ptr<rizu_test::TestTextSystem> platform = std::make_shared<rizu_test::TestTextSystem>();
    TextSystem text_system{platform, TextSystem::default_fallback_stack()};
    Scene scene;
    PaintContext cx{scene, {px(500), px(500)}, 2.0f};
    std::vector<RenderGlyphParams> fetched;
    int builds = 0;
    bool give_tile = true;

    // The returned function captures the fixture by pointer, so the fixture must outlive each
    // painter that uses it and must not be moved. Nothing is cached: each request runs the build.
    GlyphAtlas atlas()
    {
        return [this](const RenderGlyphParams& params, const std::function<xstd::Result<RasterizedGlyph>()>& build)
                   -> xstd::Result<std::optional<AtlasTile>> {
            fetched.push_back(params);
            ++builds;
            auto pixels = build();
            // A failed rasterisation is passed on as an error, which is distinct from the empty
            // result below.
            if (!pixels)
                return std::unexpected(pixels.error());
            if (!give_tile)
                return std::nullopt;
            AtlasTile tile;
            // The list has already grown by this request, so tile ids start at 1.
            tile.tile_id = static_cast<std::uint32_t>(fetched.size());
            tile.bounds.size = pixels->size;
            return tile;
        };
    }
};

TEST(SceneGlyphPainter, PlacesSpritesOnQuarterPixels)
{
    GlyphFixture f;
    SceneGlyphPainter painter(f.text_system, f.cx, f.atlas());
    ASSERT_TRUE(painter.paint_glyph({px(10.3f), px(20)}, FontId{0}, U'a', px(16), Hsla::black()).has_value());
    ASSERT_EQ(f.fetched.size(), 1u);
    EXPECT_EQ(f.fetched[0].subpixel_variant_x, 2) << "20.6 device pixels round to 20.5";
    EXPECT_EQ(f.fetched[0].scale_factor, 2.0f);
    ASSERT_EQ(f.scene.monochrome_sprites().size(), 1u);
    const auto& sprite = f.scene.monochrome_sprites()[0];
    EXPECT_EQ(sprite.bounds.origin.x.value, 20);
    // The baseline is at 20 * 2 = 40 device pixels and the box is 20 high, so its top lies at 20.
    EXPECT_EQ(sprite.bounds.origin.y.value, 40 - 20) << "the box stands on the baseline";
    EXPECT_EQ(sprite.bounds.size.width.value, 16);
    EXPECT_TRUE(f.scene.polychrome_sprites().empty());
}

TEST(SceneGlyphPainter, InklessGlyphsPaintNothingAndEmojiArePolychrome)
{
    GlyphFixture f;
    f.cx.set_opacity(0.5f);
    SceneGlyphPainter painter(f.text_system, f.cx, f.atlas());
    ASSERT_TRUE(painter.paint_glyph({px(0), px(20)}, FontId{0}, U' ', px(16), Hsla::black()).has_value());
    // A glyph without ink succeeds without asking the atlas. That is also why the emoji below is
    // the first recorded request.
    EXPECT_EQ(f.builds, 0);
    ASSERT_TRUE(painter.paint_emoji({px(0), px(20)}, FontId{0}, 0x1F600, px(16)).has_value());
    ASSERT_EQ(f.scene.polychrome_sprites().size(), 1u);
    EXPECT_EQ(f.scene.polychrome_sprites()[0].opacity, 0.5f);
    EXPECT_TRUE(f.fetched[0].is_emoji);
    ASSERT_TRUE(painter.paint_glyph({px(0), px(20)}, FontId{0}, U'a', px(16), Hsla::black()).has_value());
    // The opacity goes into the alpha of a monochrome sprite, 1 * 0.5, while a polychrome one
    // carries it in a separate field.
    EXPECT_EQ(f.scene.monochrome_sprites()[0].color.a, 0.5f);
}

TEST(SceneGlyphPainter, SubpixelSpritesOnlyWhereTheWindowAllows)
{
    GlyphFixture f;
    SceneGlyphPainter opaque(f.text_system, f.cx, f.atlas(), {true, TextRenderingMode::Subpixel});
    ASSERT_TRUE(opaque.paint_glyph({px(0), px(20)}, FontId{0}, U'a', px(16), Hsla::black()).has_value());
    EXPECT_EQ(f.scene.subpixel_sprites().size(), 1u);
    SceneGlyphPainter transparent(f.text_system, f.cx, f.atlas(), {false, TextRenderingMode::Subpixel});
    ASSERT_TRUE(transparent.paint_glyph({px(0), px(20)}, FontId{0}, U'b', px(16), Hsla::black()).has_value());
    // All three painters draw into one scene, so the counts add up: one monochrome sprite here
    // shows that the first painter added none.
    EXPECT_EQ(f.scene.monochrome_sprites().size(), 1u);
    SceneGlyphPainter platform_says(f.text_system, f.cx, f.atlas(), {true, std::nullopt});
    ASSERT_TRUE(platform_says.paint_glyph({px(0), px(20)}, FontId{0}, U'c', px(16), Hsla::black()).has_value());
    EXPECT_EQ(f.scene.monochrome_sprites().size(), 2u) << "the test platform never asks for subpixel text";
}

TEST(SceneGlyphPainterDeathTest, AnAtlasWithoutATileStopsTheProcess)
{
    GlyphFixture f;
    // The glyph is still rasterised, but the atlas then returns no tile, which the painter treats
    // as fatal rather than as an error to return.
    f.give_tile = false;
    SceneGlyphPainter painter(f.text_system, f.cx, f.atlas());
    EXPECT_DEATH((void)painter.paint_glyph({px(0), px(20)}, FontId{0}, U'a', px(16), Hsla::black()),
                 "Callback above only errors or returns Some");
}

} // namespace
} // namespace rizu
