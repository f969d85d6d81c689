// Divs driven through the window's input dispatch, as a platform would.

#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/components/window/window_border.hpp>
#include <rizu/components/window/window_root.hpp>
#include <rizu/div.hpp>
#include <rizu/prompt.hpp>

#include <gtest/gtest.h>

#include <rizu-test/test_text_system.hpp>

#include "div_fixture.hpp"

namespace rizu {
namespace {

using rizu_test::WindowFixture;

using rizu_test::blue;
using rizu_test::green;
using rizu_test::quad_colors;
using rizu_test::red;

Point<Pixels> at(float x, float y) { return {Pixels(x), Pixels(y)}; }

// The one way in for the input helpers below: the event passes through the window's own dispatch,
// and the result is handed back for callers that want it.
DispatchEventResult send(WindowFixture& f, PlatformInput input)
{
    return f.with_window([&](Window& w, App& app) { return w.dispatch_event(std::move(input), app); });
}

// Sends a single press with a click count of 1. Neither a release nor a draw follows, so each test
// decides what happens in between.
void press(WindowFixture& f, Point<Pixels> p, MouseButton button = MouseButton::left())
{
    send(f, MouseDownEvent{button, p, {}, 1, false});
}

void release(WindowFixture& f, Point<Pixels> p, MouseButton button = MouseButton::left())
{
    send(f, MouseUpEvent{button, p, {}, 1});
}

// A drag needs the held button passed in pressed; without it the move is a plain hover.
void move(WindowFixture& f, Point<Pixels> p, std::optional<MouseButton> pressed = std::nullopt)
{
    send(f, MouseMoveEvent{p, pressed, {}});
}

// Draws when something asked for a frame, as the platform's frame request would.
void redraw(WindowFixture& f) { f.draw(); }

TEST(DivInteractionTest, CaptureRunsOuterToInnerAndBubbleInnerToOuter)
{
    std::vector<std::string> log;
    auto record = [&](std::string name) {
        // The name is captured by value because the parameter is gone once record() returns, while
        // the log is shared by reference with the test.
        return [&log, name](const MouseDownEvent&, DispatchPhase phase, const Hitbox&, Window&, App&) {
            log.push_back(name + (phase == DispatchPhase::Capture ? " capture" : " bubble"));
        };
    };
    WindowFixture f([&](Window&, App&) {
        return div()
            .w(Pixels(200))
            .h(Pixels(200))
            .listen_mouse_down(record("outer"))
            .child(div().w(Pixels(50)).h(Pixels(50)).listen_mouse_down(record("inner")))
            .into_any_element();
    });
    f.draw();
    // The point lies in both boxes, so each listener runs twice, once in each phase.
    press(f, at(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"outer capture", "inner capture", "inner bubble", "outer bubble"}));
}

TEST(DivInteractionTest, ClicksNeedPressAndReleaseOverTheElement)
{
    std::vector<std::string> clicks;
    WindowFixture f([&](Window&, App&) {
        return div()
            .flex()
            .flex_col()
            .child(div()
                       .id("button")
                       .w(Pixels(100))
                       .h(Pixels(100))
                       .on_click([&](const ClickEvent& e, Window&, App&) {
                           // The same listener serves keyboard and mouse clicks, so the log text
                           // tells which kind arrived.
                           clicks.push_back(e.is_keyboard() ? "key" : "click " + std::to_string(e.click_count()));
                       }))
            .child(div().id("aux").w(Pixels(100)).h(Pixels(100)).on_aux_click([&](const ClickEvent&, Window&, App&) {
                clicks.push_back("aux");
            }))
            .into_any_element();
    });
    f.draw();
    press(f, at(10, 10));
    // The tree is rebuilt between press and release, so the pending press has to outlive the
    // element that received it. The release is at another point of the same button, which still
    // makes a click.
    redraw(f);
    release(f, at(20, 20));
    EXPECT_EQ(clicks, (std::vector<std::string>{"click 1"}));

    // Released elsewhere: the press is dropped and nothing fires.
    press(f, at(10, 10));
    redraw(f);
    // y = 300 is below both boxes, which end at 200.
    release(f, at(10, 300));
    redraw(f);
    // A right press on an element with only click listeners is not a click.
    press(f, at(10, 10), MouseButton::right());
    redraw(f);
    release(f, at(10, 10), MouseButton::right());
    EXPECT_EQ(clicks, (std::vector<std::string>{"click 1"}));

    // With other-button listeners it is, and only those run.
    redraw(f);
    // The second box spans y from 100 to 200, so this press lands on the one with the auxiliary
    // listener.
    press(f, at(10, 150), MouseButton::right());
    redraw(f);
    release(f, at(10, 150), MouseButton::right());
    EXPECT_EQ(clicks, (std::vector<std::string>{"click 1", "aux"}));
}

TEST(DivInteractionTest, EnterAndSpaceClickTheFocusedElement)
{
    std::vector<std::string> clicks;
    std::optional<FocusHandle> focus;
    WindowFixture f([&](Window&, App& app) {
        // Made in the first build, where the app's focus table is at hand, and kept so that each
        // frame tracks the same handle.
        if (!focus)
            focus.emplace(app.focus_table());
        return div()
            .id("button")
            .w(Pixels(100))
            .h(Pixels(100))
            .track_focus(*focus)
            .on_click([&](const ClickEvent& e, Window&, App&) { clicks.push_back(e.is_keyboard() ? "key" : "mouse"); })
            .into_any_element();
    });
    f.draw();
    send(f, KeyDownEvent{*Keystroke::parse("enter")});
    EXPECT_TRUE(clicks.empty());  // not focused yet

    f.with_window([&](Window& w, App& app) { w.focus(focus->id(), app); });
    redraw(f);
    // Only key-down events are sent: the click does not wait for a key-up.
    send(f, KeyDownEvent{*Keystroke::parse("enter")});
    send(f, KeyDownEvent{*Keystroke::parse("shift-enter")});
    send(f, KeyDownEvent{*Keystroke::parse("a")});
    send(f, KeyDownEvent{*Keystroke::parse("space")});
    // Of the four keys sent after focusing, plain enter and space count. Enter with a modifier and
    // a letter key do not.
    EXPECT_EQ(clicks, (std::vector<std::string>{"key", "key"}));
}

TEST(DivInteractionTest, InFocusAndFocusVisibleStyles)
{
    std::optional<FocusHandle> outer, inner;
    WindowFixture f([&](Window&, App& app) {
        // Both handles are made together, so testing one is enough.
        if (!outer) {
            outer.emplace(app.focus_table());
            inner.emplace(app.focus_table());
        }
        return div()
            .w(Pixels(200))
            .h(Pixels(200))
            .bg(red)
            .track_focus(*outer)
            .focus_visible([](StyleBuilder s) { return std::move(s).bg(green); })
            .child(div()
                       .w(Pixels(50))
                       .h(Pixels(50))
                       .bg(red)
                       .track_focus(*inner)
                       .in_focus([](StyleBuilder s) { return std::move(s).bg(blue); }))
            .into_any_element();
    });
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red, red}));
    // The outer element focused by a press: the inner one lies inside the
    // focus, and nothing is shown as keyboard focus.
    press(f, at(100, 100));
    // Two frames are drawn before reading the colours, so the check is on the settled state and
    // not on the first frame after the press.
    f.draw();
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red, blue}));
    // The focus does not move here. A key press is enough to make the existing focus show as
    // keyboard focus, so the outer box turns green while the inner one stays blue.
    send(f, KeyDownEvent{*Keystroke::parse("a")});
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{green, blue}));
}

