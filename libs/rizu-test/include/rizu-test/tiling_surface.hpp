#pragma once

// Window surfaces that draw nothing and hand out a fresh atlas tile for
// every glyph (and, in the full one, every sprite) they are asked for, so
// each frame's text and icons are rasterized and placed in the scene with
// their bounds.

#include <cstdint>
#include <map>
#include <optional>

#include <rizu/input.hpp>
#include <rizu/window_surface.hpp>

namespace rizu_test {

// Glyphs only, remembering nothing: what benches draw text into.
class GlyphTilingSurface : public rizu::WindowSurface {
public:
    void on_request_frame(std::move_only_function<void(rizu::RequestFrameOptions)>) override {}
    void draw(const rizu::Scene&) override {}
    std::optional<rizu::GlyphAtlas> glyph_atlas() override;

protected:
    virtual void placed_glyph(const rizu::RenderGlyphParams&, std::uint32_t /*tile_id*/) {}
    std::uint32_t next_tile() { return ++m_tiles; }

private:
    std::uint32_t m_tiles = 0;
};

// Glyphs and sprites; it remembers the last cursor set and which glyph (and
// font) each tile holds.
class TilingSurface : public GlyphTilingSurface {
public:
    void set_cursor_style(rizu::CursorStyle style) override { cursor = style; }
    std::optional<rizu::SpriteAtlas> sprite_atlas() override;

    std::optional<rizu::CursorStyle> cursor;
    // The test text system's glyph ids are the characters themselves.
    std::map<std::uint32_t, rizu::GlyphId> glyph_of_tile;
    std::map<std::uint32_t, rizu::FontId> font_of_tile;

protected:
    void placed_glyph(const rizu::RenderGlyphParams& params, std::uint32_t tile_id) override;
};

} // namespace rizu_test
