/*
 * Turns glyphs into sprite primitives for the scene. Both paint methods fill in the raster
 * parameters and hand them to sprite(), which snaps the pen to the device grid, gets the raster
 * bounds and then an atlas tile; the result goes into a subpixel, monochrome or polychrome sprite.
 * A glyph with nothing to draw ends as success without a primitive.
 */
#include "rizu/line/scene_glyph_painter.hpp"

#include <algorithm>

#include "xstd/panic.hpp"

namespace rizu {

// Keeps the addresses of the text system and the context, so both must outlive the painter.
SceneGlyphPainter::SceneGlyphPainter(TextSystem& text_system, PaintContext& cx, GlyphAtlas atlas,
                                     GlyphSpriteOptions options)
    : m_text_system(&text_system), m_cx(&cx), m_atlas(std::move(atlas)), m_options(options)
{
}

xstd::Result<std::optional<SceneGlyphPainter::Sprite>> SceneGlyphPainter::sprite(Point<Pixels> origin,
                                                                                  RenderGlyphParams params)
{
    const GlyphPlacement placement = place_glyph(origin, m_cx->scale_factor());
    params.scale_factor = m_cx->scale_factor();
    params.subpixel_variant_x = placement.subpixel_variant_x;
    params.subpixel_variant_y = 0;
    const auto bounds = XSTD_TRY(m_text_system->raster_bounds(params));
    // Glyphs without ink, such as a space, stop here, before the atlas is asked for a tile.
    if (bounds.size.width.value <= 0 || bounds.size.height.value <= 0)
        return std::nullopt;
    // The atlas gets the rasterizer as a callback, so a bitmap is made just when the atlas calls
    // it.
    auto tile = XSTD_TRY(m_atlas(params, [&]() { return m_text_system->platform().rasterize_glyph(params, bounds); }));
    if (!tile)
        xstd::panic("Callback above only errors or returns Some");
    // Raster bounds are relative to the pen: a pen at 20, 50 with bounds starting at 1, -9 puts
    // the sprite at 21, 41.
    const Bounds<ScaledPixels> sprite_bounds{
        {ScaledPixels(static_cast<float>(placement.origin.x.value + bounds.origin.x.value)),
         ScaledPixels(static_cast<float>(placement.origin.y.value + bounds.origin.y.value))},
        {ScaledPixels(static_cast<float>(bounds.size.width.value)),
         ScaledPixels(static_cast<float>(bounds.size.height.value))}};
    return Sprite{sprite_bounds, *tile};
}

xstd::Result<void> SceneGlyphPainter::paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                                  Pixels font_size, Hsla color)
{
    bool subpixel = false;
    // An explicit rendering mode wins over the platform's choice for the font and size, but
    // neither counts unless subpixel_capable is set.
    if (m_options.subpixel_capable) {
        subpixel = m_options.text_rendering_mode
                       ? *m_options.text_rendering_mode == TextRenderingMode::Subpixel
                       : m_text_system->platform().subpixel_rendering(font_id, font_size.value);
    }
    RenderGlyphParams params{font_id, glyph_id, font_size.value, 1, 0, 0, false, subpixel};
    auto sprite = XSTD_TRY(this->sprite(origin, params));
    if (!sprite)
        return {};
    color.a *= std::clamp(m_cx->opacity(), 0.0f, 1.0f);
    if (subpixel) {
        SubpixelSprite s;
        s.bounds = sprite->bounds;
        s.content_mask = m_cx->scaled_content_mask();
        s.color = color;
        s.tile = sprite->tile;
        s.transformation = m_cx->transformation();
        m_cx->insert_primitive(s);
    } else {
        MonochromeSprite s;
        s.bounds = sprite->bounds;
        s.content_mask = m_cx->scaled_content_mask();
        s.color = color;
        s.tile = sprite->tile;
        s.transformation = m_cx->transformation();
        m_cx->insert_primitive(s);
    }
    return {};
}

xstd::Result<void> SceneGlyphPainter::paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                                  Pixels font_size)
{
    RenderGlyphParams params{font_id, glyph_id, font_size.value, 1, 0, 0, true, false};
    auto sprite = XSTD_TRY(this->sprite(origin, params));
    if (!sprite)
        return {};
    // No text colour is applied to an emoji, so the opacity travels in its own field instead of in
    // an alpha.
    PolychromeSprite s;
    s.grayscale = 0;
    s.opacity = std::clamp(m_cx->opacity(), 0.0f, 1.0f);
    s.bounds = sprite->bounds;
    s.content_mask = m_cx->scaled_content_mask();
    s.tile = sprite->tile;
    s.transformation = m_cx->transformation();
    m_cx->insert_primitive(s);
    return {};
}

} // namespace rizu