// Focus-within styles the element while focus is on it or inside it, not
// while it is outside (on a sibling) or on an element around it.
TEST(DivInteractionTest, FocusWithinStylesWhileFocusIsOnTheElementOrInsideIt)
{
    std::optional<FocusHandle> outer, bar, button, sibling;
    WindowFixture f([&](Window&, App& app) {
        if (!outer) {
            outer.emplace(app.focus_table());
            bar.emplace(app.focus_table());
            button.emplace(app.focus_table());
            sibling.emplace(app.focus_table());
        }
        return div()
            .w(Pixels(200))
            .h(Pixels(200))
            .bg(red)
            .track_focus(*outer)
            .child(div()
                       .w(Pixels(100))
                       .h(Pixels(50))
                       .bg(red)
                       .track_focus(*bar)
                       .focus_within([](StyleBuilder s) { return std::move(s).bg(blue); })
                       .child(div().w(Pixels(20)).h(Pixels(20)).track_focus(*button)))
            .child(div().w(Pixels(20)).h(Pixels(20)).track_focus(*sibling))
            .into_any_element();
    });
    // Points at the optionals above; a null pointer stands for no focus at all. The cases run in
    // one window, so the sibling case also checks that the style goes away after the button and
    // the bar had it.
    const struct {
        std::optional<FocusHandle>* focus;
        bool styled;
    } cases[] = {{nullptr, false}, {&button, true}, {&bar, true}, {&sibling, false}, {&outer, false}};
    for (const auto& c : cases) {
        f.with_window([&](Window& w, App& app) {
            if (c.focus)
                w.focus((*c.focus)->id(), app);
            else
                w.blur();
        });
        // As above, two frames are drawn so that the settled colours are read.
        f.draw();
        f.draw();
        // Quad 0 is the outer box and quad 1 the bar. The button and the sibling have no fill and
        // so do not shift the index.
        EXPECT_EQ(quad_colors(f).at(1), c.styled ? blue : red) << (c.focus ? "focused" : "nothing focused");
    }
}

