/*
 * Lays out and paints a scrolling row or column while building only the items near the viewport.
 * request_layout turns the caller's item sizes into extents and running offsets, kept under the
 * element id from frame to frame. prepaint combines them with the scroll offset, asks
 * virtual_range which items to build and places each one itself; paint then draws what prepaint
 * left in its state. The three must run in that order, since prepaint dereferences the m_state
 * that request_layout fills.
 */
#include "headless/components/virtual_list/virtual_list.hpp"

#include <algorithm>

#include <rizu/window.hpp>

namespace headless {

namespace virtual_list_impl {

using rizu::Pixels;

// Both dimensions are compared exactly, with no tolerance, so a change in the cross dimension
// alone also counts as a change.
bool same_sizes(const std::vector<rizu::Size<rizu::Pixels>>& a, const std::vector<rizu::Size<rizu::Pixels>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].width.value == b[i].width.value && a[i].height.value == b[i].height.value))
            return false;
    return true;
}

// The first index whose running total of extents exceeds `limit`; `count`
// when none does.
std::size_t first_past(const VirtualListState& s, std::size_t count, float limit)
{
    const std::size_t n = std::min(count, s.extents.size());
    // Binary search over the ends of the items, offset plus extent, which must not decrease from
    // one item to the next. With ends 20, 40, 60 and a limit of 40 the answer is 2, since an end
    // equal to the limit is not past it.
    std::size_t lo = 0;
    std::size_t hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (s.offsets[mid] + s.extents[mid] > limit)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo == n ? count : lo;
}

} // namespace virtual_list_impl


VirtualList::VirtualList(rizu::ElementId id, Axis list_axis, std::size_t count, ItemSizes item_sizes,
                         RenderRange render_range)
    : axis(list_axis), item_count(count), sizes(std::move(item_sizes)),
      render(std::make_shared<RenderRange>(std::move(render_range)))
{
    using namespace virtual_list_impl;
    interactivity_.element_id = std::move(id);
}

// Answers a half-open range of indices. The offset goes negative as the list scrolls, so its
// negation is the distance scrolled. With 100 items of extent 20, no border, an offset of -50 and
// a viewport of 100, the first end past 50 belongs to item 2 and the first past 150 to item 7,
// which gives 2 up to but not including 9.
std::pair<std::size_t, std::size_t> virtual_range(const VirtualListState& state, std::size_t item_count,
                                                  float leading_border, float offset, float viewport)
{
    using namespace virtual_list_impl;
    std::size_t first = first_past(state, item_count, -(offset + leading_border));
    if (first >= item_count)
        first = 0;
    const std::size_t k = first_past(state, item_count, viewport - offset);
    // Item k is the one that reaches past the far edge, so k + 1 would already close the range
    // around it. The further 1 builds one item beyond the edge.
    const std::size_t end = k >= item_count ? item_count : std::min(k + 2, item_count);
    return {first, end};
}

rizu::AnyElement VirtualList::into_any_element() &&
{
    return rizu::AnyElement::from(std::move(*this));
}

