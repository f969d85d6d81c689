/*
 * Opens a window on the test platform whose build callback creates the input element each frame
 * and records its renderer entity. The constructor binds keys, opens the window, draws, focuses
 * the input and draws again. Helpers that type, compose, press keys, click or drag send events to
 * the test window and then draw, so the accessors read the state after a finished frame. update()
 * and advance() do not draw; call draw() after them when the painted result matters.
 */
#pragma once

// A text field or text area alone in a window of the headless test platform,
// with the fixed-advance test text system (10 px a character, lines 26 px
// high), the default "TextInput" bindings and the framework's clipboard of
// the test platform. Typing and composing go through the window's input
// handler, keys through the keymap, as on a real platform.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"
#include "headless/components/text_input/text_input.hpp"
#include "headless/components/text_input/text_input_element.hpp"

namespace headless_test {

using namespace rizu;
using headless::TextInputRenderer;

// Callbacks held by the platform and the window capture this, so the fixture must not be copied or
// moved. The members are initialised in the order declared: the app and the dispatcher reference
// both need the platform first.
struct InputFixture {
    // `configure` adjusts the builder every frame (placeholder, rows, ...).
    using Configure = std::function<void(headless::TextInputProps&)>;

    std::shared_ptr<rizu_test::TestPlatform> platform = rizu_test::platform_with_fonts();
    std::shared_ptr<App> app = App::create(platform);
    rizu_test::TestDispatcher& dispatcher = *platform->test_dispatcher();
    rizu_test::TestWindow* test_window = nullptr;
    WindowHandle handle;
    // Empty until build() has run once; the accessors, focus() and update() dereference it without
    // a check.
    std::optional<Entity<TextInputRenderer>> renderer;
    Configure configure;
    bool multi_line = false;
    // Read in build() for a text area only, so a change takes effect with the next draw and a text
    // field ignores it.
    headless::TextAreaSwitches switches;
    // Laid out below the input when set.
    std::function<AnyElement(Window&, App&)> extra;
    float width = 200;

    explicit InputFixture(bool text_area = false, Configure configure_props = {}, float input_width = 200,
                          float window_height = 300)
        : configure(std::move(configure_props)), multi_line(text_area), width(input_width)
    {
        app->bind_keys(headless::default_key_bindings());
        // Must be set before the window is opened, since this callback is what fills in
        // test_window.
        platform->on_next_window = [this](rizu_test::TestWindow& w) { test_window = &w; };
        handle = rizu_test::open_built_window(*app, 400, window_height,
                                              [this](Window& w, App& a) { return build(w, a); })
                     .handle;
        // focus() needs the renderer that build() stores, so a draw comes first. The second draw
        // gives a frame with the input focused.
        draw();
        focus();
        draw();
    }

    AnyElement build(Window& window, App& app)
    {
        // Requested under the same id in each build and stored again, so the helpers work on the
        // entity the latest frame uses.
        renderer = headless::create_renderer(ElementId("input"), window, app);
        Div root;
        root.style().size.width = Length(Pixels(width));
        root.style().size.height = Length(DefiniteLength::fraction(1.0f));
        root.style().display = Display::Flex;
        root.style().flex_direction = FlexDirection::Column;
        if (multi_line) {
            headless::TextArea area("input");
            area.enter_enabled(switches.is_enter_enabled)
                .shift_enter_enabled(switches.is_shift_enter_enabled)
                .secondary_enter_enabled(switches.is_secondary_enter_enabled);
            area.renderer(*renderer);
            // Runs after the fixture's own settings, so a test can override them; the same holds
            // for the text field below.
            if (configure)
                configure(area.props());
            root.child(std::move(area).into_any_element());
        } else {
            headless::TextField field("input");
            field.renderer(*renderer);
            if (configure)
                configure(field.props());
            root.child(std::move(field).into_any_element());
        }
        if (extra)
            root.child(extra(window, app));
        return root.into_any_element();
    }

    Window& window() { return *app->window(handle.id); }
    void draw()
    {
        // Lets pending tasks finish first, so that their effects are part of the frame drawn.
        dispatcher.run_until_parked();
        app->update([&](App& cx) { cx.window(handle.id)->draw(cx); });
    }
    void focus()
    {
        app->update([&](App& cx) { cx.window(handle.id)->focus(cx.read(*renderer).focus_handle().id(), cx); });
    }
    const TextInputRenderer& r() { return app->read(*renderer); }
    std::string text() { return r().text_string(); }
    std::size_t caret() { return r().caret_index(); }
    std::optional<std::pair<std::size_t, std::size_t>> selection() { return text::selection_range(r().selection); }

    // input
    void type(std::string_view s)
    {
        // A failed ASSERT_TRUE returns from this helper only, skipping the draw; the calling test
        // carries on with a recorded failure.
        ASSERT_TRUE(test_window->simulate_text_input(s));
        draw();
    }
    void compose(std::string_view s, std::size_t caret_chars)
    {
        ASSERT_TRUE(test_window->simulate_composition(s, caret_chars));
        draw();
    }
    void key(std::string_view keystroke)
    {
        // The keystroke must be one that parses, as the result is dereferenced directly.
        test_window->simulate_input(KeyDownEvent{*Keystroke::parse(keystroke)});
        test_window->simulate_input(KeyUpEvent{*Keystroke::parse(keystroke)});
        draw();
    }
    // A double click is a single press and release carrying count 2, not two calls. The move
    // beforehand puts the pointer at the target with the same modifiers.
    void click(float x, float y, std::size_t count = 1, bool shift = false)
    {
        Modifiers m;
        m.shift = shift;
        test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(y)}, std::nullopt, m});
        test_window->simulate_input(MouseDownEvent{MouseButton::left(), {Pixels(x), Pixels(y)}, m, count});
        test_window->simulate_input(MouseUpEvent{MouseButton::left(), {Pixels(x), Pixels(y)}, m, count});
        draw();
    }
    void drag(float x0, float y0, float x1, float y1)
    {
        test_window->simulate_input(MouseMoveEvent{{Pixels(x0), Pixels(y0)}, std::nullopt, {}});
        test_window->simulate_input(MouseDownEvent{MouseButton::left(), {Pixels(x0), Pixels(y0)}, {}, 1});
        // Drawing between press and move means the move is handled by a frame that already knows
        // of the press.
        draw();
        test_window->simulate_input(MouseMoveEvent{{Pixels(x1), Pixels(y1)}, MouseButton::left(), {}});
        test_window->simulate_input(MouseUpEvent{MouseButton::left(), {Pixels(x1), Pixels(y1)}, {}, 1});
        draw();
    }
    // Nests the app, window and entity updates so that f gets the renderer, its context and the
    // window together, and passes back what update_window returns.
    template <typename F>
    auto update(F&& f)
    {
        return app->update([&](App& cx) {
            return cx.update_window(handle, [&](Window& w, App& a) {
                return a.update(*renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& rcx) { return f(r, rcx, w); });
            });
        });
    }
    void advance(std::chrono::milliseconds by)
    {
        dispatcher.advance_clock(by);
        dispatcher.run_until_parked();
    }
    void set_clipboard(std::string s) { platform->write_to_clipboard(ClipboardItem::new_string(std::move(s))); }
    std::optional<std::string> clipboard()
    {
        // Gives nullopt when the clipboard holds no item, which a test can tell from an empty
        // string.
        auto item = platform->read_from_clipboard();
        return item ? item->text() : std::nullopt;
    }
};

} // namespace headless_test
