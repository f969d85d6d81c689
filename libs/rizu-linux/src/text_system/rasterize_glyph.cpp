/*
 * Draws single glyphs with FreeType as coverage, subpixel coverage or straight-alpha BGRA colour.
 * One internal function draws for both public calls: the bounds query keeps only the box, and
 * rasterising draws the glyph again and fits the pixels to the box it is given. Callers therefore
 * ask for the bounds first and pass them back with the same parameters. Both calls hold the lock,
 * since drawing changes the size and the glyph slot of a FreeType face that is shared.
 */
#include <algorithm>
#include <cmath>

#include "rizu-linux/text_system.hpp"
#include "text_system/state.hpp"

#include FT_OUTLINE_H

namespace rizu_linux {

using rizu::Bounds;
using rizu::DevicePixels;
using rizu::RenderGlyphParams;

namespace {

// The kind sets the size of an output pixel: one byte for Coverage, four for the others.
enum class PixelKind { Coverage, Subpixel, Colour };

// A glyph rendered at its device size: bounds relative to the pen position
// (y down) and its pixels in the output format.
struct Rendered {
    Bounds<DevicePixels> bounds;
    PixelKind kind = PixelKind::Coverage;
    // Rows run from the top without padding between them.
    std::vector<std::uint8_t> bytes;
};

// Picks the smallest bitmap strike at least as large as the wanted size, else
// the largest, for bitmap-only faces such as colour emoji.
int best_strike(FT_Face ft, float pixels)
{
    // With strikes of 20, 64 and 128 pixels, a wanted 40 moves from 20 to 64 and stays there; a
    // wanted 200 ends at 128. The face must have at least one strike, as index 0 is read
    // unchecked.
    int best = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
        const float size = ft->available_sizes[i].y_ppem / 64.0f;
        const float best_size = ft->available_sizes[best].y_ppem / 64.0f;
        const bool fits = size >= pixels;
        const bool best_fits = best_size >= pixels;
        if ((fits && (!best_fits || size < best_size)) || (!fits && !best_fits && size > best_size))
            best = i;
    }
    return best;
}

// Box-filters premultiplied BGRA from (sw, sh) to (dw, dh).
std::vector<std::uint8_t> resample_bgra(const std::uint8_t* src, int sw, int sh, int pitch, int dw, int dh)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
    for (int y = 0; y < dh; ++y) {
        const int y0 = y * sh / dh;
        // At least one source row is read even when enlarging: going from 2 rows to 4, row 1
        // covers only source row 0. Going from 4 to 2, row 1 averages rows 2 and 3.
        const int y1 = std::max(y0 + 1, (y + 1) * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int x0 = x * sw / dw;
            const int x1 = std::max(x0 + 1, (x + 1) * sw / dw);
            // The sums rely on premultiplied input, where a fully transparent pixel adds no
            // colour; alpha is divided out only after resampling.
            unsigned sum[4] = {0, 0, 0, 0};
            unsigned n = 0;
            for (int sy = y0; sy < y1 && sy < sh; ++sy) {
                for (int sx = x0; sx < x1 && sx < sw; ++sx) {
                    const std::uint8_t* p = src + sy * pitch + sx * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                    ++n;
                }
            }
            for (int c = 0; c < 4; ++c)
                out[(static_cast<std::size_t>(y) * dw + x) * 4 + c] = n ? static_cast<std::uint8_t>(sum[c] / n) : 0;
        }
    }
    return out;
}

// Converts to straight alpha in place: a blue of 64 at alpha 128 becomes 64 * 255 / 128 = 127.
// Zero alpha is skipped because it cannot be divided by, and the cap keeps a colour above its
// alpha from wrapping round.
void unpremultiply(std::vector<std::uint8_t>& bgra)
{
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const unsigned a = bgra[i + 3];
        if (a == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            bgra[i + c] = static_cast<std::uint8_t>(std::min(255u, bgra[i + c] * 255u / a));
    }
}

