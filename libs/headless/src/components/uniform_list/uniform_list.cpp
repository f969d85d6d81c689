/*
 * Draws a list whose rows share one height, building just the rows in view plus one to measure.
 * The measured height stands for each row, so the content height is a product and the visible
 * range a division of the scroll offset. Prepaint reports sizes to the scroll handle, settles the
 * offset, has the callback render the range and puts the rows in place; paint then draws what
 * prepaint stored. The vertical offset is 0 at the start of the list and grows negative as it
 * scrolls towards the end.
 */
#include "headless/components/uniform_list/uniform_list.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <rizu/window.hpp>

namespace headless {

namespace uniform_list_impl {

using rizu::Pixels;

// Negative values give 0; values past the range saturate.
std::size_t to_index(double v)
{
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0))
        return 0;
    // Converting a double that is out of range is undefined behaviour, so the limit is tested
    // before the cast.
    if (v >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(v);
}

rizu::Edges<rizu::Pixels> padding_px(const rizu::Style& style, rizu::Bounds<rizu::Pixels> bounds, rizu::Pixels rem)
{
    // The width is the base for relative padding on all four sides, top and bottom included, as in
    // CSS.
    const rizu::AbsoluteLength base(bounds.size.width);
    return {style.padding.top.to_pixels(base, rem), style.padding.right.to_pixels(base, rem),
            style.padding.bottom.to_pixels(base, rem), style.padding.left.to_pixels(base, rem)};
}

} // namespace uniform_list_impl


UniformList::UniformList(rizu::ElementId id, std::size_t count, RenderRange render_range)
    : item_count(count), render(std::make_shared<RenderRange>(std::move(render_range)))
{
    using namespace uniform_list_impl;
    interactivity_.element_id = std::move(id);
}

// Turns the offset into a half-open range of row positions. With h = 20, y = -50, a viewport of
// 100 and no border, first is floor(2.5) = 2 and end is ceil(7.5) = 8, so rows cut off at either
// edge are included. First is not limited to the count, so the caller has to check that it is
// below end.
std::pair<std::size_t, std::size_t> visible_rows(float border_top, float y, float viewport, float h,
                                                 std::size_t item_count)
{
    using namespace uniform_list_impl;
    // A height of 0 comes from a row that measured as nothing. Returning the full range avoids
    // dividing by it.
    if (h <= 0)
        return {0, item_count};
    const std::size_t first = to_index(std::floor(-(border_top + y) / h));
    const std::size_t end = to_index(std::ceil((viewport - y) / h));
    return {first, std::min(end, item_count)};
}

// Returns the new vertical offset, or nothing when the list should stay where it is. For h = 20, a
// viewport of 100, ten rows, y = 0 and Nearest on row 9 without an offset, the row's bottom at 200
// is below the view, so the target is 200 - 100 = 100 and the result is -100.
std::optional<float> scroll_to_item_offset(const DeferredScrollToItem& request, bool flipped, std::size_t item_count,
                                           float h, float viewport, float content_height, float y)
{
    using namespace uniform_list_impl;
    std::size_t ix = request.item_index;
    // A flipped list shows its last item first: of ten items, index 2 is at position 7. An index
    // past the end gives position 0 rather than wrapping around.
    if (flipped)
        ix = item_count >= ix + 1 ? item_count - (ix + 1) : 0;
    const float top = static_cast<float>(ix) * h;
    const float bottom = top + h;
    // The request's offset counts rows to keep free at the top of the view. A row that lies under
    // them counts as above the view.
    const float reserve = static_cast<float>(request.offset) * h;
    // Kept at 0 or more because clamp requires its upper bound not to be below its lower one.
    const float max = std::max(content_height - viewport, 0.0f);
    const bool above = top < reserve - y;
    const bool below = bottom > viewport - y;
    ScrollStrategy strategy = request.strategy;
    if (strategy == ScrollStrategy::Nearest) {
        // A row that sticks out at both ends is aligned by its top.
        if (above)
            strategy = ScrollStrategy::Top;
        else if (below)
            strategy = ScrollStrategy::Bottom;
        else
            return std::nullopt;
    } else if (!request.strict && !above && !below) {
        // Without strict, a row already in full view is left alone even if the strategy would put
        // it elsewhere.
        return std::nullopt;
    }
    float target;
    switch (strategy) {
    case ScrollStrategy::Top: target = top - reserve; break;
    // Centres the row in the space below the reserved rows. With h = 20, a viewport of 100, a
    // reserve of 20 and a top of 200, the target is 210 - 60 = 150, which puts the row's middle at
    // 60, halfway between 20 and 100.
    case ScrollStrategy::Center: target = top + h / 2 - ((viewport - reserve) / 2 + reserve); break;
    default: target = bottom - viewport; break;
    }
    return -std::clamp(target, 0.0f, max);
}

