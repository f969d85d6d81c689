/*
 * Checks how sprites are shaded from atlas tiles: coverage tinted by a colour, full-colour images,
 * and coverage given per colour channel. Each test fills a tile with known bytes through
 * tile_of(), places a sprite over it at one pixel per texel, renders, and compares with values
 * worked out in the test or by the reference code. The tiles go into the atlas of one shared
 * renderer, so the keys have to keep them apart.
 */
#include "renderer/render_fixture.hpp"
#include "rizu-linux/font_rendering_params.hpp"

namespace rizu_linux::testing {
namespace {

using reference::Color;

// The glyph number tells the tests' tiles apart; the font size is the same for all of them.
rizu::RenderGlyphParams glyph_key(std::uint32_t glyph, bool emoji = false)
{
    rizu::RenderGlyphParams p;
    p.glyph_id = glyph;
    p.font_size = 13;
    p.is_emoji = emoji;
    return p;
}

// A tile in the shared renderer's atlas holding `bytes`.
rizu::AtlasTile tile_of(const AtlasKey& key, std::int32_t w, std::int32_t h, std::vector<std::uint8_t> bytes)
{
    // The lookup gives a result around an optional tile, hence the double dereference at the end.
    auto tile = shared_renderer().sprite_atlas()->get_or_insert_with(key, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
        return AtlasPixels{{rizu::DevicePixels(w), rizu::DevicePixels(h)}, bytes};
    });
    EXPECT_TRUE(tile && *tile);
    return **tile;
}

TEST(SpriteShading, MonochromeSpritesApplyGammaAndContrast)
{
    // Coverage ramps left to right.
    std::vector<std::uint8_t> ramp(16 * 4);
    // The step of 17 spreads 16 columns over the full range of a byte, as 15 * 17 = 255.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            ramp[y * 16 + x] = static_cast<std::uint8_t>(x * 17);
    rizu::AtlasTile tile = tile_of(glyph_key(1001), 16, 4, ramp);
    const auto& params = font_rendering_params();

    // The correction takes the text colour as input, so black, a slightly transparent white and a
    // blue are each tried.
    for (rizu::Hsla color : {rizu::hsla(0, 0, 0, 1), rizu::hsla(0, 0, 1, 0.9f), rizu::hsla(0.6f, 0.7f, 0.4f, 1)}) {
        rizu::Scene scene;
        rizu::MonochromeSprite s;
        s.bounds = bounds(2, 1, 16, 4);
        s.content_mask = full_mask();
        s.color = color;
        s.tile = tile;
        scene.insert_primitive(s);
        Image image = render(scene, 20, 6);
        Color c = reference::rgba(color);
        expect_matches(image, [&](float x, float y) {
            if (x < 2 || x > 18 || y < 1 || y > 5)
                return Color{};
            // Turns a position back into the ramp's byte. For x = 9.5 the column is 7, the byte 7
            // * 17 = 119 and the coverage about 0.47.
            float a = static_cast<float>(static_cast<int>(x - 2) * 17) / 255;
            float alpha = reference::mono_alpha(a, c, params.gamma_ratios, params.grayscale_enhanced_contrast);
            return Color{c.r, c.g, c.b, alpha * c.a};
        });
    }
}

TEST(SpriteShading, SpriteOutsideARoundedMaskIsTransparent)
{
    rizu::AtlasTile tile = tile_of(glyph_key(1002), 4, 4, std::vector<std::uint8_t>(16, 255));
    rizu::Scene scene;
    rizu::MonochromeSprite s;
    s.bounds = bounds(0, 0, 4, 4);
    // The mask's circle leaves its bounding box's corner out.
    s.content_mask = {bounds(0, 0, 40, 40), bounds(0, 0, 40, 40), corners(20), 0};
    s.color = rizu::hsla(0, 0, 0, 1);
    s.tile = tile;
    scene.insert_primitive(s);
    Image image = render(scene, 8, 8);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(image, x, y).a, 0);
}

TEST(SpriteShading, OneRoundedMaskInABatchOfPlainMasksStillCuts)
{
    rizu::AtlasTile tile = tile_of(glyph_key(1003), 4, 4, std::vector<std::uint8_t>(16, 255));
    rizu::Scene scene;
    rizu::MonochromeSprite plain;
    plain.bounds = bounds(4, 0, 4, 4);
    plain.content_mask = full_mask();
    plain.color = rizu::hsla(0, 0, 0, 1);
    plain.tile = tile;
    scene.insert_primitive(plain);
    // The copy keeps the tile and colour, so the sprites differ in place and mask alone. The plain
    // one goes in first, so a batch judged by its first sprite would fail to cut this one.
    rizu::MonochromeSprite cut = plain;
    cut.bounds = bounds(0, 0, 4, 4);
    cut.content_mask = {bounds(0, 0, 40, 40), bounds(0, 0, 40, 40), corners(20), 0};
    scene.insert_primitive(cut);
    Image image = render(scene, 8, 8);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(pixel(image, x, y).a, 0) << x << "," << y;
            EXPECT_EQ(pixel(image, x + 4, y).a, 1) << x + 4 << "," << y;
        }
}

