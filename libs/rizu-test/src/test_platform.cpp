/*
 * Stands in for the operating system's windows and events, so tests can drive an app without a
 * screen. The app registers callbacks as it would on a real platform, and the simulate functions
 * call them directly, updating the stored state first where an event changes it. Each TestWindow
 * lists itself with its TestPlatform for as long as it lives, so the platform has to outlive its
 * windows. Drawing records the quads of each scene for tests to look at.
 */
#include <rizu-test/test_platform.hpp>

#include <algorithm>

namespace rizu_test {

TestWindow::TestWindow(TestPlatform& platform, rizu::WindowHandle handle, rizu::WindowOptions options,
                       std::shared_ptr<rizu::PlatformDisplay> display)
    : handle(handle), options(std::move(options)), m_platform(platform), m_display(std::move(display))
{
    // The parameter of the same name has been moved from, so the member is read through this.
    bounds = this->options.window_bounds.value_or(rizu::WindowBounds{});
    if (this->options.titlebar && this->options.titlebar->title)
        title = *this->options.titlebar->title;
    m_platform.m_windows.push_back(this);
}

TestWindow::~TestWindow()
{
    std::erase(m_platform.m_windows, this);
}

void TestWindow::draw(const rizu::Scene& scene)
{
    presented.push_back(scene.quads());
}

std::optional<rizu::SpriteAtlas> TestWindow::sprite_atlas()
{
    // The returned function holds this window by pointer and must not be used after the window is
    // gone.
    return [this](const rizu::SpriteAtlasKey& key,
                  const rizu::SpriteBuild& build) -> xstd::Result<std::optional<rizu::AtlasTile>> {
        // A test draws a handful of sprites: a scan is enough.
        for (const SpriteTile& stored : sprite_tiles) {
            if (stored.key == key)
                return stored.tile;
        }
        xstd::Result<std::optional<rizu::SpritePixels>> pixels = build();
        // Neither an error nor an empty result is stored, so the next request for that key builds
        // again.
        if (!pixels)
            return std::unexpected(std::move(pixels.error()));
        if (!*pixels)
            return std::nullopt;
        rizu::AtlasTile tile;
        // Icons (one channel) and image frames (four) live in separate textures.
        tile.texture_id.kind = std::holds_alternative<rizu::SvgAtlasKey>(key) ? 0 : 1;
        // Tile ids start at 1 and follow the order of storing.
        tile.tile_id = static_cast<std::uint32_t>(sprite_tiles.size() + 1);
        tile.bounds = {{}, (*pixels)->size};
        sprite_tiles.push_back({key, tile, std::move(**pixels)});
        return tile;
    };
}

std::optional<rizu::DispatchEventResult> TestWindow::simulate_input(rizu::PlatformInput input)
{
    return m_input.call(std::move(input));
}

bool TestWindow::simulate_request_frame(rizu::RequestFrameOptions options)
{
    return m_request_frame.call(options);
}

bool TestWindow::simulate_active_status_change(bool active)
{
    return m_active_status.call(active);
}

bool TestWindow::simulate_hover_status_change(bool hovered)
{
    return m_hover_status.call(hovered);
}

bool TestWindow::simulate_resize(rizu::Size<rizu::Pixels> size, float new_scale)
{
    // Size and scale are stored before the callback, so a handler that asks the window sees the
    // new values.
    bounds.bounds.size = size;
    scale = new_scale;
    return m_resize.call(size, new_scale);
}

bool TestWindow::simulate_move(rizu::Point<rizu::Pixels> origin)
{
    bounds.bounds.origin = origin;
    return m_moved.call();
}

bool TestWindow::simulate_appearance_change(rizu::WindowAppearance appearance)
{
    current_appearance = appearance;
    return m_appearance_changed.call();
}

// Asks the should-close callback first; with none registered, closing is allowed. Returns true
// only if a close callback ran, and a window already closed answers false.
bool TestWindow::simulate_close_request()
{
    if (closed || !m_should_close.call().value_or(true))
        return false;
    closed = true;
    // Taken into a local and called with no member used afterwards, so the callback may destroy
    // this window.
    if (auto close = m_close.take()) {
        close();
        return true;
    }
    return false;
}

std::optional<std::optional<rizu::WindowControlArea>> TestWindow::simulate_hit_test_window_control()
{
    return m_hit_test.call();
}

TestPlatform::TestPlatform() = default;
TestPlatform::~TestPlatform()
{
    // Tasks still queued or waiting for a timer would keep the dispatcher,
    // and what they hold, alive past the test; so would a task a worker
    // wakes after it.
    m_dispatcher->shut_down();
}

void TestPlatform::run(std::move_only_function<void()> on_launch)
{
    ++launches;
    // Launching comes first, so that the tasks it queues are there for the dispatcher to run
    // before this returns.
    on_launch();
    m_dispatcher->run_until_parked();
}

xstd::Result<std::unique_ptr<rizu::PlatformWindow>> TestPlatform::open_window(
    rizu::WindowHandle handle, const rizu::WindowOptions& options)
{
    // The exchange clears the error, so it fails one opening and the next goes through.
    if (m_next_open_error)
        return xstd::err(*std::exchange(m_next_open_error, std::nullopt));
    std::shared_ptr<rizu::PlatformDisplay> display;
    for (auto& candidate : m_displays) {
        if (options.display_id && candidate->id() == *options.display_id)
            display = candidate;
    }
    // An unknown or absent display id falls back to the first display, which is null if the
    // platform has none.
    if (!display)
        display = primary_display();
    auto window = std::make_unique<TestWindow>(*this, handle, options, std::move(display));
    // Lets a test prepare the window before the app gets hold of it.
    if (on_next_window)
        on_next_window(*window);
    return window;
}

std::shared_ptr<rizu::PlatformDisplay> TestPlatform::primary_display()
{
    return m_displays.empty() ? nullptr : m_displays.front();
}

std::unique_ptr<rizu::PlatformKeyboardLayout> TestPlatform::keyboard_layout()
{
    return std::make_unique<TestKeyboardLayout>(m_layout_id, m_layout_name);
}

void TestPlatform::set_keyboard_layout(std::string id, std::string name)
{
    m_layout_id = std::move(id);
    m_layout_name = std::move(name);
}

// Here and in the setters below, a new callback replaces the one before.
void TestPlatform::on_app_menu_action(std::move_only_function<void(const rizu::Action&)> callback)
{
    m_menu_action = std::move(callback);
}
void TestPlatform::on_will_open_app_menu(std::move_only_function<void()> callback)
{
    m_will_open_menu = std::move(callback);
}
void TestPlatform::on_validate_app_menu_command(
    std::move_only_function<bool(const rizu::Action&)> callback)
{
    m_validate_menu = std::move(callback);
}
void TestPlatform::on_keyboard_layout_change(std::move_only_function<void()> callback)
{
    m_layout_change = std::move(callback);
}
void TestPlatform::on_quit(std::move_only_function<void()> callback)
{
    m_quit = std::move(callback);
}
void TestPlatform::on_reopen(std::move_only_function<void()> callback)
{
    m_reopen = std::move(callback);
}

void TestPlatform::simulate_menu_action(const rizu::Action& action)
{
    if (m_menu_action)
        m_menu_action(action);
}

// Without a callback the command counts as not valid.
bool TestPlatform::simulate_validate_menu_command(const rizu::Action& action)
{
    return m_validate_menu && m_validate_menu(action);
}

void TestPlatform::simulate_will_open_app_menu()
{
    if (m_will_open_menu)
        m_will_open_menu();
}

void TestPlatform::simulate_keyboard_layout_change(std::string id, std::string name)
{
    // Stored before the callback, which may ask keyboard_layout() and must get the new one.
    set_keyboard_layout(std::move(id), std::move(name));
    if (m_layout_change)
        m_layout_change();
}

void TestPlatform::simulate_quit()
{
    if (m_quit)
        m_quit();
}

void TestPlatform::simulate_reopen()
{
    if (m_reopen)
        m_reopen();
}

// The pointer is borrowed and lasts only as long as the window; null means no live window has this
// handle.
TestWindow* TestPlatform::window(rizu::WindowHandle handle) const
{
    for (auto* window : m_windows) {
        if (window->handle == handle)
            return window;
    }
    return nullptr;
}

} // namespace rizu_test

