#pragma once

// A window of the headless test platform whose root view draws whatever the
// test's `build` returns, with mouse and wheel input as the platform sends
// it and the test dispatcher's simulated clock.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

namespace headless_test {

using namespace rizu;

struct ComponentFixture {
    std::shared_ptr<rizu_test::TestPlatform> platform = rizu_test::platform_with_fonts();
    std::shared_ptr<App> app = App::create(platform);
    rizu_test::TestDispatcher& dispatcher = *platform->test_dispatcher();
    rizu_test::TestWindow* test_window = nullptr;
    WindowHandle handle;
    std::optional<Entity<rizu_test::BuiltView>> root;
    std::function<AnyElement(Window&, App&)> build = [](Window&, App&) { return div().into_any_element(); };

    explicit ComponentFixture(float width = 400, float height = 300)
    {
        platform->on_next_window = [this](rizu_test::TestWindow& w) { test_window = &w; };
        auto opened = rizu_test::open_built_window(*app, width, height,
                                                   [this](Window& w, App& a) { return build(w, a); });
        handle = opened.handle;
        root = opened.view;
    }

    Window& window() { return *app->window(handle.id); }
    // Draws text as sprites from now on (the test window draws none).
    void count_glyphs()
    {
        app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::make_unique<rizu_test::GlyphTilingSurface>(), cx); });
    }
    // Glyphs shown: a stepped picture's other steps are in the scene too,
    // switched away to a size of nothing.
    std::size_t glyph_count()
    {
        const Scene& scene = window().rendered_frame().scene;
        const auto shown = [](const auto& sprites) {
            return static_cast<std::size_t>(std::count_if(sprites.begin(), sprites.end(), [](const auto& s) {
                return s.bounds.size.width.value > 0 && s.bounds.size.height.value > 0;
            }));
        };
        return shown(scene.monochrome_sprites()) + shown(scene.subpixel_sprites());
    }
    // Runs what is queued, then draws a frame whatever was notified.
    void draw()
    {
        dispatcher.run_until_parked();
        app->update([&](App& cx) {
            cx.notify(root->entity_id());
            cx.window(handle.id)->draw(cx);
        });
    }
    // Tasks queued by earlier input start before the clock moves on.
    void advance(std::chrono::milliseconds by)
    {
        dispatcher.run_until_parked();
        dispatcher.advance_clock(by);
        dispatcher.run_until_parked();
    }
    const std::vector<Quad>& quads() { return window().rendered_frame().scene.quads(); }

    // --- input, without drawing ---
    void move(float x, float y, std::optional<MouseButton> pressed = std::nullopt)
    {
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, pressed, {}});
    }
    void press(float x, float y, MouseButton button = MouseButton::left())
    {
        test_window->simulate_input(MouseDownEvent{button, {Pixels(x), Pixels(y)}, {}, 1});
    }
    void release(float x, float y, MouseButton button = MouseButton::left())
    {
        test_window->simulate_input(MouseUpEvent{button, {Pixels(x), Pixels(y)}, {}, 1});
    }
    void click(float x, float y)
    {
        move(x, y);
        press(x, y);
        release(x, y);
    }
    void wheel(float x, float y, float dx, float dy)
    {
        ScrollWheelEvent event;
        event.position = {Pixels(x), Pixels(y)};
        event.delta = ScrollDelta::pixels({Pixels(dx), Pixels(dy)});
        test_window->simulate_input(std::move(event));
    }
};

} // namespace headless_test