TEST(DivInteractionTest, FocusableNeedsAnIdForAHandleOfItsOwn)
{
    WindowFixture f([&](Window&, App&) {
        return div()
            .child(div().focusable().w(Pixels(10)).h(Pixels(10)))
            .child(div().id("own").focusable().w(Pixels(10)).h(Pixels(10)))
            .into_any_element();
    });
    f.draw();
    // Only the element with an id records a tab stop. The other has no key under which a handle
    // could be kept from frame to frame.
    EXPECT_EQ(f.window().rendered_frame().tab_stops.operation_count(), 1u);
}

TEST(DivInteractionTest, PressFocusesTheInnermostFocusableElement)
{
    std::optional<FocusHandle> outer, inner;
    WindowFixture f([&](Window&, App& app) {
        if (!outer) {
            outer.emplace(app.focus_table());
            inner.emplace(app.focus_table());
        }
        return div()
            .w(Pixels(200))
            .h(Pixels(200))
            .track_focus(*outer)
            .child(div().w(Pixels(50)).h(Pixels(50)).track_focus(*inner))
            .into_any_element();
    });
    f.draw();
    // Inside both boxes. The press reaches the outer one too, but must not move the focus away
    // from the inner one.
    press(f, at(10, 10));
    EXPECT_EQ(f.window().focused(), inner->id());
    redraw(f);
    // Outside the inner box, which ends at 50, so the outer one takes the focus.
    press(f, at(100, 100));
    EXPECT_EQ(f.window().focused(), outer->id());
}

TEST(DivInteractionTest, HoverAndActiveStylesFollowThePointer)
{
    WindowFixture f([&](Window&, App&) {
        return div()
            .child(div()
                       .id("button")
                       .w(Pixels(100))
                       .h(Pixels(100))
                       .bg(red)
                       .hover([](StyleBuilder s) { return std::move(s).bg(blue); })
                       .active([](StyleBuilder s) { return std::move(s).bg(green); }))
            .into_any_element();
    });
    // Starts off the button, which ends at 100, so that the first frame shows the plain fill.
    move(f, at(300, 300));
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red}));
    move(f, at(10, 10));
    redraw(f);
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{blue}));
    // Pressed and hovered: the active style is laid over the hover style.
    press(f, at(10, 10));
    redraw(f);
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{green}));
    // Released while still over the button, so the active style goes and the hover style
    // underneath shows again.
    release(f, at(10, 10));
    redraw(f);
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{blue}));
    move(f, at(300, 300));
    redraw(f);
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red}));
}

