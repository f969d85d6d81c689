#pragma once

// The Linux text system: fonts from fontconfig and from files the application
// adds, shaping with HarfBuzz (font fallback per character), metrics and glyph
// pixels from FreeType. One instance serves the process; every call may come
// from any thread and runs under one mutex, since FreeType faces and HarfBuzz
// fonts are not thread-safe.

#include <memory>
#include <mutex>

#include "rizu/text_system/platform_text_system.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

class LinuxTextSystem final : public rizu::PlatformTextSystem {
public:
    static xstd::Result<std::shared_ptr<LinuxTextSystem>> create();
    ~LinuxTextSystem() override;
    LinuxTextSystem(const LinuxTextSystem&) = delete;
    LinuxTextSystem& operator=(const LinuxTextSystem&) = delete;

    // The family ".SystemUIFont" stands for: fontconfig's "sans-serif".
    std::string system_ui_font_name() const;

    xstd::Result<void> add_fonts(std::vector<rizu::FontData> fonts) override;
    std::vector<std::string> all_font_names() override;
    xstd::Result<rizu::FontId> font_id(const rizu::Font& font) override;
    rizu::FontMetrics font_metrics(rizu::FontId font_id) override;
    xstd::Result<rizu::Bounds<float>> typographic_bounds(rizu::FontId font_id, rizu::GlyphId glyph_id) override;
    xstd::Result<rizu::Size<float>> advance(rizu::FontId font_id, rizu::GlyphId glyph_id) override;
    std::optional<rizu::GlyphId> glyph_for_char(rizu::FontId font_id, char32_t ch) override;
    xstd::Result<rizu::Bounds<rizu::DevicePixels>> glyph_raster_bounds(const rizu::RenderGlyphParams& params) override;
    xstd::Result<rizu::RasterizedGlyph> rasterize_glyph(const rizu::RenderGlyphParams& params,
                                                        rizu::Bounds<rizu::DevicePixels> raster_bounds) override;
    rizu::TextRenderingMode text_rendering_mode() override;
    bool subpixel_rendering(rizu::FontId font_id, float font_size) override;
    rizu::LineLayout layout_line(std::string_view text, std::span<const rizu::LineLayoutRun> runs) override;

    struct State;

private:
    explicit LinuxTextSystem(std::unique_ptr<State> state);

    mutable std::mutex m_lock;
    std::unique_ptr<State> m_state;
};

} // namespace rizu_linux
