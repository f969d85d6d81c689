/*
 * Gives tests a font backend whose results can be worked out by hand. A family name resolves to
 * its place in the family list, and that number travels as the font id through the runs into the
 * shaped line. Glyph ids are the code points themselves, so layout, advances and rasterizing need
 * no glyph table. The atomic counters let a test see how often the font, layout and raster calls
 * were really made, for instance to check a cache in front of them.
 */
#pragma once

// A platform text system for tests, with fixed advances, so wrapping and hit-testing
// tables are exact: 10 px per character, 20 px for CJK ideographs and emoji,
// 0 px for combining marks (which join the cluster before them). Ascent 8 and
// descent 2 at every size. Families are the ones given; others are errors.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "rizu/text_system/platform_text_system.hpp"
#include "rizu/text_system/utf8.hpp"

namespace rizu_test {

using rizu::Bounds;
using rizu::DevicePixels;
using rizu::Font;
using rizu::FontData;
using rizu::FontId;
using rizu::FontMetrics;
using rizu::GlyphId;
using rizu::LineLayout;
using rizu::LineLayoutRun;
using rizu::RasterizedGlyph;
using rizu::RenderGlyphParams;
using rizu::ShapedRun;
using rizu::Size;
using rizu::TextRenderingMode;

class TestTextSystem : public rizu::PlatformTextSystem {
public:
    explicit TestTextSystem(std::vector<std::string> families = {"Fake Sans"})
        : m_families(std::move(families))
    {
    }

    std::atomic<int> font_id_calls{0};
    std::atomic<int> layout_calls{0};

    // The combining range is tested first because it lies below both other limits: U+0301 gives 0,
    // 'a' gives 10 and U+4E2D gives 20. layout_line also relies on the zero to recognise a mark.
    static float advance_of(char32_t ch)
    {
        if (ch >= 0x0300 && ch <= 0x036F)
            return 0;
        if (ch >= 0x2E80)
            return 20;
        return 10;
    }

    xstd::Result<void> add_fonts(std::vector<FontData>) override { return {}; }
    std::vector<std::string> all_font_names() override { return m_families; }
    xstd::Result<FontId> font_id(const Font& font) override
    {
        // Counted before the search, so failed lookups are included.
        ++font_id_calls;
        // The index becomes the id, so a family listed twice resolves to its first place.
        for (std::size_t i = 0; i < m_families.size(); ++i) {
            if (m_families[i] == font.family.view())
                return FontId{i};
        }
        return xstd::errf("Failed to select font: {}", font);
    }
    FontMetrics font_metrics(FontId) override { return {1000, 800, -200, 0, -100, 50, 700, 500, {}}; }
    xstd::Result<Bounds<float>> typographic_bounds(FontId, GlyphId) override { return Bounds<float>{}; }
    xstd::Result<Size<float>> advance(FontId, GlyphId id) override { return Size<float>{advance_of(id), 0}; }
    std::optional<GlyphId> glyph_for_char(FontId, char32_t ch) override { return ch; }
    // Glyphs up to the space have no ink; others are boxes 8 wide and 10 tall
    // (scaled) standing on the baseline, fully covered.
    std::atomic<int> rasterize_calls{0};
    xstd::Result<Bounds<DevicePixels>> glyph_raster_bounds(const RenderGlyphParams& params) override
    {
        // These empty bounds must not be passed on to rasterize_glyph, which answers them with an
        // error.
        if (params.glyph_id <= 0x20)
            return Bounds<DevicePixels>{};
        // The casts cut fractions off: at scale 1.25 a box is 10 wide and 12 tall, not 12.5. The
        // origin's y is minus the height because y grows downwards from the baseline.
        const auto w = static_cast<std::int32_t>(8 * params.scale_factor);
        const auto h = static_cast<std::int32_t>(10 * params.scale_factor);
        return Bounds<DevicePixels>{{DevicePixels(0), DevicePixels(-h)}, {DevicePixels(w), DevicePixels(h)}};
    }
    xstd::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params,
                                                  Bounds<DevicePixels> bounds) override
    {
        ++rasterize_calls;
        if (bounds.size.width.value <= 0 || bounds.size.height.value <= 0)
            return xstd::err("glyph bounds are empty");
        // Emoji and subpixel glyphs take four bytes a pixel, others one, so an 8 by 10 glyph has
        // 320 or 80 bytes.
        const std::size_t pixel = params.is_emoji || params.subpixel ? 4 : 1;
        return RasterizedGlyph{bounds.size, std::vector<std::uint8_t>(static_cast<std::size_t>(
                                                                          bounds.size.width.value) *
                                                                          bounds.size.height.value * pixel,
                                                                      255)};
    }
    TextRenderingMode text_rendering_mode() override { return TextRenderingMode::Grayscale; }
    bool subpixel_rendering(FontId, float) override { return false; }

    LineLayout layout_line(std::string_view text, std::span<const LineLayoutRun> runs) override
    {
        ++layout_calls;
        LineLayout layout;
        layout.len = text.size();
        if (runs.empty())
            return LineLayout{};
        float x = 0;
        std::size_t offset = 0;
        // Shapes run after run, with x and offset carried across them, so glyph positions and byte
        // offsets count from the start of the line and not of the run.
        for (const LineLayoutRun& input : runs) {
            ShapedRun run;
            run.index = layout.runs.size();
            run.font_id = input.font_id;
            run.utf8_offset = offset;
            run.len = input.len;
            // Size and line height come from the first run for the whole line, whatever later runs
            // ask for.
            run.font_size = runs[0].font_size;
            run.line_height = runs[0].line_height;
            run.ascent = 8;
            run.descent = 2;
            run.x = x;
            // A mark that opens a run has no base within it and takes the run's start as its
            // cluster.
            std::size_t cluster = offset;
            // The second limit stops a run that claims more bytes than the text has. For "e",
            // U+0301, "x" the glyphs land at x 0, 10 and 10 with clusters 0, 0 and 3, and the
            // width is 20.
            for (std::size_t i = offset; i < offset + input.len && i < text.size();) {
                auto decoded = rizu::decode_utf8_at(text, i);
                const float advance = advance_of(decoded.ch);
                if (advance > 0)
                    cluster = i;
                run.glyphs.push_back({{x, 0}, cluster, decoded.ch, advance, decoded.ch >= 0x1F300});
                x += advance;
                run.width += advance;
                i += decoded.len;
            }
            offset += input.len;
            layout.runs.push_back(std::move(run));
        }
        layout.width = x;
        layout.line_height = runs[0].line_height;
        layout.last_run_line_height = runs[0].line_height;
        return layout;
    }

private:
    std::vector<std::string> m_families;
};

} // namespace rizu_test