TEST(DivInteractionTest, EnteringAHoverStyledElementAsksForAFrame)
{
    WindowFixture f([&](Window&, App&) {
        return div()
            .child(div().id("item").w(Pixels(100)).h(Pixels(100)).bg(red).hover([](StyleBuilder s) {
                return std::move(s).bg(blue);
            }))
            .child(div().w(Pixels(100)).h(Pixels(100)).bg(red))
            .into_any_element();
    });
    move(f, at(300, 300));
    f.draw();
    // Drawn again at once, or marked to be drawn, only when the hover changes.
    auto asked = [&](std::uint64_t frames) {
        return f.window().invalidator()->is_dirty() || f.window().frame_count() > frames;
    };
    std::uint64_t frames = f.window().frame_count();
    // From one point outside the item to another: nothing changes its hover state, so no frame may
    // be asked for.
    move(f, at(150, 50));
    EXPECT_FALSE(asked(frames));
    // The earlier count still serves, because the check above has shown that no frame was drawn
    // since.
    move(f, at(10, 10));
    EXPECT_TRUE(asked(frames));
}

TEST(DivInteractionTest, WithoutAnIdNoPressedStyleAndHoverOnlyAtPaint)
{
    WindowFixture f([&](Window&, App&) {
        return div()
            .child(div()
                       .w(Pixels(100))
                       .h(Pixels(100))
                       .bg(red)
                       .hover([](StyleBuilder s) { return std::move(s).bg(blue); })
                       .active([](StyleBuilder s) { return std::move(s).bg(green); }))
            .into_any_element();
    });
    move(f, at(10, 10));
    f.draw();
    press(f, at(10, 10));
    f.draw();
    // An active style that took effect would make this green. The hover style does not need an id,
    // since it can be decided from the pointer position while the frame is painted.
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{blue}));
}

