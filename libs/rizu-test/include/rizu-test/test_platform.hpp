#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/action.hpp>
#include <rizu/callback_slot.hpp>
#include <rizu/input.hpp>
#include <rizu/platform.hpp>
#include <rizu/scene.hpp>
#include <rizu/sprite_atlas.hpp>
#include <rizu/window_surface.hpp>
#include <rizu-test/memory_credentials.hpp>
#include <rizu-test/test_dispatcher.hpp>

namespace rizu_test {

class TestPlatform;

class TestDisplay final : public rizu::PlatformDisplay {
public:
    TestDisplay(std::uint32_t id, rizu::Bounds<rizu::Pixels> bounds) : m_id(id), m_bounds(bounds) {}
    std::uint32_t id() const override { return m_id; }
    rizu::Bounds<rizu::Pixels> bounds() const override { return m_bounds; }

private:
    std::uint32_t m_id;
    rizu::Bounds<rizu::Pixels> m_bounds;
};

// A window that records what it is given, draws by recording the scenes it
// is handed, and fires its callbacks when a test simulates platform events.
class TestWindow final : public rizu::PlatformWindow, public rizu::WindowSurface {
public:
    TestWindow(TestPlatform& platform, rizu::WindowHandle handle, rizu::WindowOptions options,
               std::shared_ptr<rizu::PlatformDisplay> display);
    ~TestWindow() override;

    // rizu::PlatformWindow
    rizu::WindowBounds window_bounds() const override { return bounds; }
    rizu::Size<rizu::Pixels> content_size() const override { return bounds.bounds.size; }
    float scale_factor() const override { return scale; }
    rizu::WindowAppearance appearance() const override { return current_appearance; }
    std::shared_ptr<rizu::PlatformDisplay> display() const override { return m_display; }
    void zoom() override { ++zoom_calls; }
    void toggle_fullscreen() override { ++fullscreen_toggles; }
    void activate() override { ++activations; }
    void set_title(std::string_view t) override { title = std::string(t); }
    void update_ime_position(rizu::Bounds<rizu::Pixels> caret) override { ime_positions.push_back(caret); }
    rizu::Modifiers modifiers() const override { return current_modifiers; }
    bool capslock() const override { return current_capslock; }
    bool tab_bar_visible() const override { return tab_bar_shown; }
    std::optional<std::vector<rizu::SystemWindowTab>> tabbed_windows() const override { return tabs; }

    void on_input(std::move_only_function<rizu::DispatchEventResult(rizu::PlatformInput)> callback) override
    {
        m_input.set(std::move(callback));
    }
    void on_active_status_change(std::move_only_function<void(bool)> callback) override
    {
        m_active_status.set(std::move(callback));
    }
    void on_hover_status_change(std::move_only_function<void(bool)> callback) override
    {
        m_hover_status.set(std::move(callback));
    }
    void on_resize(std::move_only_function<void(rizu::Size<rizu::Pixels>, float)> callback) override
    {
        m_resize.set(std::move(callback));
    }
    void on_moved(std::move_only_function<void()> callback) override { m_moved.set(std::move(callback)); }
    void on_should_close(std::move_only_function<bool()> callback) override { m_should_close.set(std::move(callback)); }
    void on_close(std::move_only_function<void()> callback) override { m_close.set(std::move(callback)); }
    void on_appearance_changed(std::move_only_function<void()> callback) override
    {
        m_appearance_changed.set(std::move(callback));
    }
    void on_hit_test_window_control(
        std::move_only_function<std::optional<rizu::WindowControlArea>()> callback) override
    {
        m_hit_test.set(std::move(callback));
    }
    void on_move_tab_to_new_window(std::move_only_function<void()> callback) override
    {
        m_move_tab.set(std::move(callback));
    }
    void on_merge_all_windows(std::move_only_function<void()> callback) override { m_merge_all.set(std::move(callback)); }
    void on_select_next_tab(std::move_only_function<void()> callback) override { m_next_tab.set(std::move(callback)); }
    void on_select_previous_tab(std::move_only_function<void()> callback) override
    {
        m_previous_tab.set(std::move(callback));
    }
    void on_toggle_tab_bar(std::move_only_function<void()> callback) override { m_toggle_tab_bar.set(std::move(callback)); }

    // rizu::WindowSurface
    void on_request_frame(std::move_only_function<void(rizu::RequestFrameOptions)> callback) override
    {
        m_request_frame.set(std::move(callback));
    }
    void draw(const rizu::Scene& scene) override;
    void completed_frame() override { ++completed_frames; }
    void set_cursor_style(rizu::CursorStyle style) override { cursor = style; }
    // The focused text input's handler, lent to the platform between frames.
    std::unique_ptr<rizu::PlatformInputHandler> take_input_handler() override { return std::move(input_handler); }
    void set_input_handler(std::unique_ptr<rizu::PlatformInputHandler> handler) override
    {
        input_handler = std::move(handler);
    }
    // An in-memory atlas: each key is built once; its pixels are kept.
    std::optional<rizu::SpriteAtlas> sprite_atlas() override;
    bool builds_at_frame_requests() const override { return paced; }

