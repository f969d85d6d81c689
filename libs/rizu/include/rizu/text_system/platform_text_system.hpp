#pragma once

// What the framework asks of the platform's text machinery: resolving font
// requests to face ids, metrics, shaping one line of runs, and glyph pixels.
// One instance serves the whole process and may be called from any thread;
// implementations serialise their own state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/geometry.hpp"
#include "rizu/text_system/font.hpp"
#include "xstd/error.hpp"

namespace rizu {

// What a single-face font file says of itself: its family names (the main
// one first), its weight (100 to 900) and its style.
struct FontDescription {
    std::vector<std::string> families;
    float weight = 400;
    FontStyle style = FontStyle::Normal;

    bool operator==(const FontDescription&) const = default;
};

// A font file handed to `add_fonts`: bytes of static storage (borrowed) or a
// buffer the text system takes over.
class FontData {
public:
    static FontData borrowed(std::span<const std::uint8_t> bytes);
    static FontData owned(std::vector<std::uint8_t> bytes);
    // A single-face file described up front: the text system may leave its
    // bytes unread until the face is first chosen, so faces never used cost
    // no memory. The description must be the face's own.
    static FontData borrowed(std::span<const std::uint8_t> bytes, FontDescription description);

    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    const std::optional<FontDescription>& description() const { return m_description; }
    // Keeps the bytes alive beyond this value: a borrowed buffer is static
    // already, an owned one moves into shared storage.
    std::shared_ptr<const std::vector<std::uint8_t>> take_storage() &&;

private:
    std::span<const std::uint8_t> m_bytes;
    std::shared_ptr<const std::vector<std::uint8_t>> m_owned;
    std::optional<FontDescription> m_description;
};

// In font design units; `descent` is negative below the baseline.
struct FontMetrics {
    std::uint32_t units_per_em = 0;
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float underline_position = 0;
    float underline_thickness = 0;
    float cap_height = 0;
    float x_height = 0;
    Bounds<float> bounding_box;

    bool operator==(const FontMetrics&) const = default;
};

// One run of a line to shape: `len` bytes of the text in one font and size.
// The runs of one call cover the text exactly and end on character boundaries.
struct LineLayoutRun {
    std::size_t len = 0;
    FontId font_id;
    float font_size = 0;
    float line_height = 0;

    bool operator==(const LineLayoutRun&) const = default;
};

struct ShapedGlyph {
    // Pen position within the line; x grows from 0 at the line's start.
    Point<float> position;
    // Byte offset of the first character of the glyph's cluster: every glyph of
    // a cluster (a base letter and its marks) shares it.
    std::size_t index = 0;
    GlyphId id = 0;
    float advance = 0;
    bool is_emoji = false;

    bool operator==(const ShapedGlyph&) const = default;
};

// The glyphs of one face, in text order. Metrics (`font_size`, `ascent`,
// `descent`, `line_height`) are those of the line's first input run, in pixels,
// `descent` positive.
struct ShapedRun {
    std::vector<ShapedGlyph> glyphs;
    std::size_t index = 0;
    FontId font_id;
    std::size_t len = 0;
    std::size_t utf8_offset = 0;
    float font_size = 0;
    float ascent = 0;
    float descent = 0;
    float line_height = 0;
    float x = 0;
    float width = 0;

    bool operator==(const ShapedRun&) const = default;
};

struct LineLayout {
    std::size_t len = 0;
    float width = 0;
    float line_height = 0;
    std::vector<ShapedRun> runs;
    float last_run_line_height = 0;

    bool operator==(const LineLayout&) const = default;
};

// What identifies one rasterised glyph. `subpixel_variant_x` counts quarter
// device pixels (0 to 3); the vertical variant is always 0 in practice.
struct RenderGlyphParams {
    FontId font_id;
    GlyphId glyph_id = 0;
    float font_size = 0;
    float scale_factor = 1;
    std::uint8_t subpixel_variant_x = 0;
    std::uint8_t subpixel_variant_y = 0;
    bool is_emoji = false;
    bool subpixel = false;

    bool operator==(const RenderGlyphParams&) const = default;
};

std::size_t hash_value(const RenderGlyphParams& params);

// Row-major pixels without row gaps: one coverage byte per pixel, four bytes
// (red, green, blue, 0) for subpixel masks, and BGRA with straight alpha for
// emoji.
struct RasterizedGlyph {
    Size<DevicePixels> size;
    std::vector<std::uint8_t> bytes;
};

enum class TextRenderingMode : std::uint8_t { PlatformDefault = 0, Subpixel = 1, Grayscale = 2 };

class PlatformTextSystem {
public:
    virtual ~PlatformTextSystem() = default;

    // fonts
    // Adds font files; their families are searched before installed ones.
    virtual xstd::Result<void> add_fonts(std::vector<FontData> fonts) = 0;
    // Installed families, then added ones; duplicates stay.
    virtual std::vector<std::string> all_font_names() = 0;
    // Resolves a request to a face; a family found nowhere is an error.
    virtual xstd::Result<FontId> font_id(const Font& font) = 0;

    // metrics, in design units
    virtual FontMetrics font_metrics(FontId font_id) = 0;
    virtual xstd::Result<Bounds<float>> typographic_bounds(FontId font_id, GlyphId glyph_id) = 0;
    virtual xstd::Result<Size<float>> advance(FontId font_id, GlyphId glyph_id) = 0;
    // The glyph index, 0 when the face lacks the character; none only on failure.
    virtual std::optional<GlyphId> glyph_for_char(FontId font_id, char32_t ch) = 0;

    // glyph pixels
    virtual xstd::Result<Bounds<DevicePixels>> glyph_raster_bounds(const RenderGlyphParams& params) = 0;
    virtual xstd::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params,
                                                          Bounds<DevicePixels> raster_bounds) = 0;
    virtual TextRenderingMode text_rendering_mode() = 0;
    // Whether glyphs of this face and size are drawn with subpixel coverage.
    virtual bool subpixel_rendering(FontId font_id, float font_size) = 0;

    // shaping
    // Shapes one line with font fallback; never fails (a failure gives an
    // empty layout).
    virtual LineLayout layout_line(std::string_view text, std::span<const LineLayoutRun> runs) = 0;
};

} // namespace rizu

template <>
struct std::hash<rizu::RenderGlyphParams> {
    std::size_t operator()(const rizu::RenderGlyphParams& p) const noexcept { return rizu::hash_value(p); }
};