std::pair<rizu::LayoutId, std::monostate> VirtualList::request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                      rizu::Window& window, rizu::App& app)
{
    using namespace virtual_list_impl;
    if (!id)
        xstd::panic("a virtual list needs an element id");
    if (scroll_handle)
        interactivity_.tracked_scroll_handle = *scroll_handle;
    const bool horizontal = axis == Axis::Horizontal;
    const rizu::Pixels rem = window.rem_size();
    const rizu::DefiniteLength gap_length =
        horizontal ? interactivity_.base_style.gap.width.value_or(rizu::DefiniteLength(rizu::Pixels(0)))
                   : interactivity_.base_style.gap.height.value_or(rizu::DefiniteLength(rizu::Pixels(0)));
    const float gap = gap_length.to_pixels(rizu::AbsoluteLength(rizu::Pixels(0)), rem).value;
    m_state = window.with_element_state<VirtualListState>(*id, [&](std::optional<VirtualListState> previous,
                                                                   rizu::Window&) {
        VirtualListState state = previous ? std::move(*previous) : VirtualListState{};
        // The handles are compared before the items, and a match keeps the stored offsets as they
        // are. With no sizes at all the test fails, and the block below leaves empty vectors and a
        // total of 0.
        const bool same = state.sizes && sizes && (state.sizes == sizes || same_sizes(*state.sizes, *sizes));
        if (!same) {
            const std::vector<rizu::Size<rizu::Pixels>> empty;
            const auto& list = sizes ? *sizes : empty;
            state.extents.assign(list.size(), 0);
            state.offsets.assign(list.size(), 0);
            state.total = 0;
            // An extent takes in the gap after its item, save for the last item. Three items of 20
            // with a gap of 5 give extents 25, 25, 20, offsets 0, 25, 50 and a total of 70.
            for (std::size_t i = 0; i < list.size(); ++i) {
                state.extents[i] = (horizontal ? list[i].width.value : list[i].height.value) +
                                   (i + 1 == item_count ? 0.0f : gap);
                state.offsets[i] = i == 0 ? 0 : state.offsets[i - 1] + state.extents[i - 1];
                state.total += state.extents[i];
            }
            state.sizes = sizes;
        }
        return std::pair(state, state);
    });
    // The style is laid out with no children, so the items have no part in the list's own box;
    // prepaint lays each one out as a root.
    rizu::LayoutId layout = interactivity_.request_layout(
        id, window, app, [](rizu::Style& style, rizu::Window& w, rizu::App&) { return w.request_layout(style, {}); });
    return {layout, {}};
}