    // simulated platform events; each answers whether a callback was there
    // (the input and hit test answer its result, none without one)
    std::optional<rizu::DispatchEventResult> simulate_input(rizu::PlatformInput input);
    bool simulate_request_frame(rizu::RequestFrameOptions options = {});
    // Text typed or composed through the input method, as the Linux window
    // delivers it: committed text replaces the marked text or selection;
    // a composition update marks `text` with the caret `caret_chars`
    // characters into it; an empty composition removes the marked text.
    // Each answers whether a text input was focused to take it.
    bool simulate_text_input(std::string_view text);
    bool simulate_composition(std::string_view text, std::size_t caret_chars);
    bool simulate_active_status_change(bool active);
    bool simulate_hover_status_change(bool hovered);
    // Takes the new size and scale, then reports the resize.
    bool simulate_resize(rizu::Size<rizu::Pixels> size, float new_scale);
    bool simulate_move(rizu::Point<rizu::Pixels> origin);
    bool simulate_appearance_change(rizu::WindowAppearance appearance);
    // What a close button does: asks the should-close callback (none lets it
    // close), then closes the native window: the close callback runs once.
    bool simulate_close_request();
    std::optional<std::optional<rizu::WindowControlArea>> simulate_hit_test_window_control();
    bool simulate_move_tab_to_new_window() { return m_move_tab.call(); }
    bool simulate_merge_all_windows() { return m_merge_all.call(); }
    bool simulate_select_next_tab() { return m_next_tab.call(); }
    bool simulate_select_previous_tab() { return m_previous_tab.call(); }
    bool simulate_toggle_tab_bar() { return m_toggle_tab_bar.call(); }
    // The registered callbacks themselves, to call after the window is gone.
    auto take_input_callback() { return m_input.take(); }
    auto take_hit_test_callback() { return m_hit_test.take(); }

    rizu::WindowHandle handle;
    rizu::WindowOptions options;
    rizu::WindowBounds bounds;
    float scale = 1.0f;
    rizu::WindowAppearance current_appearance = rizu::WindowAppearance::Light;
    rizu::Modifiers current_modifiers;
    bool current_capslock = false;
    int zoom_calls = 0;
    int fullscreen_toggles = 0;
    int activations = 0;
    std::string title;
    bool tab_bar_shown = false;
    std::optional<std::vector<rizu::SystemWindowTab>> tabs;
    bool closed = false;

    // drawing
    // As a window whose platform paces frames: changes made outside input
    // wait for a simulated frame request to be built.
    bool paced = false;
    // The quads of every scene presented, in order.
    std::vector<std::vector<rizu::Quad>> presented;
    int completed_frames = 0;
    std::optional<rizu::CursorStyle> cursor;
    // Every sprite tile the atlas built, in build order; a tile's id is its
    // position plus one.
    struct SpriteTile {
        rizu::SpriteAtlasKey key;
        rizu::AtlasTile tile;
        rizu::SpritePixels pixels;
    };
    std::vector<SpriteTile> sprite_tiles;
    std::unique_ptr<rizu::PlatformInputHandler> input_handler;
    // Every placement of the input method's windows, in order.
    std::vector<rizu::Bounds<rizu::Pixels>> ime_positions;

private:
    TestPlatform& m_platform;
    std::shared_ptr<rizu::PlatformDisplay> m_display;
    rizu::CallbackSlot<void(rizu::RequestFrameOptions)> m_request_frame;
    rizu::CallbackSlot<rizu::DispatchEventResult(rizu::PlatformInput)> m_input;
    rizu::CallbackSlot<void(bool)> m_active_status;
    rizu::CallbackSlot<void(bool)> m_hover_status;
    rizu::CallbackSlot<void(rizu::Size<rizu::Pixels>, float)> m_resize;
    rizu::CallbackSlot<void()> m_moved;
    rizu::CallbackSlot<bool()> m_should_close;
    rizu::CallbackSlot<void()> m_close;
    rizu::CallbackSlot<void()> m_appearance_changed;
    rizu::CallbackSlot<std::optional<rizu::WindowControlArea>()> m_hit_test;
    rizu::CallbackSlot<void()> m_move_tab;
    rizu::CallbackSlot<void()> m_merge_all;
    rizu::CallbackSlot<void()> m_next_tab;
    rizu::CallbackSlot<void()> m_previous_tab;
    rizu::CallbackSlot<void()> m_toggle_tab_bar;
};

class TestKeyboardLayout final : public rizu::PlatformKeyboardLayout {
public:
    TestKeyboardLayout(std::string id, std::string name) : m_id(std::move(id)), m_name(std::move(name)) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }

private:
    std::string m_id;
    std::string m_name;
};