// The steps depend on their order: loading uses the size set just before, and the variant shift
// works only on an outline that is not drawn yet. The face must already be open.
xstd::Result<Rendered> render(const Face& face, const RenderGlyphParams& params)
{
    FT_Face ft = face.ft;
    const float pixels = params.font_size * params.scale_factor;
    float bitmap_scale = 1.0f;
    if (!FT_IS_SCALABLE(ft) && ft->num_fixed_sizes > 0) {
        const int strike = best_strike(ft, pixels);
        if (FT_Error error = FT_Select_Size(ft, strike))
            return xstd::errf("Failed to select a bitmap size: {}", freetype_error(error));
        // A 128 pixel strike for a wanted 32 gives 0.25, which the BGRA branch applies to both
        // size and position.
        bitmap_scale = pixels / (ft->available_sizes[strike].y_ppem / 64.0f);
    } else if (FT_Error error = FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72)) {
        return xstd::errf("Failed to set the font size: {}", freetype_error(error));
    }

    FT_Int32 flags = FT_LOAD_TARGET_LIGHT;
    // Outside emoji, a scalable face ignores its embedded bitmaps so that there is an outline to
    // shift; a bitmap-only face has nothing else to load.
    if (params.is_emoji)
        flags |= FT_LOAD_COLOR;
    else if (FT_IS_SCALABLE(ft))
        flags |= FT_LOAD_NO_BITMAP;
    if (FT_Error error = FT_Load_Glyph(ft, params.glyph_id, flags))
        return xstd::errf("Failed to load glyph {}: {}", params.glyph_id, freetype_error(error));
    FT_GlyphSlot slot = ft->glyph;
    // Outline units are 1/64 pixel, so horizontal variant 3 moves 48/64, three quarters of a
    // pixel. FreeType's y points up, so the minus sign moves a positive vertical variant down.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Quarter-pixel horizontal variants; vertical variants move whole pixels.
        FT_Outline_Translate(&slot->outline, params.subpixel_variant_x * 16, -params.subpixel_variant_y * 64);
    }
    const bool subpixel = params.subpixel && !params.is_emoji;
    // Strike bitmaps arrive as finished pixels. Drawing can also yield BGRA for layered colour
    // glyphs, so the branches below go by the bitmap's own pixel mode.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        if (FT_Error error = FT_Render_Glyph(slot, subpixel ? FT_RENDER_MODE_LCD : FT_RENDER_MODE_NORMAL))
            return xstd::errf("Failed to render glyph {}: {}", params.glyph_id, freetype_error(error));
    }

    const FT_Bitmap& bitmap = slot->bitmap;
    Rendered out;
    const int rows = static_cast<int>(bitmap.rows);
    const int pitch = bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        out.kind = PixelKind::Colour;
        const int width = static_cast<int>(bitmap.width);
        const int dw = std::max(0, static_cast<int>(std::lround(width * bitmap_scale)));
        const int dh = std::max(0, static_cast<int>(std::lround(rows * bitmap_scale)));
        // bitmap_top counts upwards from the baseline and is negated for y down. At scale 0.25 a
        // top of 101 becomes -25.25 and is floored to -26.
        out.bounds = {{DevicePixels(static_cast<int>(std::floor(slot->bitmap_left * bitmap_scale))),
                       DevicePixels(static_cast<int>(std::floor(-slot->bitmap_top * bitmap_scale)))},
                      {DevicePixels(dw), DevicePixels(dh)}};
        if (dw > 0 && dh > 0 && pitch > 0)
            out.bytes = resample_bgra(bitmap.buffer, width, rows, pitch, dw, dh);
        unpremultiply(out.bytes);
        return out;
    }
    if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD) {
        out.kind = PixelKind::Subpixel;
        // An LCD bitmap counts its width in subpixels, three to a pixel, so 30 means 10 pixels.
        // Each output pixel takes its three coverages in FreeType's order and leaves the fourth
        // byte zero.
        const int width = static_cast<int>(bitmap.width) / 3;
        out.bounds = {{DevicePixels(slot->bitmap_left), DevicePixels(-slot->bitmap_top)},
                      {DevicePixels(width), DevicePixels(rows)}};
        out.bytes.assign(static_cast<std::size_t>(width) * rows * 4, 0);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c)
                    out.bytes[(static_cast<std::size_t>(y) * width + x) * 4 + c] = bitmap.buffer[y * pitch + x * 3 + c];
            }
        }
        return out;
    }
    // A glyph without rows, such as a space, has no pixels to misread and passes in whatever mode.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
        return xstd::errf("Unsupported glyph pixel mode {}", static_cast<int>(bitmap.pixel_mode));
    const int width = static_cast<int>(bitmap.width);
    out.bounds = {{DevicePixels(slot->bitmap_left), DevicePixels(-slot->bitmap_top)},
                  {DevicePixels(width), DevicePixels(rows)}};
    out.bytes.resize(static_cast<std::size_t>(width) * rows);
    // The copy goes row by row because FreeType's pitch can be larger than the width.
    for (int y = 0; y < rows; ++y)
        std::copy_n(bitmap.buffer + y * pitch, width, out.bytes.begin() + static_cast<std::ptrdiff_t>(y) * width);
    if (params.is_emoji) {
        // A face without colour for the glyph: black, its coverage as alpha.
        out.kind = PixelKind::Colour;
        std::vector<std::uint8_t> bgra(out.bytes.size() * 4, 0);
        for (std::size_t i = 0; i < out.bytes.size(); ++i)
            bgra[i * 4 + 3] = out.bytes[i];
        out.bytes = std::move(bgra);
    }
    return out;
}

} // namespace

