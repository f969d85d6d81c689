#pragma once

// What the platform shares with its windows: the dispatcher, the SDL event
// types of its own messages, the scale of the X screens, and the table from
// SDL window id to window state. Main thread only, except the dispatcher.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <SDL.h>

#include <rizu/style.hpp>

#include "rizu-linux/dispatcher/linux_dispatcher.hpp"
#include "rizu-linux/renderer/vsync_provider.hpp"

namespace rizu_linux {

struct WindowState;

// Keys and text: someone typing, who waits for each to show.
inline bool is_typing_event(std::uint32_t type)
{
    return type == SDL_KEYDOWN || type == SDL_TEXTINPUT || type == SDL_TEXTEDITING || type == SDL_TEXTEDITING_EXT;
}

// Whether the main loop may still be woken through SDL: closed before SDL
// shuts down, while other threads may still post tasks.
struct WakeGate {
    std::mutex mutex;
    bool open = true;
};

struct PlatformShared {
    std::shared_ptr<LinuxDispatcher> dispatcher;
    std::shared_ptr<WakeGate> wake_gate = std::make_shared<WakeGate>();
    // SDL user event types: a task turn is due; a window asks the loop to re-read the layout.
    std::uint32_t wake_event = 0;
    // A frame is due for every window; at most one is queued at a time.
    std::uint32_t frame_tick_event = 0;
    std::atomic<bool> frame_tick_posted{false};
    // Recovery events from the pacer: rebuild every renderer; then a forced frame.
    std::uint32_t devices_lost_event = 0;
    std::uint32_t forced_frame_event = 0;
    // Paces frames while the loop runs; a window whose renderer failed asks it
    // to recover.
    std::unique_ptr<VSyncProvider> pacer;

    void invalidate_devices() const
    {
        if (pacer)
            pacer->invalidate_devices();
    }
    float scale_factor = 1.0f;
    // When a window last had input, in steady clock ticks; read by the
    // worker that hands freed heap memory back once input has paused.
    std::shared_ptr<std::atomic<std::int64_t>> last_input_at = std::make_shared<std::atomic<std::int64_t>>(0);
    // When a window last presented a frame, likewise.
    std::shared_ptr<std::atomic<std::int64_t>> last_frame_at = std::make_shared<std::atomic<std::int64_t>>(0);
    // Set while a hand-back is due, from a worker.
    std::shared_ptr<std::atomic<bool>> heap_trim_due = std::make_shared<std::atomic<bool>>(false);
    // Set while work that freed much waits for the hand-back it asked for.
    std::shared_ptr<std::atomic<bool>> heap_trim_asked = std::make_shared<std::atomic<bool>>(false);
    // The root window's property changes are reported once a first window
    // gives us SDL's X connection.
    bool watching_resources = false;
    std::map<std::uint32_t, std::weak_ptr<WindowState>> windows;
    // The application's icon for every window opened from now on: straight
    // BGRA, `icon_width` pixels a row.
    std::vector<std::uint8_t> icon_bgra;
    int icon_width = 0;
    // Where windows keep their linked GL programs; empty keeps none.
    std::filesystem::path program_cache_dir;
    // The platform's cursor, for windows that reset theirs after a frame.
    std::function<void(rizu::CursorStyle)> set_cursor_style;

    std::shared_ptr<WindowState> window(std::uint32_t sdl_id) const
    {
        auto it = windows.find(sdl_id);
        return it == windows.end() ? nullptr : it->second.lock();
    }
    // Runs `fn` on the main thread after the current event.
    void spawn(std::move_only_function<void()> fn) const
    {
        dispatcher->dispatch_on_main_thread(rizu::Runnable::from_fn(std::move(fn)), rizu::Priority::High);
    }
};

} // namespace rizu_linux
