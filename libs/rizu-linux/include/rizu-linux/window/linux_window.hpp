#pragma once

// A native top-level window on SDL2 with its own OpenGL context and renderer.
// The framework holds the `LinuxWindow` as its platform window and its
// surface; the platform routes SDL events to the window's state by SDL window
// id. Dropping the `LinuxWindow` destroys the native window from a main-thread
// task, never inside the framework's own update, without calling the close
// callback: whoever dropped it knows. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/platform.hpp>
#include <rizu/scene.hpp>
#include <rizu/window_surface.hpp>

#include "rizu-linux/display/linux_display.hpp"
#include "rizu-linux/input/platform_input.hpp"

namespace rizu_linux {

class GlAtlas;
class GlRenderer;
struct WindowState;
struct PlatformShared;

class LinuxWindow final : public rizu::PlatformWindow, public rizu::WindowSurface {
public:
    static xstd::Result<std::unique_ptr<LinuxWindow>> open(std::shared_ptr<PlatformShared> platform,
                                                           rizu::WindowHandle handle,
                                                           const rizu::WindowOptions& options);
    ~LinuxWindow() override;

    // geometry and state
    rizu::Bounds<rizu::Pixels> bounds() const;
    rizu::WindowBounds window_bounds() const override;
    rizu::Size<rizu::Pixels> content_size() const override;
    float scale_factor() const override;
    rizu::WindowAppearance appearance() const override;
    std::shared_ptr<rizu::PlatformDisplay> display() const override;
    bool is_maximized() const;
    bool is_fullscreen() const;
    bool is_active() const;
    bool is_hovered() const;
    bool is_visible() const;
    rizu::Point<rizu::Pixels> mouse_position() const;
    Modifiers modifiers() const override;
    bool capslock() const override;
    rizu::WindowBackgroundAppearance background_appearance() const;
    std::uint32_t sdl_window_id() const;

    // placement
    void resize(rizu::Size<rizu::Pixels> size);
    void activate() override;
    void minimize();
    void zoom() override;
    void toggle_fullscreen() override;
    void set_title(std::string_view title) override;
    std::optional<rizu::GpuSpecs> gpu_specs() const override;
    void set_background_appearance(rizu::WindowBackgroundAppearance appearance);

    // text input
    void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) override;
    std::unique_ptr<PlatformInputHandler> take_input_handler() override;
    // Places the input method's candidate window at the caret (logical bounds).
    void update_ime_position(rizu::Bounds<rizu::Pixels> caret) override;
    // Where the candidate window was last put; a composition's start asks
    // the input handler for the caret itself.
    std::optional<rizu::Bounds<rizu::Pixels>> ime_position() const;

    // callbacks
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) override;
    void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) override;
    void on_active_status_change(std::move_only_function<void(bool)> callback) override;
    void on_hover_status_change(std::move_only_function<void(bool)> callback) override;
    void on_resize(std::move_only_function<void(rizu::Size<rizu::Pixels>, float)> callback) override;
    void on_moved(std::move_only_function<void()> callback) override;
    void on_should_close(std::move_only_function<bool()> callback) override;
    void on_hit_test_window_control(std::move_only_function<std::optional<WindowControlArea>()> callback) override;
    void on_close(std::move_only_function<void()> callback) override;
    void on_appearance_changed(std::move_only_function<void()> callback) override;

    // frames
    // Asks the framework for a frame now (what exposure and the pacer do).
    void request_frame(bool force);
    // Renders and presents; the framework's draw logs what fails here.
    xstd::Result<void> render(const rizu::Scene& scene);
    void draw(const rizu::Scene& scene) override;
    void completed_frame() override {}
    void frame_left_nothing_pending() override;
    bool builds_at_frame_requests() const override;
    void set_cursor_style(rizu::CursorStyle style) override;
    std::optional<rizu::GlyphAtlas> glyph_atlas() override;
    std::optional<rizu::SpriteAtlas> sprite_atlas() override;
    std::shared_ptr<GlAtlas> gl_atlas() const;
    // The last drawn frame as RGBA rows, top first, and its device size.
    std::vector<std::uint8_t> read_pixels() const;
    rizu::Size<rizu::DevicePixels> drawable_size() const;
    // Programs the renderer warms when idle that are not linked yet.
    std::size_t programs_to_warm() const;

private:
    explicit LinuxWindow(std::shared_ptr<WindowState> state);
    std::shared_ptr<WindowState> m_state;
};

} // namespace rizu_linux
