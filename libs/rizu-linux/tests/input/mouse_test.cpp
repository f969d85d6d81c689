/*
 * Checks the mouse logic that needs no real window: counting repeated clicks, turning wheel
 * notches into lines, finding the window part under a point, and matching presses with releases on
 * caption buttons. Positions, times and settings are passed in as plain values, so nothing here
 * waits or opens a display. The click and caption tests each drive one object through a sequence,
 * so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include "input/mouse.hpp"

namespace rizu_linux::input {
namespace {

using namespace std::chrono_literals;

TEST(ClickState, CountsQuickPressesOfOneButtonInPlace)
{
    ClickState clicks;
    // Press times are offsets from this made-up instant, so the intervals are exact and the test
    // does not sleep.
    const auto t0 = ClickState::Clock::time_point(10s);
    struct Press {
        MouseButton button;
        int x, y;
        std::chrono::milliseconds at;
        std::size_t expected;
    } presses[] = {
        {MouseButton::left(), 10, 10, 0ms, 1},
        {MouseButton::left(), 12, 13, 200ms, 2},
        {MouseButton::left(), 14, 9, 400ms, 3},
        {MouseButton::right(), 14, 9, 500ms, 1},     // another button
        {MouseButton::right(), 19, 9, 600ms, 1},     // beyond the 4 px tolerance
        {MouseButton::right(), 19, 9, 1100ms, 1},    // exactly the interval: not strictly less
        {MouseButton::navigate(NavigationDirection::Back), 19, 9, 1200ms, 1},
        {MouseButton::navigate(NavigationDirection::Forward), 19, 9, 1300ms, 1},
        {MouseButton::navigate(NavigationDirection::Forward), 23, 5, 1400ms, 2}, // at the tolerance
    };
    // One ClickState sees the presses in order, so a row's count depends on the rows before it.
    // Moving from x 14 to 19 is 5 px and starts again at 1. The last press moves 4 px on both axes
    // and still counts as 2, so the tolerance applies to each axis and not to the diagonal
    // distance, which is about 5.7 px.
    for (const auto& p : presses) {
        EXPECT_EQ(clicks.press(p.button, p.x, p.y, t0 + p.at), p.expected) << "press at " << p.at.count() << " ms";
        EXPECT_EQ(clicks.current_count(), p.expected) << "a release reports the count of its press";
    }
}

TEST(Wheel, NotchesBecomeLinesAndShiftTurnsThemSideways)
{
    // The two settings differ so that a mix-up of the axes shows in the result.
    const WheelSettings settings{.scroll_lines = 3, .scroll_chars = 2};
    EXPECT_EQ(wheel_lines(0, 1, false, settings), (rizu::Point<float>{0, 3}));
    EXPECT_EQ(wheel_lines(0, -0.5f, false, settings), (rizu::Point<float>{0, -1.5f}));
    // With shift, a vertical notch moves along x and uses scroll_chars: 1 × 2 = 2, with its sign
    // kept. A real sideways notch, as in the next check, is negated.
    EXPECT_EQ(wheel_lines(0, 1, true, settings), (rizu::Point<float>{2, 0}));
    EXPECT_EQ(wheel_lines(1, 0, false, settings), (rizu::Point<float>{-2, 0})) << "tilting right scrolls to negative x";
}

TEST(HitTest, EdgesButtonsAndDragAreas)
{
    // Describes an 800 × 600 window with its own title bar and a resize band of 6 px, leaving each
    // case to give just a point and perhaps a control area.
    auto at = [](float x, float y, std::optional<WindowControlArea> control = std::nullopt) {
        return HitTestInput{.point = {x, y}, .size = {800, 600}, .resize_band = 6, .hide_title_bar = true,
                            .control = control};
    };
    // The band covers the outer 6 px, so x = 796 lies in the right one, which begins at 794. A
    // point in two bands at once is a corner, as (1, 599) is. The close button at (790, 20) lies
    // outside both bands.
    struct Case {
        const char* name;
        HitTestInput input;
        HitTestResult expected;
    } cases[] = {
        {"top left corner", at(0, 0), HitTestResult::ResizeTopLeft},
        {"top edge", at(400, 2), HitTestResult::ResizeTop},
        {"top right corner", at(799, 0), HitTestResult::ResizeTopRight},
        {"right edge", at(796, 300), HitTestResult::ResizeRight},
        {"bottom right corner", at(799, 599), HitTestResult::ResizeBottomRight},
        {"bottom edge", at(400, 598), HitTestResult::ResizeBottom},
        {"bottom left corner", at(1, 599), HitTestResult::ResizeBottomLeft},
        {"left edge", at(3, 300), HitTestResult::ResizeLeft},
        {"resize band wins over a drag area", at(400, 1, WindowControlArea::Drag), HitTestResult::ResizeTop},
        {"a drag area is the framework's first", at(400, 20, WindowControlArea::Drag), HitTestResult::Normal},
        {"close button is ours", at(790, 20, WindowControlArea::Close), HitTestResult::Normal},
        {"content", at(400, 300), HitTestResult::Normal},
    };
    for (auto& c : cases)
        EXPECT_EQ(hit_test(c.input), c.expected) << c.name;

    // The same corner gives ResizeTopLeft in the table, so the different result comes from the
    // maximized flag.
    auto maximized = at(0, 0, WindowControlArea::Drag);
    maximized.maximized = true;
    EXPECT_EQ(hit_test(maximized), HitTestResult::Normal) << "a maximized window has no resize edges";
    auto fullscreen = at(400, 20, WindowControlArea::Drag);
    fullscreen.fullscreen = true;
    EXPECT_EQ(hit_test(fullscreen), HitTestResult::Normal);
    auto decorated = at(0, 0);
    decorated.hide_title_bar = false;
    EXPECT_EQ(hit_test(decorated), HitTestResult::Normal) << "the window manager's frame resizes";
}

TEST(CaptionButtons, PressAndReleaseOnTheSameButtonActs)
{
    CaptionButtons buttons;
    const auto close = WindowControlArea::Close;
    // The last argument says whether the framework has already handled the event. A press returns
    // whether a caption button took it; a release returns the area to act on, or nothing.
    EXPECT_TRUE(buttons.press(MouseButton::left(), close, false));
    EXPECT_EQ(buttons.release(MouseButton::left(), close, false), close);

    EXPECT_TRUE(buttons.press(MouseButton::left(), close, false));
    // A release over another button also forgets the press, so moving back to the first button and
    // releasing again does nothing.
    EXPECT_EQ(buttons.release(MouseButton::left(), WindowControlArea::Max, false), std::nullopt)
        << "released elsewhere";
    EXPECT_EQ(buttons.release(MouseButton::left(), close, false), std::nullopt) << "the press was consumed";

    EXPECT_FALSE(buttons.press(MouseButton::left(), close, true)) << "the framework took the press";
    // Only a left press on a caption button is taken: the right button is refused, and so is a
    // drag area, which is not a button.
    EXPECT_FALSE(buttons.press(MouseButton::right(), WindowControlArea::Min, false));
    EXPECT_FALSE(buttons.press(MouseButton::left(), WindowControlArea::Drag, false));

    // The refused presses above left nothing pending, so a new press is needed before the last
    // release can be tested.
    EXPECT_TRUE(buttons.press(MouseButton::left(), WindowControlArea::Min, false));
    EXPECT_EQ(buttons.release(MouseButton::left(), WindowControlArea::Min, true), std::nullopt)
        << "the framework took the release";
}

} // namespace
} // namespace rizu_linux::input
