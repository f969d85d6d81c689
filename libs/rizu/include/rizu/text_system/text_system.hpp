#pragma once

// The application's text system, shared by every window: font requests to
// platform font ids (errors cached like answers), the fallback font stack, and
// caches of font metrics and glyph raster bounds. Each cache is guarded by a
// reader-writer lock; the platform is asked with no lock held, so two threads
// may ask for the same thing and the later answer wins.
//
// The window's text system adds the window's line-box cache and shapes spans
// into line boxes (see text_shaper.hpp).

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "rizu/geometry.hpp"
#include "rizu/line/line_box_state_cache.hpp"
#include "rizu/text_system/font.hpp"
#include "rizu/text_system/platform_text_system.hpp"
#include "xstd/error.hpp"

namespace rizu {

class TextSystem {
public:
    using FallbackStack = absl::InlinedVector<Font, 2>;

    // creation
    TextSystem(std::shared_ptr<PlatformTextSystem> platform, FallbackStack fallback_stack);
    // The nine families the application starts with.
    static FallbackStack default_fallback_stack();

    PlatformTextSystem& platform() const { return *m_platform; }
    const std::shared_ptr<PlatformTextSystem>& platform_handle() const { return m_platform; }
    std::span<const Font> fallback_stack() const { return m_fallback_stack; }

    // fonts
    // Font files of the application, searched before installed ones.
    xstd::Result<void> add_fonts(std::vector<FontData> fonts) { return m_platform->add_fonts(std::move(fonts)); }
    std::vector<std::string> all_font_names() { return m_platform->all_font_names(); }
    // Cached: the platform is asked once per distinct request.
    xstd::Result<FontId> font_id(const Font& font);
    // The font, else the first of the fallback stack that resolves; panics
    // when none does.
    FontId resolve_font(const Font& font);

    // metrics
    FontMetrics font_metrics(FontId font_id);
    // Metrics scaled to a font size in pixels.
    Pixels ascent(FontId font_id, Pixels font_size);
    Pixels descent(FontId font_id, Pixels font_size);

    // glyphs
    xstd::Result<Bounds<DevicePixels>> raster_bounds(const RenderGlyphParams& params);
    xstd::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params);

private:
    std::shared_ptr<PlatformTextSystem> m_platform;
    FallbackStack m_fallback_stack;

    std::shared_mutex m_font_ids_lock;
    absl::flat_hash_map<Font, xstd::Result<FontId>, std::hash<Font>> m_font_ids;
    std::shared_mutex m_metrics_lock;
    absl::flat_hash_map<FontId, FontMetrics, std::hash<FontId>> m_metrics;
    std::shared_mutex m_raster_bounds_lock;
    absl::flat_hash_map<RenderGlyphParams, xstd::Result<Bounds<DevicePixels>>, std::hash<RenderGlyphParams>>
        m_raster_bounds;
};

// One window's view of the text system: the shared system and the window's
// own line-box cache. Main thread.
class WindowTextSystem {
public:
    explicit WindowTextSystem(std::shared_ptr<TextSystem> text_system);

    TextSystem& text_system() const { return *m_text_system; }
    PlatformTextSystem& platform() const { return m_text_system->platform(); }
    LineBoxStateCache& line_box_cache() { return m_line_box_cache; }

private:
    std::shared_ptr<TextSystem> m_text_system;
    LineBoxStateCache m_line_box_cache;
};

} // namespace rizu