namespace rizu_test {

bool TestWindow::simulate_text_input(std::string_view text)
{
    // The handler is moved out for the call, as the text change may make the app install a new
    // one. The old one goes back only if the place is still empty, so a newer handler is not
    // overwritten.
    auto handler = std::move(input_handler);
    if (!handler)
        return false;
    handler->replace_text_in_range(std::nullopt, text);
    if (!input_handler)
        input_handler = std::move(handler);
    return true;
}

// Plays one step of an input method: the text is marked as provisional with the caret after
// caret_chars characters. Empty text marks nothing and replaces with an empty string instead.
bool TestWindow::simulate_composition(std::string_view text, std::size_t caret_chars)
{
    auto handler = std::move(input_handler);
    if (!handler)
        return false;
    if (text.empty()) {
        handler->replace_text_in_range(std::nullopt, "");
    } else {
        // Characters to UTF-16 units, as the platform counts the caret.
        std::size_t units = 0;
        std::size_t chars = 0;
        // For "a", an emoji and "b" with the caret at 2, units come to 1 + 2 = 3, since a
        // four-byte character takes two UTF-16 units. A caret past the end stops at the end of the
        // text.
        for (std::size_t i = 0; i < text.size() && chars < caret_chars; ++chars) {
            const auto lead = static_cast<unsigned char>(text[i]);
            // The lead byte alone gives the length, so the text must be valid UTF-8.
            const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            units += len == 4 ? 2 : 1;
            i += len;
        }
        // Both ends of the range are equal: a caret with nothing selected.
        handler->replace_and_mark_text_in_range(std::nullopt, text, rizu::Utf16Range{units, units});
    }
    if (!input_handler)
        input_handler = std::move(handler);
    return true;
}

} // namespace rizu_test
