#pragma once

// A window of the headless test platform whose root is a window root around
// a view built by `build` every frame, with the fixed-advance test text
// system, the unstyled components' globals and key bindings, and the
// simulated clock. Overlays opened by components land in the root's list.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu/app.hpp>
#include <rizu/components/window/window_root.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/xinit.hpp"

namespace headless_ui_test {

using namespace rizu;
using namespace std::chrono_literals;

struct UiFixture {
    std::shared_ptr<rizu_test::TestPlatform> platform = rizu_test::platform_with_fonts();
    std::shared_ptr<App> app = App::create(platform);
    rizu_test::TestDispatcher& dispatcher = *platform->test_dispatcher();
    rizu_test::TestWindow* test_window = nullptr;
    WindowHandle handle;
    std::optional<Entity<rizu_test::BuiltView>> content;
    std::optional<Entity<WindowRoot>> root;
    std::function<AnyElement(Window&, App&)> build;
    Point<Pixels> mouse{};

    explicit UiFixture(float width = 800, float height = 600)
    {
        app->update([](App& cx) { headless::init(cx); });
        platform->on_next_window = [this](rizu_test::TestWindow& w) { test_window = &w; };
        auto opened = rizu_test::open_built_window(
            *app, width, height, [this](Window& w, App& a) { return build ? build(w, a) : div().into_any_element(); },
            true);
        handle = opened.handle;
        content = opened.view;
        root = opened.window_root;
    }

    Window& window() { return *app->window(handle.id); }
    // Redraws everything: the content view is notified first, so it renders anew.
    void draw()
    {
        dispatcher.run_until_parked();
        app->update([&](App& cx) { cx.notify(content->entity_id()); });
        app->update([&](App& cx) { cx.window(handle.id)->draw(cx); });
        dispatcher.run_until_parked();
    }
    // Moves the clock in steps of at most 10 ms, drawing after each, as
    // frames would come on a real display.
    void advance(std::chrono::milliseconds by)
    {
        while (by > 0ms) {
            const std::chrono::milliseconds step = std::min(by, 10ms);
            dispatcher.advance_clock(step);
            draw();
            by -= step;
        }
    }
    std::size_t overlay_count() { return app->read(*root).overlays().size(); }
    std::optional<FocusId> focused() { return window().focused(); }

    void move(float x, float y, std::optional<MouseButton> pressed = std::nullopt)
    {
        mouse = {Pixels(x), Pixels(y)};
        test_window->simulate_input(MouseMoveEvent{mouse, pressed, {}});
        dispatcher.run_until_parked();
    }
    void down(float x, float y, MouseButton button = MouseButton::left())
    {
        move(x, y);
        test_window->simulate_input(MouseDownEvent{button, mouse, {}, 1});
        dispatcher.run_until_parked();
    }
    void up(float x, float y, MouseButton button = MouseButton::left())
    {
        mouse = {Pixels(x), Pixels(y)};
        test_window->simulate_input(MouseUpEvent{button, mouse, {}, 1});
        dispatcher.run_until_parked();
    }
    void click(float x, float y, MouseButton button = MouseButton::left())
    {
        down(x, y, button);
        up(x, y, button);
        draw();
    }
    void wheel(float x, float y, float dy)
    {
        move(x, y);
        ScrollWheelEvent event;
        event.position = {Pixels(x), Pixels(y)};
        event.delta = ScrollDelta::pixels({Pixels(0), Pixels(dy)});
        test_window->simulate_input(std::move(event));
        draw();
    }
    void key(std::string_view keystroke)
    {
        test_window->simulate_input(KeyDownEvent{*Keystroke::parse(keystroke)});
        test_window->simulate_input(KeyUpEvent{*Keystroke::parse(keystroke)});
        draw();
    }
};

} // namespace headless_ui_test