xstd::Result<Bounds<DevicePixels>> LinuxTextSystem::glyph_raster_bounds(const RenderGlyphParams& params)
{
    std::lock_guard lock(m_lock);
    const Face* face = m_state->face_of(params.font_id);
    if (!face)
        return xstd::errf("Unknown {}", params.font_id);
    auto rendered = XSTD_TRY(render(*face, params));
    // A glyph without pixels succeeds here with default bounds, while rasterize_glyph returns an
    // error for an empty size, so callers need to check the size in between.
    if (rendered.bounds.size.width.value <= 0 || rendered.bounds.size.height.value <= 0)
        return Bounds<DevicePixels>{};
    return rendered.bounds;
}

xstd::Result<rizu::RasterizedGlyph> LinuxTextSystem::rasterize_glyph(const RenderGlyphParams& params,
                                                                     Bounds<DevicePixels> raster_bounds)
{
    if (raster_bounds.size.width.value <= 0 || raster_bounds.size.height.value <= 0)
        return xstd::err("glyph bounds are empty");
    std::lock_guard lock(m_lock);
    const Face* face = m_state->face_of(params.font_id);
    if (!face)
        return xstd::errf("Unknown {}", params.font_id);
    Rendered rendered = XSTD_TRY(render(*face, params));

    // The output covers exactly the bounds asked for; a rendering that
    // differs from them (it should not) is cropped or padded.
    const int bpp = rendered.kind == PixelKind::Coverage ? 1 : 4;
    const int width = raster_bounds.size.width.value;
    const int height = raster_bounds.size.height.value;
    rizu::RasterizedGlyph glyph;
    glyph.size = raster_bounds.size;
    if (rendered.bounds == raster_bounds) {
        glyph.bytes = std::move(rendered.bytes);
        return glyph;
    }
    // Zero means no coverage or full transparency in each format, so pixels the rendering does not
    // reach stay invisible.
    glyph.bytes.assign(static_cast<std::size_t>(width) * height * bpp, 0);
    // A rendering that starts at x 2 for a box starting at 3 gives dx = -1: its first column lands
    // at -1 and is dropped.
    const int dx = rendered.bounds.origin.x.value - raster_bounds.origin.x.value;
    const int dy = rendered.bounds.origin.y.value - raster_bounds.origin.y.value;
    const int rw = rendered.bounds.size.width.value;
    const int rh = rendered.bounds.size.height.value;
    for (int y = 0; y < rh; ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= height)
            continue;
        for (int x = 0; x < rw; ++x) {
            const int tx = x + dx;
            if (tx < 0 || tx >= width)
                continue;
            std::copy_n(rendered.bytes.begin() + (static_cast<std::ptrdiff_t>(y) * rw + x) * bpp, bpp,
                        glyph.bytes.begin() + (static_cast<std::ptrdiff_t>(ty) * width + tx) * bpp);
        }
    }
    return glyph;
}

} // namespace rizu_linux
