#pragma once

// A window surface that draws nothing and hands out a fresh atlas tile for
// every glyph and sprite it is asked for, so each frame's text and icons are
// rasterized and placed in the scene with their bounds. It remembers the
// last cursor set and which glyph each tile holds.

#include <cstdint>
#include <map>
#include <optional>

#include <rizu/input.hpp>
#include <rizu/window_surface.hpp>

namespace rizu_test {

class TilingSurface : public rizu::WindowSurface {
public:
    void on_request_frame(std::move_only_function<void(rizu::RequestFrameOptions)>) override {}
    void draw(const rizu::Scene&) override {}
    void set_cursor_style(rizu::CursorStyle style) override { cursor = style; }
    std::optional<rizu::GlyphAtlas> glyph_atlas() override;
    std::optional<rizu::SpriteAtlas> sprite_atlas() override;

    std::optional<rizu::CursorStyle> cursor;
    // The test text system's glyph ids are the characters themselves.
    std::map<std::uint32_t, rizu::GlyphId> glyph_of_tile;

private:
    std::uint32_t m_tiles = 0;
};

} // namespace rizu_test
