/*
 * Checks the decision rules behind element interaction, each called directly without a window.
 * They cover which state style wins, when a press turns into a drag, which keys click, how a press
 * becomes a click and which listener receives a drop. Most are plain functions of their arguments,
 * but the press tracker keeps state, so its calls must come in the order down, capture, bubble.
 */
#include <rizu/interactivity/interaction_rules.hpp>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace rizu {
namespace {

StyleRefinement cursor(CursorStyle c)
{
    StyleRefinement r;
    r.mouse_cursor = c;
    return r;
}

// Each state style sets the cursor, so the winner shows which applied last.
InteractionStyles styles()
{
    InteractionStyles s;
    s.base = cursor(CursorStyle::Arrow);
    s.hover = cursor(CursorStyle::PointingHand);
    s.active = cursor(CursorStyle::ClosedHand);
    s.focus = cursor(CursorStyle::IBeam);
    return s;
}

// Later states override earlier ones: base, focus, hover, active. Active also needs element state,
// and hover is skipped during a drag. Dragging over an element that has a hitbox removes the
// cursor altogether, including the one from the base style.
TEST(InteractionStyleTest, StateOrder)
{
    struct Case {
        const char* name;
        InteractionState state;
        std::optional<CursorStyle> expected;
    } cases[] = {
        {"base", {}, CursorStyle::Arrow},
        {"hover", {.hovered = true}, CursorStyle::PointingHand},
        {"focus under hover", {.has_focus_handle = true, .focused = true, .hovered = true}, CursorStyle::PointingHand},
        {"active over hover",
         {.hovered = true, .clicked_element = true, .has_element_state = true},
         CursorStyle::ClosedHand},
        {"no active without element state", {.hovered = true, .clicked_element = true}, CursorStyle::PointingHand},
        {"no hover while dragging", {.hovered = true, .drag_active = true}, CursorStyle::Arrow},
        {"drag cursor with a hitbox", {.hovered = true, .drag_active = true, .has_hitbox = true}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_interaction_style(styles(), c.state).mouse_cursor, c.expected) << c.name;
}

// The distance must exceed the threshold, so exactly 2.0 with the default and exactly 5 with a
// threshold of 5 do not start a drag. Negative, NaN and infinite thresholds do not fall back to
// that default: half a pixel is enough to start. A pointer that has not moved starts nothing, even
// at -1.
TEST(InteractionRulesTest, DragThreshold)
{
    const Point<Pixels> press{px(10), px(10)};
    struct Case {
        Point<Pixels> to;
        std::optional<float> threshold;
        bool starts;
    } cases[] = {
        {{px(12), px(10)}, std::nullopt, false}, // exactly 2.0
        {{px(12.01f), px(10)}, std::nullopt, true},
        {{px(13), px(14)}, 5.f, false},          // 3-4-5
        {{px(10.5f), px(10)}, -1.f, true},
        {{px(10.5f), px(10)}, NAN, true},
        {{px(10.5f), px(10)}, INFINITY, true},
        {{px(10.5f), px(10)}, std::numeric_limits<float>::denorm_min(), true},
        {{px(10), px(10)}, -1.f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drag_starts(press, c.to, c.threshold), c.starts)
            << c.to.x.value << "," << c.to.y.value << " " << c.threshold.value_or(-99);
}

// Key names are matched by exact case, so "Enter" is no click. Passing true as the second argument
// turns off the click for enter.
TEST(InteractionRulesTest, KeyboardClicks)
{
    EXPECT_EQ(keyboard_click("enter", false), KeyboardClickButton::Enter);
    EXPECT_EQ(keyboard_click("space", false), KeyboardClickButton::Space);
    EXPECT_EQ(keyboard_click("enter", true), std::nullopt);
    EXPECT_EQ(keyboard_click("a", false), std::nullopt);
    EXPECT_EQ(keyboard_click("Enter", false), std::nullopt);
}

TEST(InteractionRulesTest, PressesBecomeClicks)
{
    // One tracker serves the whole test, so each part also relies on the previous one having left
    // no press pending.
    PressTracker t;
    EXPECT_TRUE(t.mouse_down(true, true, false));
    t.mouse_up_capture(true);
    EXPECT_EQ(t.mouse_up_bubble(), ClickKind::Primary);
    // Reading the click consumes the press, so a second release reports nothing.
    EXPECT_EQ(t.mouse_up_bubble(), std::nullopt);

    // Released outside: cleared at capture, nothing fires.
    t.mouse_down(true, true, false);
    t.mouse_up_capture(false);
    EXPECT_FALSE(t.is_pending());
    EXPECT_EQ(t.mouse_up_bubble(), std::nullopt);

    // A right press counts only with other-button click listeners.
    EXPECT_FALSE(t.mouse_down(false, true, false));
    // The same right press is accepted once the third argument is true, and it is then reported as
    // Other rather than Primary.
    EXPECT_TRUE(t.mouse_down(false, true, true));
    t.mouse_up_capture(true);
    EXPECT_EQ(t.mouse_up_bubble(), ClickKind::Other);
}

TEST(InteractionRulesTest, DropsReachTheFirstListenerOfThePayloadType)
{
    struct Listener {
        int type;
        int calls = 0;
    };
    // Two listeners share type 2, to show that only the first of them is called.
    std::vector<Listener> listeners{{1}, {2}, {2}};
    // Takes the listener by reference, so the count lands in the vector's own element.
    auto call = std::optional<std::function<void(Listener&)>>([](Listener& l) { ++l.calls; });
    EXPECT_TRUE(deliver_drop(listeners, 2, [] { return true; }, call));
    EXPECT_EQ(listeners[1].calls, 1);
    EXPECT_EQ(listeners[2].calls, 0);

    // Rejected by can_drop: the drag ends, no listener runs.
    EXPECT_TRUE(deliver_drop(listeners, 2, [] { return false; }, call));
    EXPECT_EQ(listeners[1].calls, 1);

    // No listener has type 3, so the drop is reported as not handled, unlike the rejected one
    // above, which still returns true.
    EXPECT_FALSE(deliver_drop(listeners, 3, [] { return true; }, call));
}

} // namespace
} // namespace rizu
