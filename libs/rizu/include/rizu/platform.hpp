#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xstd/error.hpp>

#include <rizu/clipboard.hpp>
#include <rizu/geometry.hpp>
#include <rizu/input.hpp>
#include <rizu/keystroke.hpp>
#include <rizu/platform_dispatcher.hpp>
#include <rizu/runnable.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>
#include <rizu/task.hpp>
#include <rizu/window_handle.hpp>
#include <rizu/window_options.hpp>

namespace rizu {

class Action;
class PlatformCredentials;
class PlatformTextSystem;

// What an open-file dialog may pick.
struct PathPromptOptions {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    // The label of the accepting button.
    std::optional<std::string> prompt;
};

// A dialog's answer: the picked paths, none when cancelled, or the failure.
using PathsPromptResult = xstd::Result<std::optional<std::vector<std::filesystem::path>>>;
using PathPromptResult = xstd::Result<std::optional<std::filesystem::path>>;

// A menu as the platform receives it: owned copies of the application's menus.
struct OwnedMenuItem;
struct OwnedMenu {
    std::string name;
    std::vector<OwnedMenuItem> items;
};
enum class SystemMenuKind : std::uint8_t { Services };
struct OwnedMenuItem {
    enum class Kind : std::uint8_t { Separator, Submenu, Action, SystemMenu };
    Kind kind = Kind::Separator;
    std::string name;
    // Submenu items.
    std::vector<OwnedMenuItem> items;
    std::shared_ptr<const Action> action;
    SystemMenuKind system_kind = SystemMenuKind::Services;
};

enum class WindowAppearance : std::uint8_t { Light, VibrantLight, Dark, VibrantDark };

// The graphics adapter a window renders with, for diagnostics.
struct GpuSpecs {
    bool is_software_emulated = false;
    std::string device_name;
    std::string driver_name;
    std::string driver_info;
};

enum class PromptLevel : std::uint8_t { Info, Warning, Critical };
struct PromptAnswer {
    enum class Kind : std::uint8_t { Ok, Cancel, Other };
    Kind kind = Kind::Other;
    std::string label;
};

// One screen.
class PlatformDisplay {
public:
    virtual ~PlatformDisplay() = default;
    virtual std::uint32_t id() const = 0;
    virtual Bounds<Pixels> bounds() const = 0;
    // Where a new window goes by default: centred, at most 1024 by 768.
    virtual Bounds<Pixels> default_bounds() const;
};

// A tab of a native window tab group: one window.
struct SystemWindowTab {
    SharedString title;
    Instant last_active;
    WindowId id;
    WindowHandle handle;
    bool operator==(const SystemWindowTab&) const = default;
};

// The edge or corner of a window that an interactive resize moves.
enum class ResizeEdge : std::uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };

// One native window. Main thread only.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    virtual WindowBounds window_bounds() const = 0;
    virtual Size<Pixels> content_size() const = 0;
    virtual float scale_factor() const = 0;
    virtual WindowAppearance appearance() const = 0;
    virtual std::shared_ptr<PlatformDisplay> display() const = 0;
    virtual void zoom() = 0;
    virtual void toggle_fullscreen() = 0;
    virtual void activate() {}
    // Starts an interactive resize from an edge; a window manager that
    // resizes from its own frame ignores it.
    virtual void start_window_resize(ResizeEdge edge) { (void)edge; }
    virtual void set_title(std::string_view) {}
    virtual std::optional<GpuSpecs> gpu_specs() const { return std::nullopt; }
    // A native question box answering the index of the chosen answer; none
    // when the platform has none, and the framework then asks in the window.
    virtual std::optional<Task<std::optional<std::size_t>>> prompt(PromptLevel level, std::string_view message,
                                                                    std::optional<std::string_view> detail,
                                                                    const std::vector<PromptAnswer>& answers)
    {
        (void)level;
        (void)message;
        (void)detail;
        (void)answers;
        return std::nullopt;
    }

    // Places the input method's candidate windows at the caret, in logical
    // pixels of the content area.
    virtual void update_ime_position(Bounds<Pixels> caret) { (void)caret; }

    // input state
    virtual Modifiers modifiers() const { return {}; }
    virtual bool capslock() const { return false; }

    // native tabs; platforms without them show no tab bar and group nothing
    virtual bool tab_bar_visible() const { return false; }
    // The tabs grouped with this window, itself included; none outside a group.
    virtual std::optional<std::vector<SystemWindowTab>> tabbed_windows() const
    {
        return std::nullopt;
    }

    // Callbacks. Each setter replaces the callback of its slot (see
    // CallbackSlot); the platform calls them on the main thread from its
    // event handling. A platform that never produces an event may drop the
    // callback.
    // One input event; the answer says whether the framework consumed it
    // (see DispatchEventResult for what the platform must then skip).
    virtual void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) { (void)callback; }
    virtual void on_active_status_change(std::move_only_function<void(bool active)> callback) { (void)callback; }
    virtual void on_hover_status_change(std::move_only_function<void(bool hovered)> callback) { (void)callback; }
    // The new content size in logical pixels and the scale factor.
    virtual void on_resize(std::move_only_function<void(Size<Pixels>, float)> callback) { (void)callback; }
    virtual void on_moved(std::move_only_function<void()> callback) { (void)callback; }
    // Whether the window may close when the user asks; none set closes it.
    virtual void on_should_close(std::move_only_function<bool()> callback) { (void)callback; }
    // Called once, when the native window is gone.
    virtual void on_close(std::move_only_function<void()> callback) { (void)callback; }
    virtual void on_appearance_changed(std::move_only_function<void()> callback) { (void)callback; }
    // The control of a client-drawn title bar under the pointer.
    virtual void on_hit_test_window_control(std::move_only_function<std::optional<WindowControlArea>()> callback)
    {
        (void)callback;
    }
    // native tab commands
    virtual void on_move_tab_to_new_window(std::move_only_function<void()> callback) { (void)callback; }
    virtual void on_merge_all_windows(std::move_only_function<void()> callback) { (void)callback; }
    virtual void on_select_next_tab(std::move_only_function<void()> callback) { (void)callback; }
    virtual void on_select_previous_tab(std::move_only_function<void()> callback) { (void)callback; }
    virtual void on_toggle_tab_bar(std::move_only_function<void()> callback) { (void)callback; }
};

