/*
 * Lets tests lay out text and fill a real GL atlas without a window on screen. The text system
 * gets its fonts from embedded data, and the surface hands out functions that turn glyph and
 * sprite keys into tiles of the atlas it was given. Frame requests and scenes passed to the
 * surface are dropped, so a picture needs a renderer that draws the scene from the same atlas.
 */
#pragma once

// For golden pictures of whole windows: the real text system with the
// embedded fonts, and a window surface that puts glyphs and sprites into the
// real renderer's atlas.

#include <memory>
#include <stdexcept>
#include <vector>

#include <rizu/window_surface.hpp>

#include "embedded-fonts/embedded_fonts.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "xstd/fx_hash.hpp"

namespace rizu_linux::testing {

using namespace rizu;

// Throws if the text system cannot be created or a font is refused, so a caller never goes on with
// part of the fonts.
inline std::shared_ptr<rizu_linux::LinuxTextSystem> embedded_text_system()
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

class AtlasSurface final : public WindowSurface {
public:
    explicit AtlasSurface(std::shared_ptr<rizu_linux::GlAtlas> atlas) : m_atlas(std::move(atlas)) {}
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)>) override {}
    void draw(const Scene&) override {}
    std::optional<GlyphAtlas> glyph_atlas() override
    {
        // The function holds its own share of the atlas, so it stays usable after the surface is
        // gone.
        return [atlas = m_atlas](const RenderGlyphParams& params,
                                 const std::function<xstd::Result<RasterizedGlyph>()>& rasterize)
                   -> xstd::Result<std::optional<AtlasTile>> {
            return atlas->get_or_insert_with(params, [&]() -> xstd::Result<std::optional<rizu_linux::AtlasPixels>> {
                auto glyph = XSTD_TRY(rasterize());
                // A glyph without pixels, such as a space, gets no tile and is not an error.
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
                    // An SVG is keyed by its path's hash together with its size, so one drawing at
                    // two sizes takes two tiles. Images are keyed by id and frame.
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

} // namespace rizu_linux::testing