TEST(DivInteractionTest, HoverListenerHearsEnterAndLeave)
{
    std::vector<bool> heard;
    WindowFixture f([&](Window&, App&) {
        return div()
            .id("item")
            .w(Pixels(100))
            .h(Pixels(100))
            .on_hover([&](bool hovered, Window&, App&) { heard.push_back(hovered); })
            .into_any_element();
    });
    move(f, at(300, 300));
    f.draw();
    move(f, at(10, 10));
    // A move within the element is not a new entry, so the listener stays quiet.
    move(f, at(20, 20));
    f.draw();
    move(f, at(300, 300));
    // No draw follows the last move: leaving is reported while the event is dispatched.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// Has a fixed size, so the tooltip can be laid out without a text system.
struct TipView {
    AnyElement render(Window&, Context<TipView>&) { return div().w(Pixels(30)).h(Pixels(10)).into_any_element(); }
};

TEST(DivInteractionTest, TooltipShowsAfterTheDelayAndCloses)
{
    WindowFixture f([&](Window&, App&) {
        // The tooltip is given as a function that makes a new view when called, not as a finished
        // view.
        return div()
            .id("item")
            .w(Pixels(100))
            .h(Pixels(100))
            .tooltip([](Window&, App& app) { return AnyView::from(app.new_entity<TipView>([] { return TipView{}; })); })
            .into_any_element();
    });
    move(f, at(300, 300));
    f.draw();
    move(f, at(10, 10));
    f.draw();
    EXPECT_TRUE(f.window().rendered_frame().tooltip_requests.empty());
    // Lets the waiting task get as far as its timer before the clock moves. With the two swapped,
    // the time could pass before the timer exists.
    f.dispatcher.run_until_parked();
    // The test clock moves only when told to, and 600 ms is enough for the tooltip delay to run
    // out.
    f.dispatcher.advance_clock(std::chrono::milliseconds(600));
    f.dispatcher.run_until_parked();
    f.draw();
    EXPECT_EQ(f.window().rendered_frame().tooltip_requests.size(), 1u);
    // A press closes a tooltip that is not hoverable.
    press(f, at(10, 10));
    f.draw();
    EXPECT_TRUE(f.window().rendered_frame().tooltip_requests.empty());

    // A press while the tooltip waits for its delay cancels it.
    move(f, at(300, 300));
    f.draw();
    move(f, at(20, 20));
    f.draw();
    // Pressed and released before the clock moves, so the delay is still running when the press
    // comes.
    press(f, at(20, 20));
    release(f, at(20, 20));
    f.dispatcher.advance_clock(std::chrono::milliseconds(600));
    f.dispatcher.run_until_parked();
    f.draw();
    EXPECT_TRUE(f.window().rendered_frame().tooltip_requests.empty());

    // After a press, resting on the element again does not bring it back
    // (it would stand over what the press opened); leaving and coming back does.
    auto rest_at = [&](float x, float y) {
        move(f, at(x, y));
        f.draw();
        f.dispatcher.run_until_parked();
        f.dispatcher.advance_clock(std::chrono::milliseconds(600));
        f.dispatcher.run_until_parked();
        f.draw();
        return f.window().rendered_frame().tooltip_requests.size();
    };
    // (25, 22) is in the same element as the press at (20, 20), so the pointer has not left it and
    // the tooltip stays away.
    EXPECT_EQ(rest_at(25, 22), 0u);
    // Outside the element there is nothing to show, but this step is what makes the next one count
    // as coming back.
    EXPECT_EQ(rest_at(300, 300), 0u);
    EXPECT_EQ(rest_at(30, 30), 1u);
}

// The payload of the drag tests. Its number shows that the value handed to the drop listener is
// the one the drag began with.
struct Card {
    int number = 0;
};

// An empty view for tests that need one but do not look at what it draws.
struct DragView {
    AnyElement render(Window&, Context<DragView>&) { return div().into_any_element(); }
};

TEST(DivInteractionTest, DragStartsOnlyPastTheThresholdAndDropsOnTarget)
{
    std::vector<int> dropped;
    // Captured by reference, so the target's answer can be changed later in the test without
    // another window.
    bool allow = true;
    WindowFixture f([&](Window&, App&) {
        return div()
            .child(div().id("card").w(Pixels(100)).h(Pixels(100)).on_drag(Card{7}, [](const Card&, Point<Pixels>,
                                                                                       Window&, App& app) {
                return AnyView::from(app.new_entity<DragView>([] { return DragView{}; }));
            }))
            .child(div()
                       .id("target")
                       .w(Pixels(100))
                       .h(Pixels(100))
                       .can_drop([&](const AnyValue&, Window&, App&) { return allow; })
                       .on_drop<Card>([&](const Card& card, Window&, App&) { dropped.push_back(card.number); }))
            .into_any_element();
    });
    f.draw();
    press(f, at(10, 10));
    redraw(f);
    // 2 px from the press is too little to start a drag; the 3 px of the next move are enough.
    move(f, at(12, 10), MouseButton::left());
    EXPECT_FALSE(f.window().active_drag());
    move(f, at(10, 13), MouseButton::left());
    ASSERT_TRUE(f.window().active_drag());
    // The card lies at the window's origin, so the offset within it equals the pointer position
    // (10, 13) at which the drag began.
    EXPECT_EQ(f.window().active_drag()->cursor_offset, (Point<Pixels>{Pixels(10), Pixels(13)}));
    redraw(f);
    // The target spans y from 100 to 200. The button is still passed as held, and the release then
    // happens over the target.
    move(f, at(10, 150), MouseButton::left());
    redraw(f);
    release(f, at(10, 150));
    EXPECT_EQ(dropped, (std::vector<int>{7}));
    EXPECT_FALSE(f.window().active_drag());

    // A rejected payload ends the drag without calling the listener.
    allow = false;
    redraw(f);
    press(f, at(10, 10));
    redraw(f);
    // 10 px from the press, well past the threshold, so a second drag begins.
    move(f, at(10, 20), MouseButton::left());
    redraw(f);
    move(f, at(10, 150), MouseButton::left());
    redraw(f);
    release(f, at(10, 150));
    // Still the single entry from the first drop.
    EXPECT_EQ(dropped, (std::vector<int>{7}));
    EXPECT_FALSE(f.window().active_drag());
}

TEST(DivInteractionTest, DragOverStylesAndTheDragCursor)
{
    bool allow = true;
    WindowFixture f([&](Window&, App&) {
        return div()
            .flex()
            .flex_col()
            .child(div().id("card").w(Pixels(100)).h(Pixels(100)).cursor(CursorStyle::OpenHand).on_drag(
                Card{1}, [](const Card&, Point<Pixels>, Window&, App& app) {
                    return AnyView::from(app.new_entity<DragView>([] { return DragView{}; }));
                }))
            .child(div()
                       .id("target")
                       .w(Pixels(100))
                       .h(Pixels(100))
                       .bg(red)
                       .hover([](StyleBuilder s) { return std::move(s).bg(blue); })
                       .can_drop([&](const AnyValue&, Window&, App&) { return allow; })
                       .drag_over<Card>([](const Card&, Window&, App&) { return StyleBuilder{}.bg(green); }))
            .into_any_element();
    });
    f.draw();
    press(f, at(10, 10));
    f.draw();
    // One long move does two things: it passes the threshold and ends over the target.
    move(f, at(10, 150), MouseButton::left());
    ASSERT_TRUE(f.window().active_drag());
    // The drag takes over the cursor of the element it began on.
    EXPECT_EQ(f.window().active_drag()->cursor_style, CursorStyle::OpenHand);
    f.draw();
    // The drag-over style, not the hover style, and the drag's cursor for the window.
    EXPECT_EQ(quad_colors(f)[0], green);
    const auto& cursors = f.window().rendered_frame().cursor_styles;
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back().style, CursorStyle::OpenHand);
    // A cursor style without a hitbox is not tied to an area, so it holds for the whole window,
    // and as the last entry it comes after those of the elements.
    EXPECT_FALSE(cursors.back().hitbox);

    allow = false;
    // The flag is a plain variable of the test, and changing it asks for no frame.
    f.with_window([](Window& w, App&) { w.refresh(); });
    f.draw();
    // The drag is still going on over a target that now refuses it: neither the drag-over style
    // nor the hover style is applied.
    EXPECT_EQ(quad_colors(f)[0], red);
}

