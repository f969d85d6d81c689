// The callbacks an opened window registers with its platform window, driven
// through the test platform's simulated events.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include <fmt/format.h>

#include <rizu/callback_slot.hpp>
#include <rizu/paint_context.hpp>
#include <rizu/view.hpp>

#include "app_fixture.hpp"

namespace platform_window_callbacks_test {

using namespace rizu;
using rizu_test::AppFixture;
using rizu_test::TestWindow;

namespace {

// Has no content of its own, because the tests that use it draw through on_draw.
struct RootView {};

Bounds<Pixels> rect(float x, float y, float w, float h)
{
    return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

// A window whose every frame fills its viewport with one quad.
struct OpenedWindow {
    WindowHandle handle;
    // A borrowed pointer, looked up from the test platform by handle.
    TestWindow* platform = nullptr;
};

// Opens the window inside an update and registers the draw callback before the root view exists.
// The result of open_window is dereferenced unchecked, so opening is expected to succeed.
OpenedWindow open_filled(AppFixture& f, Bounds<Pixels> bounds = rect(0, 0, 400, 300))
{
    WindowOptions options;
    options.window_bounds = WindowBounds::windowed(bounds);
    auto handle = f.app->update([&](App& app) {
        return *app.open_window<RootView>(options, [](Window& window, App& cx) {
            window.on_draw([](Window& window, App&) {
                // The viewport size is read again at every draw, so the quad follows a resize and
                // its size shows which one the frame was drawn at.
                window.paint_context().paint_quad(
                    fill_quad({{}, window.viewport_size()}, Fill::solid(Hsla{0.3f, 0.5f, 0.5f, 1})));
            });
            return cx.new_entity<RootView>([] { return RootView{}; });
        });
    });
    return {handle, f.platform->window(handle)};
}

// Needs at least one presented frame holding a quad, since it takes the first quad of the last
// frame. The values are in device pixels.
Size<float> presented_size(const TestWindow& window)
{
    const Quad& quad = window.presented.back().front();
    return {quad.bounds.size.width.value, quad.bounds.size.height.value};
}

} // namespace

TEST(CallbackSlotTest, CallPutsTheCallbackBackUnlessTheCallSetAnotherOne)
{
    CallbackSlot<int(int)> slot;
    EXPECT_EQ(slot.call(1), std::nullopt) << "an empty slot calls nothing";

    // The slot is captured by reference so that the callback can inspect and later replace it from
    // inside its own call.
    slot.set([&slot](int x) {
        EXPECT_FALSE(slot.is_set()) << "the callback is out of its slot while it runs";
        return x + 1;
    });
    EXPECT_EQ(slot.call(1), 2);
    EXPECT_EQ(slot.call(2), 3) << "stored back after the call";

    // The inner set happens while the slot is empty. Putting the old callback back afterwards must
    // not overwrite it: the first call still returns 5 from the old one, the second 5 * 10 from
    // the new one.
    slot.set([&slot](int x) {
        slot.set([](int y) { return y * 10; });
        return x;
    });
    EXPECT_EQ(slot.call(5), 5);
    EXPECT_EQ(slot.call(5), 50) << "the callback set during the call replaces the old one";

    // With a void signature there is no value to wrap, so call only reports whether a callback
    // ran.
    CallbackSlot<void()> once;
    int calls = 0;
    once.set([&] { ++calls; });
    EXPECT_TRUE(once.call());
    // Taking leaves the slot empty but the callback usable: one run through the slot and one
    // through the taken copy make 2.
    auto taken = once.take();
    EXPECT_FALSE(once.call());
    taken();
    EXPECT_EQ(calls, 2);
}

TEST(PlatformWindowCallbacksTest, ResizeRedrawsAtTheNewSizeAndScale)
{
    AppFixture f;
    auto [handle, platform] = open_filled(f);
    ASSERT_NE(platform, nullptr);
    ASSERT_TRUE(platform->simulate_request_frame());
    ASSERT_EQ(platform->presented.size(), 1u);
    EXPECT_EQ(presented_size(*platform), (Size<float>{400, 300}));

    int bounds_observed = 0;
    // The observer is registered after the first frame, so opening the window does not add to its
    // count.
    auto observer = f.app->update([&](App& app) {
        return app.window(handle.id)->observe_bounds([&](Window&, App&) {
            ++bounds_observed;
            return true;
        });
    });
    // The new size and scale arrive together and must cause a single bounds update, not one for
    // each value.
    ASSERT_TRUE(platform->simulate_resize({Pixels(640), Pixels(480)}, 2.0f));
    EXPECT_EQ(bounds_observed, 1);
    EXPECT_EQ(f.app->window(handle.id)->viewport_size(), (Size<Pixels>{Pixels(640), Pixels(480)}));
    platform->simulate_request_frame();
    ASSERT_EQ(platform->presented.size(), 2u);
    // The quad is presented in device pixels: 640 * 2 by 480 * 2.
    EXPECT_EQ(presented_size(*platform), (Size<float>{1280, 960})) << "device pixels at scale 2";
    EXPECT_EQ(platform->completed_frames, 2);

    // Nothing changed since: the request draws nothing and presents nothing.
    platform->simulate_request_frame();
    EXPECT_EQ(platform->presented.size(), 2u);
    // A frame request is completed even when nothing was drawn, so this count moves on to 3 while
    // the presented frames stay at 2.
    EXPECT_EQ(platform->completed_frames, 3);

    ASSERT_TRUE(platform->simulate_move({Pixels(50), Pixels(60)}));
    EXPECT_EQ(bounds_observed, 2) << "a move runs the same bounds update";
}

namespace {

// A root element filling the window that holds the focus and logs the mouse
// presses and key presses reaching it, consuming presses and the key "a".
struct ListeningElement {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    // Belongs to the FocusHandle kept in the root view; the element carries just the id.
    FocusId focus;
    // Points to the test's own log, which is declared before the fixture's window is opened and
    // must outlive every listener.
    std::vector<std::string>* seen;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        Style style;
        // A full fraction on both axes makes the element cover the window, so a press at any
        // position lands on it.
        style.size = {Length(DefiniteLength::fraction(1)), Length(DefiniteLength::fraction(1))};
        return {window.request_layout(style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window, App&)
    {
        // Set during prepaint so that key events are dispatched to this element once the frame is
        // done.
        window.set_focus_id(focus);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& window,
               App&)
    {
        // Captures a copy of the log pointer and not the element, because render builds a new
        // element each time and the listener must not refer to an old one.
        window.on_mouse_event([seen = seen](const AnyMouseEvent& event, DispatchPhase phase, Window& window, App&) {
            // Listeners are told the dispatch phase. Acting only while bubbling keeps a press from
            // being logged twice.
            if (auto* down = event.as<MouseDownEvent>(); down && phase == DispatchPhase::Bubble) {
                seen->push_back(fmt::format("down {} {}", down->position.x.value, down->position.y.value));
                window.stop_propagation();
            }
        });
        window.on_key_event<KeyDownEvent>([seen = seen](const KeyDownEvent& key, DispatchPhase phase, Window& window,
                                                        App&) {
            if (phase != DispatchPhase::Bubble)
                return;
            seen->push_back("key " + key.keystroke.key);
            // Both keys are logged, but only "a" is consumed, so the test can compare the two
            // answers sent back to the platform.
            if (key.keystroke.key == "a")
                window.stop_propagation();
        });
    }
};

struct ListeningRoot {
    // Kept in the view, which lasts from frame to frame, while the element made by render is
    // short-lived.
    FocusHandle focus;
    std::vector<std::string>* seen;
    AnyElement render(Window&, Context<ListeningRoot>&) { return AnyElement::from(ListeningElement{focus.id(), seen}); }
};

} // namespace

TEST(PlatformWindowCallbacksTest, InputReachesTheWindowsListenersAndTheirAnswerGoesBack)
{
    AppFixture f;
    std::vector<std::string> seen;
    WindowOptions options;
    options.window_bounds = WindowBounds::windowed(rect(0, 0, 200, 100));
    auto handle = f.app->update([&](App& app) {
        return *app.open_window<ListeningRoot>(options, [&](Window& window, App& cx) {
            FocusHandle focus(cx.focus_table());
            // The focus is given before the view exists. The same handle is then stored in the
            // root, so the focused id and the one the element registers match.
            window.focus(focus.id());
            auto root = cx.new_entity<ListeningRoot>([&] { return ListeningRoot{focus, &seen}; });
            window.set_root_view(AnyView::from(root));
            return root;
        });
    });
    TestWindow* platform = f.platform->window(handle);

    // The answer comes back in an optional, which is empty when no input callback is registered.
    auto down = platform->simulate_input(MouseDownEvent{MouseButton::left(), {Pixels(12), Pixels(34)}, {}, 1});
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(down->propagate) << "the listener took the press";
    // The position of a press is also stored as the window's mouse position, even though the
    // listener consumed the event.
    EXPECT_EQ(f.app->window(handle.id)->mouse_position(), (Point<Pixels>{Pixels(12), Pixels(34)}));

    auto key = [](const char* name) { return KeyDownEvent{*Keystroke::parse(name)}; };
    auto taken = platform->simulate_input(key("a"));
    // The key nobody consumes must still be reported as propagating, so that the platform can go
    // on to handle it as text.
    auto passed = platform->simulate_input(key("b"));
    EXPECT_FALSE(taken->propagate) << "a consumed key: the platform types nothing for it";
    EXPECT_TRUE(passed->propagate);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 12 34", "key a", "key b"}));
}

TEST(PlatformWindowCallbacksTest, ActivationHoverAndAppearanceReachTheWindow)
{
    AppFixture f;
    auto [handle, platform] = open_filled(f);
    // The reference stays valid because nothing in this test removes the window.
    Window& window = *f.app->window(handle.id);
    int activations = 0;
    int appearances = 0;
    auto activation = window.observe_activation([&](Window&, App&) {
        ++activations;
        return true;
    });
    auto appearance = window.observe_appearance([&](Window&, App&) {
        ++appearances;
        return true;
    });

    // Set on the platform before the activation, since the window picks these values up when it
    // becomes active and no modifier event is sent here.
    platform->current_modifiers = Modifiers{.shift = true};
    platform->current_capslock = true;
    ASSERT_TRUE(platform->simulate_active_status_change(true));
    EXPECT_TRUE(window.is_active());
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(window.modifiers(), Modifiers{.shift = true}) << "read from the platform on activation";
    EXPECT_TRUE(window.capslock());
    platform->simulate_active_status_change(false);
    EXPECT_FALSE(window.is_active());

    ASSERT_TRUE(platform->simulate_hover_status_change(true));
    EXPECT_TRUE(window.is_hovered());
    platform->simulate_hover_status_change(false);
    EXPECT_FALSE(window.is_hovered());

    ASSERT_TRUE(platform->simulate_appearance_change(WindowAppearance::Dark));
    EXPECT_EQ(window.appearance(), WindowAppearance::Dark);
    EXPECT_EQ(appearances, 1);
}

TEST(PlatformWindowCallbacksTest, ClosingTheNativeWindowRemovesTheWindow)
{
    AppFixture f;
    // Two windows are needed to tell closing one window from closing the last one.
    auto first = open_filled(f);
    auto second = open_filled(f);
    int closed = 0;
    auto on_closed = f.app->on_window_closed([&](Window&, App&) { ++closed; });

    ASSERT_TRUE(first.platform->simulate_close_request());
    EXPECT_EQ(closed, 1);
    // The window is gone as soon as the close request returns, without a further update.
    EXPECT_EQ(f.app->window(first.handle.id), nullptr);
    // A second window is still open, so closing the first must not ask the platform to quit.
    EXPECT_EQ(f.platform->quit_requests, 0);

    second.platform->simulate_close_request();
    EXPECT_TRUE(f.app->windows().empty());
    EXPECT_EQ(f.platform->quit_requests, 1) << "the last window closing quits";
}

TEST(PlatformWindowCallbacksTest, HitTestAnswersTheFirstRegisteredControlUnderThePointer)
{
    AppFixture f;
    auto [handle, platform] = open_filled(f);
    f.app->update([&](App& app) {
        Window& window = *app.window(handle.id);
        window.on_draw([](Window& window, App&) {
            // The close button lies over the drag region and is registered first.
            auto close = window.insert_hitbox(rect(360, 0, 40, 30), HitboxBehavior::Normal);
            // Spans the full width and so also covers the close button between x 360 and 400. Only
            // the order of registration decides who answers there.
            auto drag = window.insert_hitbox(rect(0, 0, 400, 30), HitboxBehavior::Normal);
            window.insert_window_control_hitbox(WindowControlArea::Close, close);
            window.insert_window_control_hitbox(WindowControlArea::Drag, drag);
        });
        // Hitboxes are inserted while drawing, so the window has to be drawn again before a hit
        // test can find them.
        window.refresh();
    });

    // At (380, 10) both areas match and Close wins. At (100, 10) only Drag matches, and (100, 100)
    // lies below the 30 pixel strip.
    struct Case {
        Point<Pixels> mouse;
        std::optional<WindowControlArea> expected;
    } cases[] = {
        {{Pixels(380), Pixels(10)}, WindowControlArea::Close},
        {{Pixels(100), Pixels(10)}, WindowControlArea::Drag},
        {{Pixels(100), Pixels(100)}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The hit test takes no position and answers for the window's current mouse position, so
        // that is set first.
        f.app->update([&](App& app) { app.window(handle.id)->set_mouse_position(c.mouse); });
        auto answer = platform->simulate_hit_test_window_control();
        // There are two layers here: the outer optional says whether a callback answered at all,
        // the inner one which control it found, if any.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.expected) << c.mouse.x.value << "," << c.mouse.y.value;
    }
}

TEST(PlatformWindowCallbacksTest, CallbacksOfAWindowThatIsGoneAnswerQuietlyOrLog)
{
    AppFixture f;
    auto [handle, platform] = open_filled(f);
    // Both callbacks are taken out while the window still exists, so that they can be called after
    // it has been removed.
    auto input = platform->take_input_callback();
    auto hit_test = platform->take_hit_test_callback();
    f.app->update([&](App& app) { app.window(handle.id)->remove_window(); });
    ASSERT_EQ(f.app->window(handle.id), nullptr);

    xlog::LogCapture capture;
    // Reads the captured records afresh on each call, so it can be used after every step. Records
    // below Error level are left out.
    auto errors = [&] {
        std::vector<xlog::CapturedRecord> found;
        for (auto& record : capture.records()) {
            if (record.level == xlog::Level::Error)
                found.push_back(record);
        }
        return found;
    };
    DispatchEventResult result = input(MouseMoveEvent{{Pixels(1), Pixels(1)}, std::nullopt, {}});
    EXPECT_FALSE(result.propagate) << "input for a vanished window counts as consumed";
    EXPECT_FALSE(result.default_prevented);
    EXPECT_TRUE(errors().empty()) << "and is dropped without a log";

    // Unlike input, a hit test on a vanished window does log an error, while still answering that
    // there is no control.
    EXPECT_EQ(hit_test(), std::nullopt);
    // Exactly one record also confirms that the input call above added none. The fatal check
    // guards the access to the first element below.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].message.starts_with("window is released")) << errors()[0].message;
}

} // namespace platform_window_callbacks_test
