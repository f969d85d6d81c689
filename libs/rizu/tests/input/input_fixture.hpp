#pragma once

// A window on the headless TestPlatform whose frames are built by a test
// closure straight through the Window (dispatch nodes, hitboxes, listeners),
// and whose surface lends a recording text-input handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/window.hpp>

#include "test_geometry.hpp"

namespace rizu_test {

using namespace rizu;

// Records what the window's key dispatch asks of the focused text input.
class RecordingInputHandler final : public PlatformInputHandler {
public:
    RecordingInputHandler(std::shared_ptr<std::string> typed, bool accepts)
        : m_typed(std::move(typed)), m_accepts(accepts)
    {
    }
    bool accepts_text_input(Window&, App&) override { return m_accepts; }
    void insert_text(std::string_view text, Window&, App&) override { m_typed->append(text); }

private:
    std::shared_ptr<std::string> m_typed;
    bool m_accepts;
};

class InputSurface final : public WindowSurface {
public:
    void on_request_frame(std::move_only_function<void(RequestFrameOptions)>) override {}
    void draw(const Scene&) override {}
    std::unique_ptr<PlatformInputHandler> take_input_handler() override { return std::move(handler); }
    void set_input_handler(std::unique_ptr<PlatformInputHandler> h) override { handler = std::move(h); }
    void set_cursor_style(CursorStyle style) override { cursor_resets.push_back(style); }

    std::unique_ptr<PlatformInputHandler> handler;
    std::vector<CursorStyle> cursor_resets;
};

struct InputRoot {};

struct InputFixture {
    std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
    std::shared_ptr<App> app = App::create(platform);
    TestDispatcher& dispatcher = *platform->test_dispatcher();
    InputSurface* surface = nullptr;
    WindowHandle handle;
    // Builds each frame; runs while the window draws.
    std::function<void(Window&, App&)> build;

    InputFixture()
    {
        WindowOptions options;
        options.window_bounds = WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(400), Pixels(300)}});
        handle = *app->open_window<InputRoot>(options, [this](Window& window, App& cx) {
            window.on_draw([this](Window& w, App& a) {
                if (build)
                    build(w, a);
            });
            return cx.new_entity<InputRoot>([] { return InputRoot{}; });
        });
        auto owned = std::make_unique<InputSurface>();
        surface = owned.get();
        app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::move(owned), cx); });
    }

    template <typename F>
    auto with_window(F&& f)
    {
        return app->update([&](App& cx) { return f(*cx.window(handle.id), cx); });
    }
    Window& window() { return *app->window(handle.id); }
    void draw()
    {
        with_window([](Window& w, App& cx) { w.draw(cx); });
    }
    // Hands the input to the window's callback as the platform does, then
    // lets the tasks it started run, as the platform loop would.
    DispatchEventResult send(PlatformInput input)
    {
        auto result = platform->window(handle)->simulate_input(std::move(input));
        dispatcher.run_until_parked();
        return result.value();
    }
};

// A key press as the platform reports it; the character is the key itself
// for a single printable key.
inline KeyDownEvent key(std::string_view text, bool prefer_character_input = false)
{
    Keystroke keystroke = *Keystroke::parse(text);
    if (keystroke.key.size() == 1 && keystroke.modifiers.number_of_modifiers() == 0 && !keystroke.key_char)
        keystroke.key_char = keystroke.key;
    return KeyDownEvent{std::move(keystroke), false, prefer_character_input};
}

} // namespace rizu_test