TEST(DivInteractionTest, WheelScrollsTheHoveredScrollableElement)
{
    WindowFixture f([&](Window&, App&) {
        return div()
            .id("list")
            .w(Pixels(100))
            .h(Pixels(100))
            .overflow_y_scroll()
            .child(div().w(Pixels(100)).h(Pixels(80)).bg(red))
            .child(div().w(Pixels(100)).h(Pixels(80)).bg(blue))
            .into_any_element();
    });
    f.draw();
    // The list has an id but no scroll handle, so the offset must survive the rebuild of the tree
    // without help from the test. The second child moves from 80 to 50.
    send(f, ScrollWheelEvent{at(50, 50), ScrollDelta::pixels(at(0, -30)), {}, TouchPhase::Moved});
    redraw(f);
    EXPECT_FLOAT_EQ(f.window().rendered_frame().scene.quads()[1].bounds.origin.y.value, 50);
    // Scrolled past the end, the next frame clamps to the content.
    send(f, ScrollWheelEvent{at(50, 50), ScrollDelta::pixels(at(0, -500)), {}, TouchPhase::Moved});
    redraw(f);
    // The content is 160 high in a box of 100, so the offset stops at -60 and the second child
    // ends at 80 - 60 = 20.
    EXPECT_FLOAT_EQ(f.window().rendered_frame().scene.quads()[1].bounds.origin.y.value, 20);
}

