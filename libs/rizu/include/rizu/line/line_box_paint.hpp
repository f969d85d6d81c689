#pragma once

// Painting a paragraph's line box segment by segment: backgrounds,
// underlines, strikethroughs and glyphs, with horizontal alignment and an
// optional ellipsis. Glyph sprites go through a `GlyphPainter` (the window,
// which owns the sprite atlas); quads and underlines go straight into the
// paint context's scene. Main thread.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rizu/geometry.hpp"
#include "rizu/line/line.hpp"
#include "rizu/paint_context.hpp"
#include "rizu/text_system/line_run.hpp"
#include "rizu/text_system/text_system.hpp"
#include "xstd/error.hpp"

namespace rizu {

class GlyphPainter {
public:
    virtual ~GlyphPainter() = default;
    // `origin` is the glyph's pen position on the baseline, in logical pixels.
    virtual xstd::Result<void> paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                           Hsla color) = 0;
    // A colour glyph, painted through the polychrome path.
    virtual xstd::Result<void> paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                           Pixels font_size) = 0;
};

// Where a glyph sprite lands: x rounded to a quarter device pixel (its whole
// part the origin, the fraction one of four subpixel variants), y to a whole
// device pixel.
struct GlyphPlacement {
    Point<DevicePixels> origin;
    std::uint8_t subpixel_variant_x = 0;
};
GlyphPlacement place_glyph(Point<Pixels> origin, float scale_factor);

struct SegmentRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

struct LineBoxPaintParams {
    Point<Pixels> origin;
    Pixels available_width;
    TextAlign align = TextAlign::Left;
    std::optional<TextOverflow> ellipsis;
    // Only segments whose index lies in [start, end) are painted.
    std::optional<SegmentRange> segment_range;
};

// Returns the first platform error (glyph bounds or rasterising), which ends
// the painting of this line box.
xstd::Result<void> paint_line_box(const LineBox& line_box, const LineBoxPaintParams& params,
                                  WindowTextSystem& text_system, PaintContext& cx, GlyphPainter& glyphs);

} // namespace rizu
