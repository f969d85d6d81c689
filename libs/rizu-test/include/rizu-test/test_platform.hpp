#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/action.hpp>
#include <rizu/platform.hpp>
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

// A window that only records what it is given.
class TestWindow final : public rizu::PlatformWindow {
public:
    TestWindow(TestPlatform& platform, rizu::WindowHandle handle, rizu::WindowOptions options,
               std::shared_ptr<rizu::PlatformDisplay> display);
    ~TestWindow() override;

    rizu::WindowBounds window_bounds() const override { return bounds; }
    rizu::Size<rizu::Pixels> content_size() const override { return bounds.bounds.size; }
    float scale_factor() const override { return scale; }
    rizu::WindowAppearance appearance() const override { return current_appearance; }
    std::shared_ptr<rizu::PlatformDisplay> display() const override { return m_display; }
    void zoom() override { ++zoom_calls; }
    void toggle_fullscreen() override { ++fullscreen_toggles; }
    void set_title(std::string_view t) override { title = std::string(t); }
    std::optional<std::vector<rizu::SystemWindowTab>> tabbed_windows() const override { return tabs; }

    rizu::WindowHandle handle;
    rizu::WindowOptions options;
    rizu::WindowBounds bounds;
    float scale = 1.0f;
    rizu::WindowAppearance current_appearance = rizu::WindowAppearance::Light;
    int zoom_calls = 0;
    int fullscreen_toggles = 0;
    std::string title;
    std::optional<std::vector<rizu::SystemWindowTab>> tabs;

private:
    TestPlatform& m_platform;
    std::shared_ptr<rizu::PlatformDisplay> m_display;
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
    const std::shared_ptr<TestDispatcher>& test_dispatcher() const { return m_dispatcher; }
    void set_displays(std::vector<std::shared_ptr<rizu::PlatformDisplay>> displays)
    {
        m_displays = std::move(displays);
    }
    // The next open_window fails with this message.
    void fail_next_open(std::string message) { m_next_open_error = std::move(message); }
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
