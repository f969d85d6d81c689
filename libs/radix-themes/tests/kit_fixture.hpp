#pragma once

// A window of the headless test platform whose root view renders what a test
// builds, with the `Theme` global installed, glyphs drawn into the scene
// (each as a sprite with its bounds) and helpers that read the painted scene
// back: quads, shadows and glyph sprites, with colours compared at 1/255.

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/test_text_system.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/components/window/window_root.hpp>
#include <rizu/div.hpp>
#include <rizu/scene.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <rizu/window_surface.hpp>

#include "radix-icons/radix_icon.hpp"
#include "rizu-image/embedded_asset_source.hpp"
#include "headless/xinit.hpp"
#include "theme/theme.hpp"

namespace radix_themes_test {

using namespace rizu;

// Hands out a tile for every glyph and icon, so text and icons show in the
// scene with their bounds.
class KitSurface final : public rizu_test::TilingSurface {
public:
    // Kept so tests can type: a focused text input hands the window its
    // handler at every frame.
    std::unique_ptr<PlatformInputHandler> take_input_handler() override { return std::move(input_handler); }
    void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) override
    {
        input_handler = std::move(handler);
    }

    std::unique_ptr<PlatformInputHandler> input_handler;
};

inline bool near(Hsla a, Hsla b)
{
    Rgba x = hsla_to_rgba(a);
    Rgba y = hsla_to_rgba(b);
    const float t = 1.0f / 255;
    return std::abs(x.r - y.r) <= t && std::abs(x.g - y.g) <= t && std::abs(x.b - y.b) <= t &&
           std::abs(x.a - y.a) <= t;
}

inline float left(const ScaledBounds& b) { return b.origin.x.value; }
inline float top(const ScaledBounds& b) { return b.origin.y.value; }
inline float width(const ScaledBounds& b) { return b.size.width.value; }
inline float height(const ScaledBounds& b) { return b.size.height.value; }

struct KitWindow {
    using Build = std::function<AnyElement(Window&, App&)>;

    // The fixed-advance test text system unless a real one is given.
    static std::shared_ptr<rizu_test::TestPlatform> make_platform(std::shared_ptr<PlatformTextSystem> text)
    {
        if (!text)
            return rizu_test::platform_with_fonts({"Fake Sans", ".SystemUIFont", "Lilex"});
        auto made = std::make_shared<rizu_test::TestPlatform>();
        made->text = std::move(text);
        return made;
    }

    std::shared_ptr<rizu_test::TestPlatform> platform;
    std::shared_ptr<App> app;
    rizu_test::TestDispatcher& dispatcher() { return *platform->test_dispatcher(); }
    rizu_test::TestWindow* test_window = nullptr;
    KitSurface* surface = nullptr;
    WindowHandle handle;
    // The content view, under a window root that holds the overlays.
    EntityId root;
    std::optional<Entity<WindowRoot>> window_root;
    Build build;

    explicit KitWindow(Build b, theme::Theme theme = theme::Theme::create({}), float w = 600, float h = 400,
                       std::shared_ptr<PlatformTextSystem> text = nullptr,
                       std::unique_ptr<WindowSurface> own_surface = nullptr)
        : platform(make_platform(std::move(text))), app(App::create(platform)), build(std::move(b))
    {
        app->update([&](App& cx) {
            headless::init(cx);
            cx.set_global<theme::Theme>(std::move(theme));
            rizu_image::serve_embedded_assets(cx, {radix_icons::radix_icon_files()});
        });
        platform->on_next_window = [this](rizu_test::TestWindow& tw) { test_window = &tw; };
        auto opened = rizu_test::open_built_window(
            *app, w, h, [this](Window& wi, App& a) { return build(wi, a); }, true);
        handle = opened.handle;
        root = opened.view.entity_id();
        window_root = opened.window_root;
        app->update([&](App& cx) {
            if (own_surface) {
                cx.window(handle.id)->set_surface(std::move(own_surface), cx);
                return;
            }
            auto made = std::make_unique<KitSurface>();
            surface = made.get();
            cx.window(handle.id)->set_surface(std::move(made), cx);
        });
        // The pointer is over the window, so hovered elements set the cursor.
        test_window->simulate_hover_status_change(true);
        draw();
    }

