#pragma once

// What the frame cycle needs of a platform window beyond its geometry: frame
// requests, drawing a scene, the frame-complete call, the text input handler
// and the cursor. A platform window offers it by also deriving from
// WindowSurface; windows without one draw into nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <rizu/line/scene_glyph_painter.hpp>
#include <rizu/sprite_atlas.hpp>
#include <rizu/style.hpp>

namespace rizu {

class PlatformInputHandler;
class Scene;

struct RequestFrameOptions {
    bool require_presentation = false;
    bool force_render = false;
};

class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    virtual void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) = 0;
    // Renders and presents the scene.
    virtual void draw(const Scene& scene) = 0;
    virtual void completed_frame() {}
    // After a frame request that left nothing to do (no view dirty, no
    // animation frame asked for, nothing left to present): until an event
    // or a task changes something, another request would do nothing.
    virtual void frame_left_nothing_pending() {}
    virtual std::unique_ptr<PlatformInputHandler> take_input_handler() { return nullptr; }
    virtual void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) { (void)handler; }
    virtual void set_cursor_style(CursorStyle style) { (void)style; }
    // The sprite atlas glyphs are painted into; none draws no glyphs.
    virtual std::optional<GlyphAtlas> glyph_atlas() { return std::nullopt; }
    // The same atlas for SVG icons and image frames; none draws neither.
    virtual std::optional<SpriteAtlas> sprite_atlas() { return std::nullopt; }
    // An opaque surface that can show subpixel text.
    virtual bool subpixel_text() const { return false; }
    // 2 and above limit drawing to 60 frames a second. Linux reports 0.
    virtual std::uint32_t frame_throttle_level() const { return 0; }
    // Whether the platform asks for a frame soon after anything that may
    // change the window (a task turn, an event): a change made outside input
    // then waits for that request to be built, so that all the updates
    // between two frames cost one build. Surfaces asked only when told (in
    // tests) are built at the end of every update.
    virtual bool builds_at_frame_requests() const { return false; }
};

} // namespace rizu