TEST(DivInteractionTest, TabActionsCycleThroughTheWindowRoot)
{
    std::vector<FocusHandle> stops;
    std::optional<Entity<WindowRoot>> root;
    struct Content {
        // Points at the test's vector, which is declared before the fixture and so outlives the
        // window that renders this view.
        std::vector<FocusHandle>* stops;
        AnyElement render(Window&, Context<Content>&)
        {
            Div list = div();
            for (const FocusHandle& h : *stops)
                std::move(list).child(div().w(Pixels(10)).h(Pixels(10)).tab_stop(true).track_focus(h));
            return std::move(list).into_any_element();
        }
    };
    WindowFixture f([&](Window&, App& app) {
        // Stops, content and root are made once. Remaking them would give the stops new ids and
        // lose the focus.
        if (!root) {
            for (int i = 0; i < 3; ++i)
                stops.emplace_back(app.focus_table());
            auto content = app.new_entity<Content>([&] { return Content{&stops}; });
            root = app.new_entity<WindowRoot>([&] { return WindowRoot(AnyView::from(content)); });
        }
        return AnyView::from(*root).into_any_element();
    });
    f.draw();
    f.with_window([&](Window& w, App& app) { w.focus(stops[0].id(), app); });
    redraw(f);
    std::vector<FocusId> visited;
    for (int i = 0; i < 3; ++i) {
        // The actions go through the window's dispatch, so it is the window root that has to
        // handle them, unlike a direct call to move_focus.
        f.with_window([](Window& w, App& app) { w.dispatch_action(focus_tab::Tab{}, app); });
        visited.push_back(*f.window().focused());
        redraw(f);
    }
    // Focus starts on stop 0, so three steps visit 1 and 2 and wrap round to 0.
    EXPECT_EQ(visited, (std::vector<FocusId>{stops[1].id(), stops[2].id(), stops[0].id()}));
    // From stop 0, going back wraps to the last stop.
    f.with_window([](Window& w, App& app) { w.dispatch_action(focus_tab::ShiftTab{}, app); });
    EXPECT_EQ(f.window().focused(), stops[2].id());
}

// A window fixture whose app has the test text system, for elements with text.
struct TextWindowFixture : WindowFixture {
    // Static because it is called for an argument of the base class constructor, before the object
    // itself exists.
    static std::shared_ptr<rizu_test::TestPlatform> with_text()
    {
        auto platform = std::make_shared<rizu_test::TestPlatform>();
        platform->text = std::make_shared<rizu_test::TestTextSystem>(std::vector<std::string>{"DejaVu Sans"});
        return platform;
    }
    explicit TextWindowFixture(std::function<AnyElement(Window&, App&)> build)
        : WindowFixture(std::move(build), with_text())
    {
    }
};

TEST(FallbackPromptTest, ClickingAnAnswerEmitsItsIndexAndStopsTheClick)
{
    bool reached_behind = false;
    TextWindowFixture f([&](Window&, App&) {
        return div()
            .size_full()
            .listen_mouse_up([&](const MouseUpEvent&, DispatchPhase phase, const Hitbox&, Window&, App&) {
                // The capture phase passes this outer element before the button gets the event, so
                // only the bubble phase tells whether the button stopped it.
                if (phase == DispatchPhase::Bubble)
                    reached_behind = true;
            })
            .into_any_element();
    });
    f.draw();
    // The receiver gets a position in this list, so "No" is answer 1.
    std::vector<PromptAnswer> answers{{PromptAnswer::Kind::Ok, "Yes"}, {PromptAnswer::Kind::Cancel, "No"}};
    auto receiver = f.with_window([&](Window& w, App& app) {
        return prompt(w, app, PromptLevel::Info, "Delete?", std::nullopt, answers);
    });
    f.draw();
    // Hitboxes: the content, the prompt box, then one per button.
    const std::vector<Hitbox>& hitboxes = f.window().rendered_frame().hitboxes;
    ASSERT_EQ(hitboxes.size(), 4u);
    // The box is 18 rems wide and centred in the 800 by 600 window.
    Bounds<Pixels> panel = hitboxes[1].bounds;
    // With a rem of 16 px, 18 rems are 288 px.
    EXPECT_FLOAT_EQ(panel.size.width.value, 18 * 16);
    EXPECT_FLOAT_EQ(panel.origin.x.value + panel.size.width.value / 2, 400);
    // The height follows from the text and the buttons, so half-pixel rounding is allowed for
    // here.
    EXPECT_NEAR(panel.origin.y.value + panel.size.height.value / 2, 300, 1);
    // Copied, and its centre is worked out before the next draw, because hitboxes refers to the
    // frame now on screen.
    Bounds<Pixels> second = hitboxes[3].bounds;
    // The answers are stacked in their given order, so the later hitbox is the lower button.
    EXPECT_GT(second.origin.y, hitboxes[2].bounds.origin.y);
    Point<Pixels> centre = second.origin + Point<Pixels>{second.size.width / 2, second.size.height / 2};
    press(f, centre);
    redraw(f);
    release(f, centre);
    f.app->update([](App&) {});
    // try_recv() does not wait: the answer must have arrived by now.
    EXPECT_EQ(receiver.try_recv(), std::optional<std::size_t>(1));
    EXPECT_FALSE(reached_behind);
}