VirtualList::PrepaintState VirtualList::prepaint(const std::optional<rizu::UniqueElementId>& id,
                                                 rizu::Bounds<rizu::Pixels> bounds, std::monostate&, rizu::Window& window,
                                                 rizu::App& app)
{
    using namespace virtual_list_impl;
    const VirtualListState& state = *m_state;
    const bool horizontal = axis == Axis::Horizontal;
    PrepaintState out;

    // One item is built and measured at its smallest to estimate the size across the axis. It is
    // item 1, or item 0 in a list of one, so the render callback must expect requests outside the
    // visible range. An empty answer leaves the sample at zero.
    rizu::Size<rizu::Pixels> sample{};
    if (item_count > 0) {
        const std::size_t ix = item_count == 1 ? 0 : 1;
        ItemElements one = (*render)(ix, ix + 1, window, app);
        if (!one.empty())
            sample = one.front().measure({rizu::AvailableSpace::min_content(), rizu::AvailableSpace::min_content()},
                                         window, app);
    }
    rizu::Style resolved = interactivity_.compute_style(std::nullopt, nullptr, window, app);
    const rizu::Pixels rem = window.rem_size();
    const rizu::Edges<rizu::Pixels> border = resolved.border_widths_pixels(rem);
    const rizu::AbsoluteLength base(bounds.size.width);
    const rizu::Edges<rizu::Pixels> padding{resolved.padding.top.to_pixels(base, rem), resolved.padding.right.to_pixels(base, rem),
                                      resolved.padding.bottom.to_pixels(base, rem),
                                      resolved.padding.left.to_pixels(base, rem)};
    const float along_frame = horizontal ? padding.left.value + padding.right.value + border.left.value + border.right.value
                                         : padding.top.value + padding.bottom.value + border.top.value + border.bottom.value;
    const float inner_cross = horizontal ? bounds.size.height.value - padding.top.value - padding.bottom.value -
                                               border.top.value - border.bottom.value
                                         : bounds.size.width.value - padding.left.value - padding.right.value -
                                               border.left.value - border.right.value;
    const float along_content = state.total + along_frame;
    const float cross_content =
        std::max(inner_cross, (horizontal ? sample.height.value : sample.width.value) + along_frame);
    const rizu::Size<rizu::Pixels> content = horizontal ? rizu::Size<rizu::Pixels>{rizu::Pixels(along_content), rizu::Pixels(cross_content)}
                                                  : rizu::Size<rizu::Pixels>{rizu::Pixels(cross_content), rizu::Pixels(along_content)};
    // The callback below reads the offset through scroll_handle, so a handle must exist before it
    // runs. One made here is also given to the interactivity, so both follow the same scroll
    // position.
    if (!scroll_handle) {
        scroll_handle.emplace();
        interactivity_.tracked_scroll_handle = *scroll_handle;
    }

    out.hitbox = interactivity_.prepaint(
        id, bounds, content, window, app,
        [&](rizu::Style&, rizu::Point<rizu::Pixels>, std::optional<rizu::Hitbox> hitbox, rizu::Window& w, rizu::App& a) {
            if (item_count == 0)
                return hitbox;
            const float viewport = horizontal ? bounds.size.width.value - padding.left.value - padding.right.value -
                                                    border.left.value - border.right.value
                                              : bounds.size.height.value - padding.top.value - padding.bottom.value;
            rizu::Point<rizu::Pixels> offset = scroll_handle->offset();
            // A reference into the local offset, so the correction below also moves the x or y
            // worked out for each item.
            float& along = horizontal ? offset.x.value : offset.y.value;
            // Stops a scrolled list at its end. With a viewport of 100 and content of 300 the
            // lowest offset is -200, so a stored -250 becomes -200.
            if (along != 0)
                along = std::max(along, viewport - along_content);
            const auto [first, end] = virtual_range(state, item_count, horizontal ? border.left.value : border.top.value,
                                                    along, viewport);
            // The callback must answer the elements in index order, because the loop below pairs
            // them with extents by counting up from first.
            ItemElements items = first < end ? (*render)(first, end, w, a) : ItemElements{};
            const float cross_inner_for_items = horizontal ? bounds.size.height.value - padding.top.value - padding.bottom.value
                                                           : inner_cross;
            w.paint_context().with_content_mask(rizu::ContentMask<rizu::Pixels>{bounds}, [&] {
                std::size_t ix = first;
                for (rizu::AnyElement& element : items) {
                    const float extent = ix < state.extents.size() ? state.extents[ix] : 0.0f;
                    const float start = ix < state.offsets.size() ? state.offsets[ix] : 0.0f;
                    float x = bounds.origin.x.value + border.left.value + padding.left.value + offset.x.value;
                    float y = bounds.origin.y.value + padding.top.value + border.top.value + offset.y.value;
                    (horizontal ? x : y) += start;
                    const rizu::Size<rizu::AvailableSpace> space =
                        horizontal ? rizu::Size<rizu::AvailableSpace>{rizu::AvailableSpace::definite(rizu::Pixels(extent)),
                                                                      rizu::AvailableSpace::definite(rizu::Pixels(cross_inner_for_items))}
                                   : rizu::Size<rizu::AvailableSpace>{rizu::AvailableSpace::definite(rizu::Pixels(cross_inner_for_items)),
                                                                      rizu::AvailableSpace::definite(rizu::Pixels(extent))};
                    element.prepaint_as_root({rizu::Pixels(x), rizu::Pixels(y)}, space, w, a);
                    out.items.push_back(std::move(element));
                    ++ix;
                }
            });
            return hitbox;
        });
    return out;
}

void VirtualList::paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                        std::monostate&, PrepaintState& state, rizu::Window& window, rizu::App& app)
{
    using namespace virtual_list_impl;
    interactivity_.paint(id, bounds, state.hitbox, window, app, [&](rizu::Style&, rizu::Window& w, rizu::App& a) {
        for (rizu::AnyElement& item : state.items)
            item.paint(w, a);
    });
}

} // namespace headless