rizu::Size<rizu::Pixels> UniformList::measure_item(rizu::Window& window, rizu::App& app) const
{
    using namespace uniform_list_impl;
    if (item_count == 0)
        return {};
    // An index to measure that is past the end falls back to the last row. The callback runs for
    // this row in layout and again in prepaint, apart from the visible range, so it must cope with
    // repeated calls.
    const std::size_t ix = std::min(item_count - 1, item_to_measure);
    ItemElements items = (*render)(ix, ix + 1, window, app);
    if (items.empty())
        return {};
    return items.front().measure({rizu::AvailableSpace::min_content(), rizu::AvailableSpace::min_content()}, window,
                                 app);
}

rizu::AnyElement UniformList::into_any_element() &&
{
    return rizu::AnyElement::from(std::move(*this));
}

std::pair<rizu::LayoutId, std::monostate> UniformList::request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                      rizu::Window& window, rizu::App& app)
{
    using namespace uniform_list_impl;
    const rizu::Size<rizu::Pixels> item = measure_item(window, app);
    const std::size_t count = item_count;
    const ListSizing how = sizing;
    rizu::LayoutId layout = interactivity_.request_layout(
        id, window, app, [&](rizu::Style& style, rizu::Window& w, rizu::App&) {
            // Plain sizing leaves the size to the style; the other mode derives it from the rows.
            if (how == ListSizing::Plain)
                return w.request_layout(style, {});
            // Item size and count are captured by value because the layout engine calls this after
            // the present function has returned.
            return w.request_measured_layout(
                style, [item, count](rizu::Size<std::optional<rizu::Pixels>> known, rizu::Size<rizu::AvailableSpace> available,
                                     rizu::Window&, rizu::App&) {
                    const rizu::Pixels width = known.width ? *known.width
                                         : available.width.kind == rizu::AvailableSpace::Kind::Definite
                                             ? available.width.value
                                             : item.width;
                    rizu::Pixels height = rizu::Pixels(static_cast<float>(count) * item.height.value);
                    // A definite space caps the height and the rest is scrolled: 100 rows of 20
                    // want 2000, but get 500 if that is what is available.
                    if (available.height.kind == rizu::AvailableSpace::Kind::Definite)
                        height = std::min(height, available.height.value);
                    return rizu::Size<rizu::Pixels>{width, height};
                });
        });
    return {layout, {}};
}

