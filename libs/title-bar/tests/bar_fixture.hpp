/*
 * Opens a test window whose view builds a new TitleBar from the options on each rebuild, and
 * drives it with simulated input. The input helpers redraw after each event, so the next hit test
 * or scene reflects it. Drawn glyphs are collected by RecordingTextSystem, and the bar's private
 * press flag is observed through its debug log.
 */
#pragma once

// A headless window showing a title bar with a "Title" label, glyphs and
// icons drawn into the scene, with input and hit-test helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/test_text_system.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/scene.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <rizu/window_surface.hpp>

#include "lucide-icons/lucide_icon.hpp"
#include "rizu-image/embedded_asset_source.hpp"
#include "title-bar/title_bar.hpp"
#include "xlog/capture.hpp"

namespace title_bar_test {

using namespace rizu;
using title_bar::TitleBar;
using title_bar::TitleBarRenderer;

// Remembers every glyph drawn, with the family it was drawn in.
class RecordingTextSystem final : public rizu_test::TestTextSystem {
public:
    // The base is initialised first and gets a copy, so moving the list into m_names afterwards is
    // sound. The order matters, because font ids index m_names.
    explicit RecordingTextSystem(std::vector<std::string> families)
        : TestTextSystem(families), m_names(std::move(families))
    {
    }
    xstd::Result<RasterizedGlyph> rasterize_glyph(const RenderGlyphParams& params,
                                                  Bounds<DevicePixels> bounds) override
    {
        // Takes the glyph id as the character itself and the font id as an index into the
        // families; at() throws if the id is out of range.
        drawn.emplace_back(m_names.at(params.font_id.value), static_cast<char32_t>(params.glyph_id));
        return TestTextSystem::rasterize_glyph(params, bounds);
    }
    bool drew(std::string_view family, char32_t ch) const
    {
        for (const auto& [f, c] : drawn)
            if (f == family && c == ch)
                return true;
        return false;
    }
    // Grows over all frames, as the fixture never empties it. A test that asks about one frame
    // clears it before drawing.
    std::vector<std::pair<std::string, char32_t>> drawn;

private:
    std::vector<std::string> m_names;
};

// Rasterizes every glyph and icon anew, so each frame's are seen.
using BarSurface = rizu_test::TilingSurface;

// With these defaults the build is unknown and neither icon font is listed, so the buttons show
// the embedded icons.
struct BarOptions {
    std::optional<WindowDecorations> decorations = WindowDecorations::Client;
    std::optional<std::uint32_t> build_number;
    std::vector<std::string> families = {"Fake Sans", ".SystemUIFont"};
    std::function<void(StyleRefinement&)> caller_style;
};

// A 600 x 200 window whose content is a bar with a "Title" label.
struct BarWindow {
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> app;
    // Not owned; filled by the on_next_window hook while the window opens.
    rizu_test::TestWindow* test_window = nullptr;
    WindowHandle handle;
    EntityId root;
    // The view's closure reads this through the BarWindow pointer on each rebuild, so the object
    // must stay at its address.
    BarOptions options;
    // Null when the caller passes a text system of its own.
    std::shared_ptr<RecordingTextSystem> recorder;

    explicit BarWindow(BarOptions o, std::shared_ptr<PlatformTextSystem> text = nullptr,
                       std::unique_ptr<WindowSurface> surface = nullptr, float w = 600, float h = 200)
        : options(std::move(o))
    {
        if (!text) {
            recorder = std::make_shared<RecordingTextSystem>(options.families);
            text = recorder;
        }
        platform->text = std::move(text);
        app = App::create(platform);
        // The build number and the icon files are in place before the window opens, so its first
        // build can already use them.
        app->update([&](App& cx) {
            cx.set_global(title_bar::OsVersion{[b = options.build_number] { return b; }});
            rizu_image::serve_embedded_assets(cx, {lucide_icons::lucide_icon_files()});
        });
        // Must be set before the window opens, or test_window would stay null and the calls below
        // would dereference it.
        platform->on_next_window = [this](rizu_test::TestWindow& tw) { test_window = &tw; };
        auto opened = rizu_test::open_built_window(*app, w, h, [this](Window&, App&) {
            // A bar is used up by into_any_element(), so each rebuild makes another. The constant
            // id lets the press flag carry over between them.
            TitleBar bar(ElementId("title"));
            if (options.caller_style)
                options.caller_style(bar.style());
            return div()
                .size_full()
                .bg(Hsla::white())
                .child(std::move(bar)
                           .decorations(options.decorations)
                           .child(div().child(SharedString("Title")).into_any_element())
                           .into_any_element())
                .into_any_element();
        });
        handle = opened.handle;
        root = opened.view.entity_id();
        if (!surface)
            surface = std::make_unique<BarSurface>();
        app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::move(surface), cx); });
        test_window->simulate_hover_status_change(true);
        draw();
    }

    // Runs the pending tasks, then marks the root view dirty so that it is rebuilt even if nothing
    // reported a change, such as a test setting the window bounds directly. The result refers to
    // the window's own frame, so use it before drawing again.
    const Scene& draw()
    {
        platform->test_dispatcher()->run_until_parked();
        // The explicit return type matters: without it the lambda would return a copy of the scene
        // and draw() a dangling reference.
        return app->update([&](App& cx) -> const Scene& {
            Window& window = *cx.window(handle.id);
            window.mark_view_dirty(root);
            window.draw(cx);
            window.present();
            return window.rendered_frame().scene;
        });
    }
    void move(float x, float y)
    {
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, std::nullopt, {}});
        draw();
    }
    void press(float x, float y, MouseButton button = MouseButton::left(), std::size_t count = 1)
    {
        // Moves first so that the pointer is already over the point when the button goes down. The
        // count is the click count the event reports: 2 makes this one press a double click.
        move(x, y);
        test_window->simulate_input(MouseDownEvent{button, {Pixels(x), Pixels(y)}, {}, count});
        draw();
    }
    void release(float x, float y, MouseButton button = MouseButton::left(), std::size_t count = 1)
    {
        // Sends no move of its own, unlike press().
        test_window->simulate_input(MouseUpEvent{button, {Pixels(x), Pixels(y)}, {}, count});
        draw();
    }
    std::optional<WindowControlArea> area_at(float x, float y)
    {
        move(x, y);
        // Folds the nested optional, so an unanswered hit test and a point without an area both
        // read as unset.
        return test_window->simulate_hit_test_window_control().value_or(std::nullopt);
    }
    // Whether the bar is tracking a press: a move over it then logs.
    bool should_move(const xlog::LogCapture& logs)
    {
        // Compares counts because earlier moves may have logged too. The probe is a real move to
        // (300, 10), which leaves the pointer there.
        const auto before = moves(logs);
        move(300, 10);
        return moves(logs) > before;
    }
    static std::size_t moves(const xlog::LogCapture& logs)
    {
        std::size_t n = 0;
        for (const auto& r : logs.records(xlog::Level::Debug, title_bar::log_target))
            n += r.message == "on_mouse_move";
        return n;
    }
    // Glyph text runs: the sprites' count stands for the text drawn.
    std::size_t glyph_count() { return scene().monochrome_sprites().size(); }
    const Scene& scene()
    {
        // Reads the last frame without drawing a new one, unlike draw().
        return app->update([&](App& cx) -> const Scene& { return cx.window(handle.id)->rendered_frame().scene; });
    }
};

} // namespace title_bar_test
