/*
 * Answers questions about fonts, metrics and glyph bounds from a platform text system and keeps
 * the answers in three maps, so that a repeated question is normally settled without the platform.
 * Each map has its own lock, read under shared ownership first and written under exclusive
 * ownership on a miss. Font resolution builds on the font lookup, ascent and descent on the
 * metrics, and rasterising on the glyph bounds.
 */
#include "rizu/text_system/text_system.hpp"

#include <string>

#include "xstd/panic.hpp"

namespace rizu {

TextSystem::TextSystem(std::shared_ptr<PlatformTextSystem> platform, FallbackStack fallback_stack)
    : m_platform(std::move(platform)), m_fallback_stack(std::move(fallback_stack))
{
}

TextSystem::FallbackStack TextSystem::default_fallback_stack()
{
    static constexpr std::string_view families[] = {
        "Revazi Plex Mono", "Helvetica", "Segoe UI",    "Ubuntu", "Adwaita Sans",
        "Cantarell",        "Noto Sans", "DejaVu Sans", "Arial",
    };
    FallbackStack stack;
    for (auto family : families)
        stack.push_back(font(SharedString::from_static(family)));
    return stack;
}

xstd::Result<FontId> TextSystem::font_id(const Font& font)
{
    {
        std::shared_lock lock(m_font_ids_lock);
        if (auto it = m_font_ids.find(font); it != m_font_ids.end())
            return it->second;
    }
    // The platform is asked with no lock held, so two threads that miss together may both ask, and
    // the later answer stands. A failed Result is stored too, so a missing font is not looked up
    // again.
    auto answer = m_platform->font_id(font);
    std::unique_lock lock(m_font_ids_lock);
    m_font_ids.insert_or_assign(font, answer);
    return answer;
}

FontId TextSystem::resolve_font(const Font& font)
{
    if (auto id = font_id(font))
        return *id;
    for (const Font& fallback : m_fallback_stack) {
        if (auto id = font_id(fallback))
            return *id;
    }
    std::string families;
    for (const Font& fallback : m_fallback_stack) {
        if (!families.empty())
            families += ", ";
        families += fallback.family.view();
    }
    xstd::panic(fmt::format("failed to resolve font '{}' or any of the fallbacks: {}", font.family, families));
}

FontMetrics TextSystem::font_metrics(FontId font_id)
{
    {
        std::shared_lock lock(m_metrics_lock);
        if (auto it = m_metrics.find(font_id); it != m_metrics.end())
            return it->second;
    }
    std::unique_lock lock(m_metrics_lock);
    // Another thread may have filled the entry between the two locks, so look again before asking
    // the platform.
    if (auto it = m_metrics.find(font_id); it != m_metrics.end())
        return it->second;
    FontMetrics metrics = m_platform->font_metrics(font_id);
    m_metrics.emplace(font_id, metrics);
    return metrics;
}

Pixels TextSystem::ascent(FontId font_id, Pixels font_size)
{
    FontMetrics m = font_metrics(font_id);
    // Scales font units to pixels: ascent 800 with 1000 units per em at size 16 gives 12.8. A font
    // with 0 units per em gives 0 instead of a division by zero.
    return m.units_per_em ? font_size * (m.ascent / static_cast<float>(m.units_per_em)) : Pixels(0);
}

Pixels TextSystem::descent(FontId font_id, Pixels font_size)
{
    FontMetrics m = font_metrics(font_id);
    return m.units_per_em ? font_size * (m.descent / static_cast<float>(m.units_per_em)) : Pixels(0);
}

xstd::Result<Bounds<DevicePixels>> TextSystem::raster_bounds(const RenderGlyphParams& params)
{
    {
        std::shared_lock lock(m_raster_bounds_lock);
        if (auto it = m_raster_bounds.find(params); it != m_raster_bounds.end())
            return it->second;
    }
    std::unique_lock lock(m_raster_bounds_lock);
    auto bounds = m_platform->glyph_raster_bounds(params);
    m_raster_bounds.insert_or_assign(params, bounds);
    return bounds;
}

xstd::Result<RasterizedGlyph> TextSystem::rasterize_glyph(const RenderGlyphParams& params)
{
    auto bounds = XSTD_TRY(raster_bounds(params));
    return m_platform->rasterize_glyph(params, bounds);
}

WindowTextSystem::WindowTextSystem(std::shared_ptr<TextSystem> text_system)
    : m_text_system(std::move(text_system))
{
}

} // namespace rizu
