/*
 * Holds a scroll offset and keeps it within the content. Offsets run from -max to 0, so scrolling
 * down makes them more negative. clamp_scroll_position brackets its work with begin_clamp and
 * end_clamp, which store the overflow, limits and bounds; set_child_bounds later uses the stored
 * overflow and bounds to bring a requested child into view.
 */
#include <rizu/components/scroll/scroll_handle.hpp>

#include <cmath>

#include <fmt/format.h>
#include <xlog/log.hpp>

namespace rizu {

namespace {

// Comparisons in the IEEE total order, where -0 sorts below +0.
bool total_less(float a, float b)
{
    if (a == b)
        return std::signbit(a) && !std::signbit(b);
    return a < b;
}

// Rounding to hundredths keeps a stray overflow such as 0.004px from making the content
// scrollable.
float round2(float v) { return std::round(v * 100.f) / 100.f; }

float clamp_total(float v, float lo, float hi)
{
    if (total_less(v, lo))
        return lo;
    if (total_less(hi, v))
        return hi;
    return v;
}

// Moves `o` so that the child span [c, c + cs) shows inside [b, b + bs).
float bring_into_view(float o, float c, float cs, float b, float bs)
{
    // A child larger than the view is aligned at its start. Otherwise the offset moves just far
    // enough: view 0 to 100, child 150 to 170 and o = 0 give 100 - 170 = -70, which shows the
    // child at 80 to 100.
    if (total_less(bs, cs))
        return b - c;
    if (total_less(c + o, b))
        return b - c;
    if (total_less(b + bs, c + cs + o))
        return (b + bs) - (c + cs);
    return o;
}

} // namespace

ScrollHandle::ScrollHandle() : m_state(std::make_shared<State>()) {}

void ScrollHandle::set_offset(Point<Pixels> offset)
{
    XLOG_DEBUG("rizu::components::scroll::scroll_handle", "set_offset, position={}",
                      fmt::format("({}, {})", offset.x.value, offset.y.value));
    *m_state->offset = offset;
}

void ScrollHandle::set_child_bounds(std::vector<Bounds<Pixels>> child_bounds)
{
    State& s = *m_state;
    s.child_bounds = std::move(child_bounds);
    // An index beyond the current children leaves the request pending for a later call.
    if (!s.active_item || s.active_item->index >= s.child_bounds.size())
        return;
    const Bounds<Pixels>& c = s.child_bounds[s.active_item->index];
    const Bounds<Pixels>& b = s.bounds;
    Point<Pixels>& o = *s.offset;
    if (s.active_item->align_top)
        o.y = b.origin.y - c.origin.y;
    else if (s.overflow.y == Overflow::Scroll)
        o.y = px(bring_into_view(o.y.value, c.origin.y.value, c.size.height.value, b.origin.y.value,
                                 b.size.height.value));
    if (s.overflow.x == Overflow::Scroll)
        o.x = px(bring_into_view(o.x.value, c.origin.x.value, c.size.width.value, b.origin.x.value,
                                 b.size.width.value));
    s.active_item.reset();
}

bool ScrollHandle::begin_clamp(Point<Overflow> overflow)
{
    m_state->overflow = overflow;
    // The request is used up by reading it, so it affects a single clamp.
    bool bottom = m_state->scroll_to_bottom;
    m_state->scroll_to_bottom = false;
    return bottom;
}

void ScrollHandle::end_clamp(Size<Pixels> max_offset, Bounds<Pixels> bounds)
{
    m_state->max_offset = max_offset;
    m_state->bounds = bounds;
}

Point<Pixels> clamp_scroll_position(Point<Pixels>& offset, ScrollHandle* handle, Bounds<Pixels> bounds,
                                    Edges<Pixels> padding, Size<Pixels> content_size, Point<Overflow> overflow)
{
    bool to_bottom = handle ? handle->begin_clamp(overflow) : false;
    float max_x = round2(padding.left.value + padding.right.value + content_size.width.value -
                         bounds.size.width.value);
    float max_y = round2(padding.top.value + padding.bottom.value + content_size.height.value -
                         bounds.size.height.value);
    max_x = max_x > 0 ? max_x : 0.f;
    max_y = max_y > 0 ? max_y : 0.f;
    // Content 480 with padding 10 + 10 in bounds of 300 gives max 200, so an offset of -250
    // becomes -200. Content that fits pins the offset to zero.
    offset.x = px(clamp_total(offset.x.value, -max_x, 0.f));
    offset.y = px(to_bottom ? -max_y : clamp_total(offset.y.value, -max_y, 0.f));
    if (handle)
        handle->end_clamp({px(max_x), px(max_y)}, bounds);
    return offset;
}

} // namespace rizu
