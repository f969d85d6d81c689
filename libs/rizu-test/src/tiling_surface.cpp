/*
 * Gives each rasterized glyph and sprite a tile that holds only an id and a size; the pixels are
 * not kept here. Both atlas functions return a closure that runs the caller's builder, passes its
 * error on and takes an id from next_tile(). The closures capture this, so the surface must
 * outlive them.
 */
#include "rizu-test/tiling_surface.hpp"

#include <functional>

#include <rizu/scene.hpp>
#include <rizu/sprite_atlas.hpp>

namespace rizu_test {

std::optional<rizu::GlyphAtlas> GlyphTilingSurface::glyph_atlas()
{
    return [this](const rizu::RenderGlyphParams& params,
                  const std::function<xstd::Result<rizu::RasterizedGlyph>()>& rasterize)
               -> xstd::Result<std::optional<rizu::AtlasTile>> {
        auto glyph = rasterize();
        if (!glyph)
            return std::unexpected(glyph.error());
        rizu::AtlasTile tile;
        tile.tile_id = next_tile();
        tile.bounds = {{}, glyph->size};
        placed_glyph(params, tile.tile_id);
        return tile;
    };
}

void TilingSurface::placed_glyph(const rizu::RenderGlyphParams& params, std::uint32_t tile_id)
{
    glyph_of_tile[tile_id] = params.glyph_id;
    font_of_tile[tile_id] = params.font_id;
}

std::optional<rizu::SpriteAtlas> TilingSurface::sprite_atlas()
{
    return [this](const rizu::SpriteAtlasKey&, const rizu::SpriteBuild& build)
               -> xstd::Result<std::optional<rizu::AtlasTile>> {
        auto pixels = build();
        if (!pixels)
            return std::unexpected(pixels.error());
        // A build can succeed with no pixels. That case returns before next_tile(), so it uses up
        // no id.
        if (!*pixels)
            return std::nullopt;
        rizu::AtlasTile tile;
        tile.tile_id = next_tile();
        tile.bounds = {{}, (*pixels)->size};
        return tile;
    };
}

} // namespace rizu_test
