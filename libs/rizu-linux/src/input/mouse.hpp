#pragma once

// Mouse helpers with no SDL state: click counting, wheel scaling, the custom
// title bar's hit test and the emulated caption buttons.

#include <chrono>
#include <cstdint>
#include <optional>

#include <rizu/geometry.hpp>

#include "rizu-linux/input/platform_input.hpp"

namespace rizu_linux::input {

// Counts quick presses of one button at one place: a press continues the
// series when it is the same button, strictly within the interval and within
// the tolerance (device pixels) of the last press.
class ClickState {
public:
    using Clock = std::chrono::steady_clock;

    std::chrono::nanoseconds double_click_interval = std::chrono::milliseconds(500);
    std::int32_t tolerance_width = 4;
    std::int32_t tolerance_height = 4;

    std::size_t press(MouseButton button, std::int32_t x, std::int32_t y, Clock::time_point now);
    std::size_t current_count() const { return m_count; }

private:
    Clock::time_point m_last_click{};
    std::int32_t m_last_x = 0;
    std::int32_t m_last_y = 0;
    std::size_t m_count = 0;
    MouseButton m_last_button = MouseButton::left();
};

struct WheelSettings {
    std::uint32_t scroll_lines = 3;
    std::uint32_t scroll_chars = 3;
};
// Notches as SDL reports them (positive y away from the user, positive x to
// the right) to a line delta: shift turns the vertical wheel horizontal, and
// tilting right scrolls toward negative x.
rizu::Point<float> wheel_lines(float notches_x, float notches_y, bool shift, WheelSettings settings);

enum class HitTestResult : std::uint8_t {
    Normal,
    ResizeTopLeft,
    ResizeTop,
    ResizeTopRight,
    ResizeRight,
    ResizeBottomRight,
    ResizeBottom,
    ResizeBottomLeft,
    ResizeLeft,
};

struct HitTestInput {
    rizu::Point<float> point;     // device pixels in the client area
    rizu::Size<float> size;       // client size, device pixels
    float resize_band = 6;        // device pixels
    bool hide_title_bar = false;  // no decorations: every edge is ours to offer
    bool resizable = true;
    bool maximized = false;
    bool fullscreen = false;
    std::optional<WindowControlArea> control;
};
HitTestResult hit_test(const HitTestInput& in);

// The caption buttons of a custom title bar, which the platform presses on
// the framework's behalf when no listener takes the clicks: a left press on
// Close, Max or Min followed by a left release on the same area.
class CaptionButtons {
public:
    // True when the press was taken as a caption-button press.
    bool press(MouseButton button, std::optional<WindowControlArea> area, bool handled);
    // The button to act on, if the release completes a press.
    std::optional<WindowControlArea> release(MouseButton button, std::optional<WindowControlArea> area,
                                             bool handled);

private:
    std::optional<WindowControlArea> m_pressed;
};

} // namespace rizu_linux::input