TEST(WindowRootTest, OnlyAWindowRootIsHandedOut)
{
    WindowFixture f([](Window&, App&) { return div().into_any_element(); });
    // The root here is a plain container. The death test runs the call in a child process, so the
    // abort does not end the test program.
    EXPECT_DEATH(f.with_window([](Window& w, App&) { (void)window_root(w); }), "root should be window root");
}

TEST(WindowRootTest, OverlaysOfAnElementAreRemovedTogether)
{
    WindowFixture f([](Window&, App&) { return div().into_any_element(); });
    f.with_window([](Window&, App& app) {
        auto content = app.new_entity<DragView>([] { return DragView{}; });
        // Built on its own and not shown in the window, since only its list of overlays is
        // checked.
        WindowRoot root{AnyView::from(content)};
        UniqueElementId menu{ElementId("menu")}, popup{ElementId("popup")};
        root.add_overlay(menu, AnyView::from(content));
        root.add_overlay(popup, AnyView::from(content));
        // A second overlay under the same id is added beside the first and does not replace it.
        // With the popup between the two, the removal has to search the whole list.
        root.add_overlay(menu, AnyView::from(content));
        root.remove_overlays(menu);
        ASSERT_EQ(root.overlays().size(), 1u);
        EXPECT_EQ(root.overlays()[0].id, popup);
    });
}

TEST(WindowBorderTest, EdgesAndTheirCursors)
{
    Size<Pixels> size{Pixels(400), Pixels(300)};
    // The size is 400 by 300, and a point belongs to an edge once it lies outside: (401, -5) is
    // past the right and above the top, so it is TopRight. Exactly (400, 300) is not yet outside.
    // Negative zero compares equal to 0 but still counts as Left, so the sign itself has to be
    // looked at.
    struct Case {
        float x, y;
        std::optional<ResizeEdge> edge;
    } cases[] = {
        {-1, -1, ResizeEdge::TopLeft},     {401, 150, ResizeEdge::Right},    {200, 150, std::nullopt},
        {-0.0f, 150, ResizeEdge::Left},    {401, -5, ResizeEdge::TopRight},  {200, -1, ResizeEdge::Top},
        {-3, 301, ResizeEdge::BottomLeft}, {401, 301, ResizeEdge::BottomRight}, {200, 301, ResizeEdge::Bottom},
        {400, 300, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(resize_edge(at(c.x, c.y), size), c.edge);
    }
    // Opposite corners share a diagonal, so a corner's cursor names both ends of it.
    EXPECT_EQ(resize_cursor(ResizeEdge::TopLeft), CursorStyle::ResizeUpLeftDownRight);
    EXPECT_EQ(resize_cursor(ResizeEdge::Right), CursorStyle::ResizeLeftRight);
    EXPECT_EQ(resize_cursor(ResizeEdge::Bottom), CursorStyle::ResizeUpDown);
    EXPECT_EQ(resize_cursor(ResizeEdge::BottomLeft), CursorStyle::ResizeUpRightDownLeft);
}

TEST(WindowBorderTest, CoversTheWindowAndAsksNoCursorInside)
{
    WindowFixture f([](Window&, App&) { return div().size_full().child(window_border()).into_any_element(); },
                    400, 300);
    f.draw();
    // The middle of the 400 by 300 window, far from its edges.
    move(f, at(200, 150));
    redraw(f);
    const auto& frame = f.window().rendered_frame();
    ASSERT_FALSE(frame.hitboxes.empty());
    // The border is the last child, so its hitbox comes last, and it covers the whole window and
    // not just a strip along the edges.
    EXPECT_EQ(frame.hitboxes.back().bounds, rizu_test::rect(0, 0, 400, 300));
    // Because the hitbox covers the content too, a cursor asked for here would override the
    // content's own.
    EXPECT_TRUE(frame.cursor_styles.empty());
}

} // namespace
} // namespace rizu
