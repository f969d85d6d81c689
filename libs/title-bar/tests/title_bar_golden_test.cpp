// The bar drawn by the real renderer with the embedded fonts and icons,
// compared with its golden picture.

#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "bar_fixture.hpp"
#include "title-bar/title_bar.hpp"
#include "xstd/fx_hash.hpp"

namespace title_bar_test {
namespace {

std::shared_ptr<rizu_linux::LinuxTextSystem> golden_text_system()
{
    auto created = rizu_linux::LinuxTextSystem::create();
    if (!created)
        throw std::runtime_error(created.error().to_string());
    std::vector<FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(FontData::borrowed(font.bytes));
    if (auto added = (*created)->add_fonts(std::move(fonts)); !added)
        throw std::runtime_error(added.error().to_string());
    return *created;
}

class GoldenSurface final : public WindowSurface {
public:
    explicit GoldenSurface(std::shared_ptr<rizu_linux::GlAtlas> atlas) : m_atlas(std::move(atlas)) {}
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)>) override {}
    void draw(const Scene&) override {}
    std::optional<GlyphAtlas> glyph_atlas() override
    {
        return [atlas = m_atlas](const RenderGlyphParams& params,
                                 const std::function<xstd::Result<RasterizedGlyph>()>& rasterize)
                   -> xstd::Result<std::optional<AtlasTile>> {
            return atlas->get_or_insert_with(params, [&]() -> xstd::Result<std::optional<rizu_linux::AtlasPixels>> {
                auto glyph = XSTD_TRY(rasterize());
                if (glyph.bytes.empty())
                    return std::nullopt;
                return rizu_linux::AtlasPixels{glyph.size, std::move(glyph.bytes)};
            });
        };
    }
    std::optional<SpriteAtlas> sprite_atlas() override
    {
        return [atlas = m_atlas](const SpriteAtlasKey& key, const SpriteBuild& build)
                   -> xstd::Result<std::optional<AtlasTile>> {
            rizu_linux::AtlasKey gl_key = std::visit(
                [](const auto& k) -> rizu_linux::AtlasKey {
                    if constexpr (std::is_same_v<std::decay_t<decltype(k)>, SvgAtlasKey>)
                        return rizu_linux::RenderSvgParams{xstd::fx_hash_str(k.path.view()), k.size};
                    else
                        return rizu_linux::RenderImageParams{k.image_id, static_cast<std::uint32_t>(k.frame_index)};
                },
                key);
            return atlas->get_or_insert_with(gl_key, [&]() -> xstd::Result<std::optional<rizu_linux::AtlasPixels>> {
                auto pixels = XSTD_TRY(build());
                if (!pixels)
                    return std::nullopt;
                return rizu_linux::AtlasPixels{pixels->size, std::move(pixels->bytes)};
            });
        };
    }

private:
    std::shared_ptr<rizu_linux::GlAtlas> m_atlas;
};

// Restored and maximised bars, the close button hovered in the second.
TEST(TitleBarGolden, MatchesItsGoldenImage)
{
    auto renderer = rizu_linux::testing::headless_renderer();
    const std::uint32_t width = 480, height = 34;
    std::vector<std::uint8_t> pixels;
    for (bool maximized : {false, true}) {
        BarWindow w({.caller_style = [](StyleRefinement& s) {
                        s.text.font_family = SharedString::from_static("IBM Plex Sans");
                        s.text.color = Hsla::black();
                        s.background = Background(hsla(0, 0, 0.96f, 1));
                    }},
                    golden_text_system(), std::make_unique<GoldenSurface>(renderer->sprite_atlas()),
                    static_cast<float>(width), static_cast<float>(height));
        if (maximized) {
            w.test_window->bounds.kind = WindowBounds::Kind::Maximized;
            w.move(width - 10, 17);
        }
        const Scene& scene = w.draw();
        ASSERT_TRUE(renderer->make_current());
        ASSERT_TRUE(renderer->resize(width, height));
        renderer->set_background_appearance(WindowBackgroundAppearance::Opaque);
        auto drawn = renderer->draw(scene);
        ASSERT_TRUE(drawn) << drawn.error().to_string();
        auto read = renderer->read_pixels();
        pixels.insert(pixels.end(), read.begin(), read.end());
    }
    rizu_linux::testing::Image image{width, height * 2, std::move(pixels)};
    rizu_linux::testing::expect_matches_golden(image, "title_bar");
}

} // namespace
} // namespace title_bar_test