// The current keyboard layout.
class PlatformKeyboardLayout {
public:
    virtual ~PlatformKeyboardLayout() = default;
    virtual std::string id() const = 0;
    virtual std::string name() const = 0;
};

// The operating system as the framework sees it. Main thread only, except the
// dispatcher. Callbacks are called on the main thread.
class Platform {
public:
    virtual ~Platform() = default;

    virtual std::shared_ptr<PlatformDispatcher> dispatcher() = 0;

    // run loop
    // Starts the loop, calls `on_launch` once, and returns when the loop ends.
    virtual void run(std::move_only_function<void()> on_launch) = 0;
    // Asks the loop to end.
    virtual void quit() = 0;

    // windows and displays
    virtual xstd::Result<std::unique_ptr<PlatformWindow>> open_window(WindowHandle handle,
                                                                      const WindowOptions& options) = 0;
    virtual std::vector<std::shared_ptr<PlatformDisplay>> displays() = 0;
    virtual std::shared_ptr<PlatformDisplay> primary_display() = 0;
    // The focused window, when it is one of the application's.
    virtual std::optional<WindowHandle> active_window() = 0;

    virtual std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() = 0;
    // None on platforms without text (the application then has no text system).
    virtual std::shared_ptr<PlatformTextSystem> text_system() { return nullptr; }
    virtual void set_menus(std::vector<OwnedMenu> menus) { (void)menus; }

    // system services; platforms without them answer none or do nothing
    virtual std::optional<ClipboardItem> read_from_clipboard() { return std::nullopt; }
    virtual void write_to_clipboard(ClipboardItem item) { (void)item; }
    // The credential store; none where the platform has none.
    virtual std::shared_ptr<PlatformCredentials> credentials() { return nullptr; }
    virtual void set_cursor_style(CursorStyle style) { (void)style; }
    virtual WindowAppearance window_appearance() { return WindowAppearance::Light; }
    virtual bool should_auto_hide_scrollbars() { return false; }
    // Opening things with the desktop's programs, off the main thread.
    virtual void open_url(std::string_view url) { (void)url; }
    virtual void open_with_system(const std::filesystem::path& path) { (void)path; }
    virtual void reveal_path(const std::filesystem::path& path) { (void)path; }
    virtual Task<PathsPromptResult> prompt_for_paths(PathPromptOptions options)
    {
        (void)options;
        return Task<PathsPromptResult>::ready(PathsPromptResult(std::nullopt));
    }
    virtual Task<PathPromptResult> prompt_for_new_path(std::filesystem::path directory,
                                                       std::optional<std::string> suggested_name)
    {
        (void)directory;
        (void)suggested_name;
        return Task<PathPromptResult>::ready(PathPromptResult(std::nullopt));
    }
    // Starts the program again once this process has ended, and quits.
    virtual xstd::Result<void> restart(std::optional<std::filesystem::path> executable)
    {
        (void)executable;
        return xstd::err("restart is not supported on this platform");
    }
    virtual xstd::Result<std::filesystem::path> app_path() { return xstd::err("no executable path"); }
    // Work that has just freed much memory (a large highlight, a parse) asks
    // for the heap to go back to the system; the platform does so at its
    // next quiet moment, as it does when its windows go idle.
    virtual void heap_may_shrink() {}

    // callbacks
    virtual void on_app_menu_action(std::move_only_function<void(const Action&)> callback) = 0;
    virtual void on_will_open_app_menu(std::move_only_function<void()> callback) = 0;
    virtual void on_validate_app_menu_command(
        std::move_only_function<bool(const Action&)> callback) = 0;
    virtual void on_keyboard_layout_change(std::move_only_function<void()> callback) = 0;
    virtual void on_quit(std::move_only_function<void()> callback) = 0;
    // Re-activation of a running application (some platforms never call it).
    virtual void on_reopen(std::move_only_function<void()> callback) = 0;
};

} // namespace rizu
