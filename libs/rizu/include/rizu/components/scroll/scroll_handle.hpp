#pragma once

// Scroll state shared between a scrollable element and whoever drives it
// from outside (scroll areas, scrollbars). The offset is the translation
// applied to the children, so it is never positive after a prepaint: (0, 0)
// shows the start of the content, (-max_x, -max_y) its end. Clones share one
// state. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/geometry.hpp>
#include <rizu/style.hpp>

namespace rizu {

class ScrollHandle {
public:
    struct ActiveItem {
        std::size_t index = 0;
        bool align_top = false;
    };

    ScrollHandle();

    // --- queries ---
    Point<Pixels> offset() const { return *m_state->offset; }
    Bounds<Pixels> bounds() const { return m_state->bounds; }
    Size<Pixels> max_offset() const { return m_state->max_offset; }
    const std::vector<Bounds<Pixels>>& child_bounds() const { return m_state->child_bounds; }
    Point<Overflow> overflow() const { return m_state->overflow; }

    // --- requests ---
    // Not clamped here: the next prepaint clamps.
    void set_offset(Point<Pixels> offset);
    void scroll_to_item(std::size_t index, bool align_top = false) { m_state->active_item = {index, align_top}; }
    void scroll_to_bottom() { m_state->scroll_to_bottom = true; }

    // --- frame steps of the element that tracks the handle ---
    // The cell the element reads its scroll offset from.
    std::shared_ptr<Point<Pixels>> offset_cell() const { return m_state->offset; }
    // Replaces the children's bounds, then brings a pending item into view
    // against the bounds and overflow of the previous prepaint.
    void set_child_bounds(std::vector<Bounds<Pixels>> child_bounds);
    // Stores the overflow and takes the one-shot scroll-to-bottom request.
    bool begin_clamp(Point<Overflow> overflow);
    void end_clamp(Size<Pixels> max_offset, Bounds<Pixels> bounds);

    bool operator==(const ScrollHandle& other) const { return m_state == other.m_state; }

private:
    struct State {
        std::vector<Bounds<Pixels>> child_bounds;
        std::optional<ActiveItem> active_item;
        std::shared_ptr<Point<Pixels>> offset = std::make_shared<Point<Pixels>>();
        Bounds<Pixels> bounds{};
        Size<Pixels> max_offset{};
        Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
        bool scroll_to_bottom = false;
    };
    std::shared_ptr<State> m_state;
};

// Clamps a scroll offset at prepaint: the largest distance each axis may
// scroll (rounded to hundredths so that layout noise never makes an element
// scrollable) and the offset clamped into [-max, 0]. With a handle the
// overflow, maximum and bounds are stored in it and a pending scroll to the
// bottom is applied.
Point<Pixels> clamp_scroll_position(Point<Pixels>& offset, ScrollHandle* handle, Bounds<Pixels> bounds,
                                    Edges<Pixels> padding, Size<Pixels> content_size, Point<Overflow> overflow);

} // namespace rizu
