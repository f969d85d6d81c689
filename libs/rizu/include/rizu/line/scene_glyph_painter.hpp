#pragma once

// Paints glyphs as sprites of the window's atlas: the glyph's x rounded to a
// quarter device pixel (one of four subpixel variants), its raster bounds
// from the text system's cache, its tile fetched from the atlas and
// rasterised on a miss. Plain glyphs become monochrome sprites (subpixel ones
// when the window allows and the rendering mode asks for it), colour glyphs
// polychrome sprites. Main thread, during paint.

#include <functional>
#include <optional>

#include "rizu/line/line_box_paint.hpp"
#include "rizu/paint_context.hpp"
#include "rizu/scene.hpp"
#include "rizu/text_system/text_system.hpp"

namespace rizu {

// The window's sprite atlas as glyph painting uses it: the tile of the
// parameters, built from `rasterize` on a miss; no tile when the build gives
// no pixels.
using GlyphAtlas = std::function<xstd::Result<std::optional<AtlasTile>>(
    const RenderGlyphParams& params, const std::function<xstd::Result<RasterizedGlyph>()>& rasterize)>;

struct GlyphSpriteOptions {
    // The platform window is opaque and can show subpixel text.
    bool subpixel_capable = false;
    // The window's own text rendering setting; unset asks the text system.
    std::optional<TextRenderingMode> text_rendering_mode;
};

class SceneGlyphPainter final : public GlyphPainter {
public:
    SceneGlyphPainter(TextSystem& text_system, PaintContext& cx, GlyphAtlas atlas, GlyphSpriteOptions options = {});

    xstd::Result<void> paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                   Hsla color) override;
    xstd::Result<void> paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                   Pixels font_size) override;

private:
    struct Sprite {
        Bounds<ScaledPixels> bounds;
        AtlasTile tile;
    };
    // None when the glyph has no ink.
    xstd::Result<std::optional<Sprite>> sprite(Point<Pixels> origin, RenderGlyphParams params);

    TextSystem* m_text_system;
    PaintContext* m_cx;
    GlyphAtlas m_atlas;
    GlyphSpriteOptions m_options;
};

} // namespace rizu