// A headless platform for tests: a deterministic dispatcher with a simulated
// clock, displays and an active window the test sets, windows that record what
// they are given, and simulate_* calls that fire the platform's callbacks.
class TestPlatform final : public rizu::Platform {
public:
    TestPlatform();
    ~TestPlatform() override;

    // rizu::Platform
    std::shared_ptr<rizu::PlatformDispatcher> dispatcher() override { return m_dispatcher; }
    // Calls the launch callback, then runs until parked.
    void run(std::move_only_function<void()> on_launch) override;
    void quit() override { ++quit_requests; }
    xstd::Result<std::unique_ptr<rizu::PlatformWindow>> open_window(
        rizu::WindowHandle handle, const rizu::WindowOptions& options) override;
    std::vector<std::shared_ptr<rizu::PlatformDisplay>> displays() override { return m_displays; }
    std::shared_ptr<rizu::PlatformDisplay> primary_display() override;
    std::optional<rizu::WindowHandle> active_window() override { return active; }
    std::unique_ptr<rizu::PlatformKeyboardLayout> keyboard_layout() override;
    std::shared_ptr<rizu::PlatformTextSystem> text_system() override { return text; }
    void set_menus(std::vector<rizu::OwnedMenu> given) override { menus = std::move(given); }
    // The clipboard is the last item written, read back as it was.
    std::optional<rizu::ClipboardItem> read_from_clipboard() override { return clipboard; }
    void write_to_clipboard(rizu::ClipboardItem item) override { clipboard = std::move(item); }
    std::shared_ptr<rizu::PlatformCredentials> credentials() override { return memory_credentials; }
    void set_cursor_style(rizu::CursorStyle style) override { cursor = style; }
    void open_url(std::string_view url) override { opened_urls.emplace_back(url); }
    void on_app_menu_action(std::move_only_function<void(const rizu::Action&)> callback) override;
    void on_will_open_app_menu(std::move_only_function<void()> callback) override;
    void on_validate_app_menu_command(
        std::move_only_function<bool(const rizu::Action&)> callback) override;
    void on_keyboard_layout_change(std::move_only_function<void()> callback) override;
    void on_quit(std::move_only_function<void()> callback) override;
    void on_reopen(std::move_only_function<void()> callback) override;

    // test controls
    // The app's text system when set before App::create; none by default.
    std::shared_ptr<rizu::PlatformTextSystem> text;
    const std::shared_ptr<TestDispatcher>& test_dispatcher() const { return m_dispatcher; }
    void set_displays(std::vector<std::shared_ptr<rizu::PlatformDisplay>> displays)
    {
        m_displays = std::move(displays);
    }
    // The next open_window fails with this message.
    void fail_next_open(std::string message) { m_next_open_error = std::move(message); }
    // Called with every new window before the framework sees it.
    std::function<void(TestWindow&)> on_next_window;
    void set_keyboard_layout(std::string id, std::string name);

    void simulate_menu_action(const rizu::Action& action);
    bool simulate_validate_menu_command(const rizu::Action& action);
    void simulate_will_open_app_menu();
    void simulate_keyboard_layout_change(std::string id, std::string name);
    void simulate_quit();
    void simulate_reopen();

    // The live windows, in the order they were opened.
    const std::vector<TestWindow*>& open_windows() const { return m_windows; }
    TestWindow* window(rizu::WindowHandle handle) const;

    std::optional<rizu::WindowHandle> active;
    int quit_requests = 0;
    std::vector<rizu::OwnedMenu> menus;
    int launches = 0;
    std::optional<rizu::ClipboardItem> clipboard;
    std::shared_ptr<MemoryCredentials> memory_credentials = std::make_shared<MemoryCredentials>();
    std::optional<rizu::CursorStyle> cursor;
    std::vector<std::string> opened_urls;

private:
    friend class TestWindow;

    std::shared_ptr<TestDispatcher> m_dispatcher = std::make_shared<TestDispatcher>();
    std::vector<std::shared_ptr<rizu::PlatformDisplay>> m_displays;
    std::vector<TestWindow*> m_windows;
    std::optional<std::string> m_next_open_error;
    std::string m_layout_id = "us";
    std::string m_layout_name = "English (US)";
    std::move_only_function<void(const rizu::Action&)> m_menu_action;
    std::move_only_function<void()> m_will_open_menu;
    std::move_only_function<bool(const rizu::Action&)> m_validate_menu;
    std::move_only_function<void()> m_layout_change;
    std::move_only_function<void()> m_quit;
    std::move_only_function<void()> m_reopen;
};

} // namespace rizu_test