UniformList::PrepaintState UniformList::prepaint(const std::optional<rizu::UniqueElementId>& id,
                                                 rizu::Bounds<rizu::Pixels> bounds, std::monostate&, rizu::Window& window,
                                                 rizu::App& app)
{
    using namespace uniform_list_impl;
    // Measured again because layout passes no state on to prepaint.
    const rizu::Size<rizu::Pixels> item = measure_item(window, app);
    const float h = item.height.value;
    const bool unconstrained = horizontal_sizing == ListHorizontalSizing::Unconstrained;
    PrepaintState out;

    rizu::Style resolved = interactivity_.compute_style(std::nullopt, nullptr, window, app);
    const rizu::Pixels rem = window.rem_size();
    const rizu::Edges<rizu::Pixels> border = resolved.border_widths_pixels(rem);
    const rizu::Edges<rizu::Pixels> padding = padding_px(resolved, bounds, rem);
    const float left = bounds.origin.x.value + border.left.value + padding.left.value;
    const float top = bounds.origin.y.value + border.top.value + padding.top.value;
    const float inner_width = bounds.size.width.value - padding.left.value - padding.right.value -
                              border.left.value - border.right.value;
    const float inner_height = bounds.size.height.value - padding.top.value - padding.bottom.value -
                               border.top.value - border.bottom.value;
    const float content_width = unconstrained ? std::max(inner_width, item.width.value) : inner_width;
    const float content_height = static_cast<float>(item_count) * h;

    std::optional<DeferredScrollToItem> request;
    if (scroll_handle) {
        scroll_handle->set_last_sizes({{rizu::Pixels(inner_width), rizu::Pixels(inner_height)},
                                       {rizu::Pixels(content_width), rizu::Pixels(content_height)}});
        // Taken before the offset is known and applied further down, once the offset has been
        // corrected.
        request = scroll_handle->take_pending();
    }

    out.hitbox = interactivity_.prepaint(
        id, bounds, {rizu::Pixels(content_width), rizu::Pixels(content_height)}, window, app,
        [&](rizu::Style&, rizu::Point<rizu::Pixels>, std::optional<rizu::Hitbox> hitbox, rizu::Window& w, rizu::App& a) {
            // An empty list returns before the offset is demanded, so it may do without one.
            if (item_count == 0)
                return hitbox;
            if (!interactivity_.scroll_offset)
                xstd::panic("a uniform list needs a scroll offset: let it scroll or track a handle");
            // A reference to the offset shared with the scrolling side. Corrections must be
            // written back through it as well as to the local copies, or the next frame starts
            // from the old value.
            rizu::Point<rizu::Pixels>& shared = *interactivity_.scroll_offset;
            float x = shared.x.value;
            float y = shared.y.value;
            // Pulls the list back when its content has shrunk: with a view of 100, content of 300
            // and y = -250, y becomes -200. An offset of 0 is left alone, so a short list at rest
            // stays at the top.
            if (y != 0 && y < inner_height - content_height) {
                y = inner_height - content_height;
                shared.y = rizu::Pixels(y);
            }
            if (unconstrained && x != 0 && border.left.value + content_width + border.right.value <= inner_width) {
                x = 0;
                shared.x = rizu::Pixels(0);
            }
            // Comes after the correction, so it judges visibility from a valid offset, and before
            // the range is computed, so the rows built are those of the new offset.
            if (request) {
                if (auto next = scroll_to_item_offset(*request, scroll_handle->is_flipped(), item_count, h,
                                                      inner_height, content_height, y)) {
                    y = *next;
                    shared.y = rizu::Pixels(y);
                }
            }
            const auto [first, end] = visible_rows(border.top.value, y, inner_height, h, item_count);
            const bool flipped = scroll_handle && scroll_handle->is_flipped();
            ItemElements items;
            if (first < end) {
                if (!flipped) {
                    items = (*render)(first, end, w, a);
                } else {
                    // Maps positions back to item indices. With ten items and positions 2 to 6,
                    // the callback gets 4 to 8; the reversal then puts item 7 at position 2 and
                    // item 4 at position 5.
                    const std::size_t from = item_count >= end ? item_count - end : 0;
                    const std::size_t to = item_count >= first ? item_count - first : 0;
                    items = (*render)(from, to, w, a);
                    std::reverse(items.begin(), items.end());
                }
            }
            // Widens the rows by the distance scrolled sideways, so they still reach the right
            // edge: at x = -30 a row starts 30 pixels further left and is 30 wider.
            const float item_width = inner_width + (unconstrained ? std::abs(x) : 0.0f);
            w.paint_context().with_content_mask(rizu::ContentMask<rizu::Pixels>{bounds}, [&] {
                // Counts from the first visible position, not from 0, as each origin is worked out
                // from the row's place in the full list.
                std::size_t row = first;
                for (rizu::AnyElement& element : items) {
                    const rizu::Point<rizu::Pixels> origin{rizu::Pixels(left + x),
                                                     rizu::Pixels(top + y + static_cast<float>(row) * h)};
                    // The row gets the shared height as a definite size, so its own content cannot
                    // shift the rows after it.
                    element.prepaint_as_root(origin,
                                             {rizu::AvailableSpace::definite(rizu::Pixels(item_width)),
                                              rizu::AvailableSpace::definite(rizu::Pixels(h))},
                                             w, a);
                    out.items.push_back(std::move(element));
                    ++row;
                }
            });
            // Built from the settled offset. First and end are positions from the top, so in a
            // flipped list they differ from the indices the callback received. The origin moves
            // with the scroll while the size stays that of the view.
            const UniformListDecorationInput input{first,
                                                   end,
                                                   {{rizu::Pixels(left + x), rizu::Pixels(top + y)},
                                                    {rizu::Pixels(inner_width), rizu::Pixels(inner_height)}},
                                                   {rizu::Pixels(x), rizu::Pixels(y)},
                                                   rizu::Pixels(h),
                                                   item_count};
            for (const UniformListDecoration& decoration : decorations) {
                rizu::AnyElement element = decoration(input, w, a);
                element.prepaint_as_root({rizu::Pixels(left + x), rizu::Pixels(top + y)},
                                         {rizu::AvailableSpace::definite(rizu::Pixels(inner_width)),
                                          rizu::AvailableSpace::definite(rizu::Pixels(inner_height))},
                                         w, a);
                out.decorations.push_back(std::move(element));
            }
            return hitbox;
        });
    return out;
}

void UniformList::paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                        std::monostate&, PrepaintState& state, rizu::Window& window, rizu::App& app)
{
    using namespace uniform_list_impl;
    // Rows are painted before decorations, so decorations lie on top. The hitbox has to be the one
    // prepaint registered for this frame.
    interactivity_.paint(id, bounds, state.hitbox, window, app, [&](rizu::Style&, rizu::Window& w, rizu::App& a) {
        for (rizu::AnyElement& item : state.items)
            item.paint(w, a);
        for (rizu::AnyElement& decoration : state.decorations)
            decoration.paint(w, a);
    });
}

} // namespace headless
