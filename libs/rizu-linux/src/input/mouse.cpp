/*
 * Works out click counts, scroll distances, resize edges and caption-button clicks from plain
 * values the caller passes in. Only ClickState and CaptionButtons keep anything between calls: one
 * remembers the last press, the other a press awaiting its release.
 */
#include "input/mouse.hpp"

#include <cstdlib>
#include <utility>

namespace rizu_linux::input {

std::size_t ClickState::press(MouseButton button, std::int32_t x, std::int32_t y, Clock::time_point now)
{
    const bool continues = button == m_last_button && now - m_last_click < double_click_interval &&
                           std::abs(x - m_last_x) <= tolerance_width && std::abs(y - m_last_y) <= tolerance_height;
    // Each press is measured from the one before, not the first: presses at 0, 400 and 800 ms in
    // one place count 1, 2, 3 by default, while a gap of exactly 500 ms starts again at 1.
    m_count = continues ? m_count + 1 : 1;
    m_last_click = now;
    m_last_x = x;
    m_last_y = y;
    m_last_button = button;
    return m_count;
}

rizu::Point<float> wheel_lines(float notches_x, float notches_y, bool shift, WheelSettings settings)
{
    const auto lines = static_cast<float>(settings.scroll_lines);
    const auto chars = static_cast<float>(settings.scroll_chars);
    // Vertical movement wins: horizontal notches count only when there is none.
    if (notches_y != 0.0f) {
        if (shift)
            return {notches_y * chars, 0.0f};
        return {0.0f, notches_y * lines};
    }
    return {-notches_x * chars, 0.0f};
}

HitTestResult hit_test(const HitTestInput& in)
{
    if (in.fullscreen)
        return HitTestResult::Normal;
    // Comes before the edges, so a caption button reaching into the resize band keeps its clicks.
    if (in.control && *in.control != WindowControlArea::Drag)
        return HitTestResult::Normal;
    if (in.hide_title_bar && in.resizable && !in.maximized) {
        const float x = in.point.x, y = in.point.y, band = in.resize_band;
        const bool left = x < band, right = x >= in.size.width - band;
        const bool top = y < band, bottom = y >= in.size.height - band;
        // Corners go first, since a corner point also passes the plain edge tests below. With a
        // width of 800 and a band of 6, x = 794 is already right.
        if (top && left)
            return HitTestResult::ResizeTopLeft;
        if (top && right)
            return HitTestResult::ResizeTopRight;
        if (bottom && left)
            return HitTestResult::ResizeBottomLeft;
        if (bottom && right)
            return HitTestResult::ResizeBottomRight;
        if (top)
            return HitTestResult::ResizeTop;
        if (bottom)
            return HitTestResult::ResizeBottom;
        if (left)
            return HitTestResult::ResizeLeft;
        if (right)
            return HitTestResult::ResizeRight;
    }
    // Drag areas stay ours: the framework sees the press before any move starts.
    return HitTestResult::Normal;
}

bool CaptionButtons::press(MouseButton button, std::optional<WindowControlArea> area, bool handled)
{
    if (handled || button != MouseButton::left() || !area || *area == WindowControlArea::Drag)
        return false;
    m_pressed = area;
    return true;
}

std::optional<WindowControlArea> CaptionButtons::release(MouseButton button, std::optional<WindowControlArea> area,
                                                         bool handled)
{
    // Cleared before the checks, so a release that fails them still ends the pending press.
    auto pressed = std::exchange(m_pressed, std::nullopt);
    if (handled || !pressed || button != MouseButton::left() || area != pressed)
        return std::nullopt;
    return pressed;
}

} // namespace rizu_linux::input
