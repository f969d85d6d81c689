#pragma once

// The state of one native window: everything the event handler, the
// placement operations and the renderer need. The platform's table holds it
// weakly; the LinuxWindow and spawned tasks hold it strongly.

#include <memory>
#include <optional>

#include <SDL.h>

#include "drop/file_drop.hpp"
#include "input/mouse.hpp"
#include "platform/platform_shared.hpp"
#include "rizu-linux/display/linux_display.hpp"
#include "rizu-linux/renderer/gl_renderer.hpp"
#include <rizu/callback_slot.hpp>
#include "rizu-linux/window/linux_window.hpp"

namespace rizu_linux {

enum class InitialShow : std::uint8_t { Maximize = 0, Fullscreen = 1, Placement = 2, Nothing = 3 };

struct WindowState : std::enable_shared_from_this<WindowState> {
    ~WindowState();

    // events
    void handle_event(const SDL_Event& event);
    void handle_window_event(const SDL_WindowEvent& event);
    void handle_key(const SDL_KeyboardEvent& event);
    void handle_text_input(const char* text);
    void handle_text_editing(const char* text, int start);
    void handle_mouse_motion(const SDL_MouseMotionEvent& event);
    void handle_mouse_button(const SDL_MouseButtonEvent& event);
    void handle_mouse_wheel(const SDL_MouseWheelEvent& event);
    SDL_HitTestResult hit_test(const SDL_Point& point);
    void handle_drop(const SDL_DropEvent& event);
    // Hands the held left button to the window manager to move the window.
    void begin_window_move();
    // Puts the input method's candidate window at the caret (logical bounds).
    void place_ime(rizu::Bounds<rizu::Pixels> caret);

    // helpers
    DispatchEventResult send_input(PlatformInput input);
    bool handled(PlatformInput input) { return !send_input(std::move(input)).propagate; }
    // `present`: the window's pixels were lost (uncovered without a
    // compositor), so the last frame goes to the screen again even when
    // nothing changed. Whether the window presented a frame that may want
    // another after it (not when the framework said nothing is pending).
    bool request_frame(bool force, bool present = false);
    void resize_to_drawable(bool resize_renderer);
    // At a frame tick that drew nothing: warms one program the renderer has
    // not linked yet. Whether it did.
    bool warm_when_idle();
    void send_modifiers_if_changed(std::uint16_t mod);
    // The modifiers held when the mouse event being handled happened.
    Modifiers mouse_modifiers() const;
    void refresh_display();
    // The X resources changed the display scale: the same device pixels now
    // hold another logical size.
    void rescale(float fresh);
    // Reads the desktop's light or dark appearance; a change reaches the framework.
    void refresh_appearance();
    void close_requested();
    void destroy_native();
    void toggle_maximize();
    void apply_fullscreen_toggle();
    // Maps the window as `initial_show` says, once.
    void show_initially();
    rizu::Point<rizu::Pixels> logical(float device_x, float device_y) const
    {
        return {rizu::px(device_x / scale_factor), rizu::px(device_y / scale_factor)};
    }

    std::shared_ptr<PlatformShared> platform;
    rizu::WindowHandle handle;
    SDL_Window* sdl = nullptr;
    std::uint32_t sdl_id = 0;
    std::unique_ptr<GlRenderer> renderer;
    // The renderer's frame count at the last tick, and whether warm-up is over.
    std::uint64_t frames_at_tick = 0;
    // The framework said the last frame request left nothing pending.
    bool nothing_pending = false;
    bool programs_warm = false;

    std::shared_ptr<LinuxDisplay> display;
    float scale_factor = 1.0f;
    rizu::Bounds<rizu::Pixels> logical_bounds;
    // Bounds while neither maximized nor fullscreen: what a restore returns to.
    rizu::Bounds<rizu::Pixels> normal_bounds;
    rizu::Bounds<rizu::Pixels> restore_bounds;
    bool fullscreen = false;
    InitialShow initial_show = InitialShow::Nothing;
    // A visible window is mapped when its first frame is drawn, and then
    // raised when it opened focused or was activated meanwhile.
    bool show_with_first_frame = false;
    bool raise_when_shown = false;
    // The first frame is the window's background until the window is first
    // exposed (a window manager may map it later than asked); afterwards
    // frames alone draw what an exposure uncovers.
    bool pictured_background = false;
    std::optional<rizu::Size<rizu::Pixels>> min_size;
    bool hide_title_bar = false;
    bool is_movable = true;
    bool is_resizable = true;
    bool hovered = false;
    bool destroyed = false;
    rizu::WindowAppearance appearance = rizu::WindowAppearance::Light;
    rizu::WindowBackgroundAppearance background = rizu::WindowBackgroundAppearance::Opaque;

    input::ClickState click_state;
    input::WheelSettings wheel;
    input::CaptionButtons caption_buttons;
    // An unhandled left press in a drag area, device pixels in the client area.
    struct PendingMove {
        int x = 0;
        int y = 0;
    };
    std::optional<PendingMove> pending_move;
    std::optional<Modifiers> last_modifiers;
    // The modifiers as of the last key event handled. SDL's own state is
    // that of the last event fetched from the server, which may lie past a
    // release still queued behind the mouse events being handled.
    std::optional<std::uint16_t> key_event_mod;
    std::optional<bool> last_capslock;
    std::unique_ptr<PlatformInputHandler> input_handler;
    // A key or text came since the last frame drawn: that frame shows the
    // text field's change first.
    bool typed = false;
    // A composition is under way; its start asked the handler for the caret.
    bool composing = false;
    std::optional<rizu::Bounds<rizu::Pixels>> ime_position;
    FileDropCollector file_drop;

    rizu::CallbackSlot<void(RequestFrameOptions)> request_frame_cb;
    rizu::CallbackSlot<void(RequestFrameOptions)>::Fn stashed_request_frame;
    rizu::CallbackSlot<DispatchEventResult(PlatformInput)> input_cb;
    rizu::CallbackSlot<void(bool)> active_status_cb;
    rizu::CallbackSlot<void(bool)> hover_status_cb;
    rizu::CallbackSlot<void(rizu::Size<rizu::Pixels>, float)> resize_cb;
    rizu::CallbackSlot<void()> moved_cb;
    rizu::CallbackSlot<bool()> should_close_cb;
    rizu::CallbackSlot<std::optional<WindowControlArea>()> hit_test_cb;
    rizu::CallbackSlot<void()> close_cb;
    rizu::CallbackSlot<void()> appearance_changed_cb;
};

} // namespace rizu_linux