    theme::Theme& theme() { return app->global_mut<theme::Theme>(); }

    // Draws a fresh frame and returns its scene.
    const Scene& draw()
    {
        dispatcher().run_until_parked();
        return app->update([&](App& cx) -> const Scene& {
            Window& window = *cx.window(handle.id);
            window.mark_view_dirty(root);
            window.draw(cx);
            window.present();
            return window.rendered_frame().scene;
        });
    }
    const Scene& scene()
    {
        return app->update([&](App& cx) -> const Scene& { return cx.window(handle.id)->rendered_frame().scene; });
    }

    // input
    void move(float x, float y)
    {
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, std::nullopt, {}});
        draw();
    }
    void press(float x, float y)
    {
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, std::nullopt, {}});
        test_window->simulate_input(MouseDownEvent{MouseButton::left(), {Pixels(x), Pixels(y)}, {}, 1});
        draw();
    }
    void release(float x, float y)
    {
        test_window->simulate_input(MouseUpEvent{MouseButton::left(), {Pixels(x), Pixels(y)}, {}, 1});
        draw();
    }
    void click(float x, float y)
    {
        press(x, y);
        release(x, y);
    }
    // Types into the focused text input, as an input method would; false
    // when no input has focus.
    bool type(std::string_view text)
    {
        if (!surface || !surface->input_handler)
            return false;
        auto handler = std::move(surface->input_handler);
        handler->replace_text_in_range(std::nullopt, text);
        if (!surface->input_handler)
            surface->input_handler = std::move(handler);
        draw();
        return true;
    }
    void key(std::string_view keystroke)
    {
        test_window->simulate_input(KeyDownEvent{*Keystroke::parse(keystroke)});
        test_window->simulate_input(KeyUpEvent{*Keystroke::parse(keystroke)});
        draw();
    }
    void advance(std::chrono::milliseconds by)
    {
        dispatcher().advance_clock(by);
        draw();
    }
    std::size_t overlay_count() { return app->read(*window_root).overlays().size(); }
    std::optional<std::string> clipboard()
    {
        auto item = platform->read_from_clipboard();
        return item ? item->text() : std::nullopt;
    }

    // scene queries
    // The quad whose bounds are exactly these, or none.
    std::optional<Quad> quad_at(float x, float y, float w, float h)
    {
        for (const Quad& q : scene().quads())
            if (std::abs(left(q.bounds) - x) < 0.01f && std::abs(top(q.bounds) - y) < 0.01f &&
                std::abs(width(q.bounds) - w) < 0.01f && std::abs(height(q.bounds) - h) < 0.01f)
                return q;
        return std::nullopt;
    }
    // Quads drawn with this solid colour.
    std::vector<Quad> quads_of(Hsla color)
    {
        std::vector<Quad> out;
        for (const Quad& q : scene().quads())
            if (q.fill.fill_type == Fill::Solid && near(q.fill.color, color))
                out.push_back(q);
        return out;
    }
    std::vector<Shadow> shadows_of(Hsla color)
    {
        std::vector<Shadow> out;
        for (const Shadow& s : scene().shadows())
            if (near(s.color, color))
                out.push_back(s);
        return out;
    }
    std::vector<MonochromeSprite> glyphs()
    {
        std::vector<MonochromeSprite> out(scene().monochrome_sprites().begin(), scene().monochrome_sprites().end());
        return out;
    }
    // The painted characters inside `area`, left to right (test text system only).
    std::string text_in(const ScaledBounds& area)
    {
        std::vector<std::pair<float, char32_t>> found;
        for (const MonochromeSprite& g : glyphs()) {
            const auto ch = surface->glyph_of_tile.find(g.tile.tile_id);
            if (ch != surface->glyph_of_tile.end() && area.contains(g.bounds.origin))
                found.emplace_back(left(g.bounds), ch->second);
        }
        std::sort(found.begin(), found.end());
        std::string out;
        for (const auto& [x, ch] : found)
            out += ch < 0x80 ? static_cast<char>(ch) : '?';
        return out;
    }
};

} // namespace radix_themes_test