TEST(SpriteShading, PolychromeSpritesKeepColourOrTurnGrey)
{
    // BGRA with straight alpha: orange, then half-transparent blue.
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < 8; ++i) {
        // Eight pixels form two rows of four, and the first two columns are orange. Pixel 5 has 5
        // % 4 = 1, so it is on the left of the second row.
        bool left = i % 4 < 2;
        std::uint8_t px[4] = {left ? std::uint8_t(0) : std::uint8_t(255), left ? std::uint8_t(128) : std::uint8_t(0),
                              left ? std::uint8_t(255) : std::uint8_t(0), left ? std::uint8_t(255) : std::uint8_t(128)};
        bgra.insert(bgra.end(), px, px + 4);
    }
    RenderImageParams key{77, 0};
    rizu::AtlasTile tile = tile_of(key, 4, 2, bgra);
    EXPECT_EQ(tile.texture_id.kind, static_cast<std::uint32_t>(AtlasTextureKind::Polychrome));

    for (bool grayscale : {false, true}) {
        rizu::Scene scene;
        rizu::PolychromeSprite s;
        s.bounds = bounds(0, 0, 4, 2);
        s.content_mask = full_mask();
        s.tile = tile;
        // Grey is switched by the lowest bit. The other bit stays set in both rounds, so a test
        // for a non-zero value would wrongly turn the coloured sprite grey.
        s.grayscale = grayscale ? 0x100u | 1u : 0x100u;
        s.opacity = 0.5f;
        scene.insert_primitive(s);
        Image image = render(scene, 4, 2);
        expect_matches(image, [&](float x, float) {
            Color c = x < 2 ? Color{1, 128.0f / 255, 0, 1} : Color{0, 0, 1, 128.0f / 255};
            if (grayscale) {
                // A weighted sum of the channels: orange becomes about 0.57 and blue 0.0722. Alpha
                // is left alone here and then halved by the sprite's opacity, so blue ends at
                // about 0.25.
                float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
                c.r = c.g = c.b = l;
            }
            c.a *= 0.5f;
            return c;
        });
    }
}

TEST(SpriteShading, SubpixelSpritesBlendEachChannelWithItsCoverage)
{
    // Full red coverage, half green, none blue.
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4; ++i)
        rgba.insert(rgba.end(), {255, 128, 0, 0});
    rizu::RenderGlyphParams key = glyph_key(1003);
    // The mask test above uses glyph 1003 as well; this flag is what sets the two keys apart.
    key.subpixel = true;
    rizu::AtlasTile tile = tile_of(key, 2, 2, rgba);
    rizu::Scene scene;
    rizu::SubpixelSprite s;
    s.bounds = bounds(0, 0, 2, 2);
    s.content_mask = full_mask();
    s.color = rizu::hsla(0, 0, 0, 1);
    s.tile = tile;
    scene.insert_primitive(s);
    // An opaque window supplies the white that the text darkens, and keeps the final alpha at 1
    // although the tile's fourth byte is 0.
    Image image = render(scene, 2, 2, rizu::WindowBackgroundAppearance::Opaque);
    // Black text over white: each channel darkens by its corrected coverage.
    const auto& p = font_rendering_params();
    // Raises contrast first, then applies the gamma term. The ends stay fixed: coverage 1 gives 1,
    // so red drops to 0, and coverage 0 gives 0, so blue stays at 1. Just the half-covered green
    // depends on the parameters.
    auto corrected = [&](float c) {
        float k = std::clamp(0.75f * 4, 0.0f, 1.0f) * p.subpixel_enhanced_contrast;
        float c1 = c * (k + 1) / (c * k + 1);
        float g = p.gamma_ratios[1] * c1 + p.gamma_ratios[3];
        return c1 + c1 * (1 - c1) * g;
    };
    Rgba8 got = pixel(image, 0, 0);
    EXPECT_NEAR(got.r, 1 - corrected(1), 2.5f / 255);
    EXPECT_NEAR(got.g, 1 - corrected(128.0f / 255), 2.5f / 255);
    EXPECT_NEAR(got.b, 1, 2.5f / 255);
    EXPECT_EQ(got.a, 1);
}

} // namespace
} // namespace rizu_linux::testing
