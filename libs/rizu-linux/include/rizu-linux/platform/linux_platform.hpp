#pragma once

// The Linux platform on SDL2: created once on the main thread, it owns the
// dispatcher and the windows' shared state, and its `run` is the process's
// event loop. Main-thread tasks run in turns of at most 10 ms, woken by an
// SDL user event; between two turns every input event that arrived meanwhile
// is handled first, and input handled gets its frame before the next turn. While the loop runs, a pacing thread asks every window for
// a frame once per display refresh. Callbacks run on the main thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/action.hpp>
#include <rizu/platform.hpp>

#include "rizu-linux/dispatcher/linux_dispatcher.hpp"
#include "rizu-linux/display/linux_display.hpp"
#include "rizu-linux/input/keyboard_mapper.hpp"
#include <rizu/callback_slot.hpp>

union SDL_Event;

namespace rizu_linux {

struct PlatformShared;
struct PlatformServices;
class LinuxWindow;
// A recent entry of a jump list: the paths opened together.
using RecentEntry = std::vector<std::filesystem::path>;

class LinuxKeyboardLayout final : public rizu::PlatformKeyboardLayout {
public:
    LinuxKeyboardLayout(std::string id, std::string name) : m_id(std::move(id)), m_name(std::move(name)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }

private:
    std::string m_id;
    std::string m_name;
};

class LinuxPlatform final : public rizu::Platform {
public:
    // Initialises SDL's video and events on the calling (main) thread.
    static xstd::Result<std::unique_ptr<LinuxPlatform>> create();
    ~LinuxPlatform() override;

    std::shared_ptr<rizu::PlatformDispatcher> dispatcher() override;
    void run(std::move_only_function<void()> on_launch) override;
    void quit() override;

    xstd::Result<std::unique_ptr<rizu::PlatformWindow>> open_window(rizu::WindowHandle handle,
                                                                    const rizu::WindowOptions& options) override;
    // The same window with its Linux operations.
    xstd::Result<std::unique_ptr<LinuxWindow>> open_linux_window(rizu::WindowHandle handle,
                                                                 const rizu::WindowOptions& options);
    // The icon of the windows opened from now on (window managers show it in
    // task lists): straight BGRA rows of `width` pixels. An empty or
    // malformed image leaves the windows without one.
    void set_window_icon(std::vector<std::uint8_t> bgra, int width);
    // Where the windows opened from now on keep the GL programs they link,
    // so that later starts load them instead of compiling; empty keeps none.
    void set_program_cache_dir(std::filesystem::path dir);

    std::vector<std::shared_ptr<rizu::PlatformDisplay>> displays() override;
    std::shared_ptr<rizu::PlatformDisplay> primary_display() override;
    std::optional<rizu::WindowHandle> active_window() override;
    std::unique_ptr<rizu::PlatformKeyboardLayout> keyboard_layout() override;
    // FreeType, HarfBuzz and fontconfig, made once; none when FreeType fails.
    std::shared_ptr<rizu::PlatformTextSystem> text_system() override;
    // Built anew for the layout active now.
    std::shared_ptr<LinuxKeyboardMapper> keyboard_mapper();

    void on_app_menu_action(std::move_only_function<void(const rizu::Action&)> callback) override;
    void on_will_open_app_menu(std::move_only_function<void()> callback) override;
    void on_validate_app_menu_command(std::move_only_function<bool(const rizu::Action&)> callback) override;
    void on_keyboard_layout_change(std::move_only_function<void()> callback) override;
    void on_quit(std::move_only_function<void()> callback) override;
    void on_reopen(std::move_only_function<void()> callback) override;

    // system services
    std::optional<rizu::ClipboardItem> read_from_clipboard() override;
    void write_to_clipboard(rizu::ClipboardItem item) override;
    std::shared_ptr<rizu::PlatformCredentials> credentials() override;
    void set_cursor_style(rizu::CursorStyle style) override;
    rizu::WindowAppearance window_appearance() override;
    void open_url(std::string_view url) override;
    void open_with_system(const std::filesystem::path& path) override;
    void reveal_path(const std::filesystem::path& path) override;
    rizu::Task<rizu::PathsPromptResult> prompt_for_paths(rizu::PathPromptOptions options) override;
    rizu::Task<rizu::PathPromptResult> prompt_for_new_path(std::filesystem::path directory,
                                                           std::optional<std::string> suggested_name) override;
    xstd::Result<void> restart(std::optional<std::filesystem::path> executable) override;
    xstd::Result<std::filesystem::path> app_path() override;
    void heap_may_shrink() override;
    // Linux desktops have no jump list: both log once and show nothing.
    void set_dock_menu(std::vector<rizu::OwnedMenuItem> items);
    rizu::Task<std::vector<RecentEntry>> update_jump_list(std::vector<rizu::OwnedMenuItem> items,
                                                          std::vector<RecentEntry> entries);

    // Fixed answers of features Linux does not have.
    int frame_pressure_level() const { return 0; }
    float scale_factor() const;

    // frames
    // Asks every window for a frame (main thread). Whether any window drew
    // or presented and may want another: while none does, the pacer sleeps.
    bool request_frames(bool force);
    // Any thread (the frame pacer): queues one frame request for every window,
    // coalesced with one that is still waiting.
    void post_frame_tick();
    // After a frame tick with nothing queued: one window whose last tick drew
    // nothing warms one program it has not used yet. Whether one did.
    bool warm_idle_window();

    // The loop's parts, for tests that drive it step by step.
    void handle_event(const SDL_Event& event);
    // Waits up to `timeout_ms` for events and handles all that are queued.
    void pump_events(int timeout_ms);

private:
    explicit LinuxPlatform(std::shared_ptr<PlatformShared> shared);
    void run_task_turn();
    // After input, once the queued input is handled: a frame at once rather
    // than at the pacer's next tick, unless one was drawn within a refresh.
    void draw_after_input();
    // Handles the queued events that come from SDL and the display (input,
    // window events), in their order, ahead of the loop's own.
    void handle_queued_display_events();
    // Runs the task turn put off for an input's frame, after queued input.
    void resume_waiting_tasks();
    void reread_scale();
    PlatformServices& services();
    void start_pacer();
    void show_unshown_frames();

    std::shared_ptr<PlatformShared> m_shared;
    std::unique_ptr<PlatformServices> m_services;
    std::shared_ptr<rizu::PlatformTextSystem> m_text_system;
    bool m_text_system_tried = false;
    bool m_running = false;
    // Input was handled and its frame is not drawn yet.
    bool m_frame_after_input = false;
    // That input typed: its frame is drawn at once, even within a refresh of
    // the last one.
    bool m_typed_after_frame = false;
    // A task turn waits for that frame.
    bool m_tasks_waiting = false;
    // The last wake-up's turn was put off: the next one runs.
    bool m_turn_put_off = false;
    rizu::CallbackSlot<void(const rizu::Action&)> m_app_menu_action;
    rizu::CallbackSlot<void()> m_will_open_app_menu;
    rizu::CallbackSlot<bool(const rizu::Action&)> m_validate_app_menu_command;
    rizu::CallbackSlot<void()> m_keyboard_layout_change;
    rizu::CallbackSlot<void()> m_quit;
    rizu::CallbackSlot<void()> m_reopen;
};

// The X server's keyboard layout from the root window's XKB rule names
// ("us", "de" ...); "unknown" when it cannot be read.
LinuxKeyboardLayout read_keyboard_layout();

} // namespace rizu_linux
