/*
 * Places a stack of toasts above the window's content, beside a rectangle that is to stay clear.
 * The stack sits in a deferred layer, so it is placed after the marker in the ordinary tree has
 * written its bounds into the shared keep-clear record. Prepaint measures the toasts, picks the
 * area that holds the most of the newest ones and keeps just those for paint. The timer works
 * apart from this: when its delay is over it emits Awaiting to a toast's renderer, which sets off
 * the toast's slide out.
 */
#include "headless/components/toaster/toaster.hpp"

#include <rizu/task.hpp>
#include <rizu/window.hpp>


namespace headless {

namespace toaster_impl {

// Laid out in place but prepainted and painted after the rest of the
// window, above it, in priority order.
class Deferred {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    Deferred(rizu::AnyElement child, std::uint32_t priority) : m_child(std::move(child)), m_priority(priority) {}

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App& app)
    {
        return {m_child->request_layout(window, app), {}};
    }
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
                            rizu::Window& window, rizu::App&)
    {
        // The window takes ownership of the child here, so this element has nothing left to paint.
        // Layout must come first, since it reads the child that this step removes.
        rizu::AnyElement child = std::move(*m_child);
        m_child.reset();
        window.defer_draw(std::move(child), window.element_offset(), m_priority);
        return {};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
               std::monostate&, rizu::Window&, rizu::App&)
    {
    }

private:
    std::optional<rizu::AnyElement> m_child;
    std::uint32_t m_priority;
};

// Parameters are taken by value because the coroutine is suspended for the whole timeout, long
// after the caller's own variables are gone. It holds the renderer's id rather than its entity
// handle.
rizu::Task<void> toast_timer(rizu::AsyncApp async, rizu::EntityId renderer, std::string id,
                             rizu::Duration timeout)
{
    co_await async.background_executor().timer(timeout);
    XLOG_DEBUG(toaster_log_target, "dismiss, toast_id={}", id);
    (void)rizu::log_err(async.update([&](rizu::App& app) {
        app.emit(renderer, ToastEvent{ToastStatus::Awaiting});
    }));
}

} // namespace toaster_impl

// Detaches the task, so the caller gets no handle to cancel it with. The toast's id serves the log
// line alone; the event is addressed by the renderer's entity id.
void start_toast_timer(rizu::App& app, rizu::Entity<ToastElementRenderer> renderer, rizu::ElementId id,
                       rizu::Duration timeout)
{
    XLOG_DEBUG(toaster_log_target, "toast_timeout={}ms",
               std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
    // Runs to its end even when the toast is closed earlier: a second
    // `Awaiting` changes nothing.
    app.foreground_executor()
        .spawn(toaster_impl::toast_timer(app.to_async(), renderer.entity_id(), id.to_string(), timeout))
        .detach();
}

namespace toaster_impl {

// A rectangle of the window, in pixels.
struct Area {
    float left = 0, top = 0, right = 0, bottom = 0;
    // Sides can cross when the rectangle leaves no room. With left at 8 and right at -8 the width
    // is 0, not -16.
    float width() const { return std::max(0.0f, right - left); }
    float height() const { return std::max(0.0f, bottom - top); }
};

// The places beside the kept-clear rectangle, the side the stack leans to
// first.
std::vector<Area> candidate_areas(const Area& whole, const std::optional<rizu::Bounds<rizu::Pixels>>& clear,
                                  ToasterPosition position, float gap)
{
    if (!clear)
        return {whole};
    const Area k{clear->left().value, clear->top().value, clear->right().value, clear->bottom().value};
    // A rectangle that lies outside the usable area, or merely touches its edge, takes no room
    // from the stack.
    if (k.right <= whole.left || k.left >= whole.right || k.bottom <= whole.top || k.top >= whole.bottom)
        return {whole};
    // Each strip spans the usable area in one direction and stops a gap short of the rectangle in
    // the other. With a usable height of 8 to 592, a rectangle from 200 to 300 and a gap of 8,
    // above is 8 to 192 and below is 308 to 592. The strips overlap at the corners, which does no
    // harm as just one is used.
    const Area above{whole.left, whole.top, whole.right, std::min(whole.bottom, k.top - gap)};
    const Area below{whole.left, std::max(whole.top, k.bottom + gap), whole.right, whole.bottom};
    const Area left{whole.left, whole.top, std::min(whole.right, k.left - gap), whole.bottom};
    const Area right{std::max(whole.left, k.right + gap), whole.top, whole.right, whole.bottom};
    // Depends on the order of the enum: the top positions have to be declared before the bottom
    // ones, with TopRight last among them.
    const bool at_top = position <= ToasterPosition::TopRight;
    const bool at_start = position == ToasterPosition::TopLeft || position == ToasterPosition::BottomLeft;
    std::vector<Area> areas;
    // The order settles ties, because the caller switches only to an area that holds strictly more
    // toasts. A top stack thus tries the strip above first and the one below last.
    areas.push_back(at_top ? above : below);
    areas.push_back(at_start ? right : left);
    areas.push_back(at_start ? left : right);
    areas.push_back(at_top ? below : above);
    return areas;
}

// How many of the newest toasts fit in `area`, one under the other.
std::size_t fitting(const Area& area, const std::vector<rizu::Size<rizu::Pixels>>& sizes, float gap, float& used)
{
    std::size_t count = 0;
    used = 0;
    // The newest toasts are at the back. Counting stops at the first that does not fit, even if an
    // older one would, so the result is an unbroken run at the end of the list; the caller relies
    // on this to find its first row.
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        // The gap counts only between toasts. With heights of 40 and a gap of 12 the totals are
        // 40, 92 and 144, so a height of 100 holds two and used ends at 92.
        const float need = used + (count > 0 ? gap : 0) + it->height.value;
        // The half pixel absorbs rounding in measured sizes.
        if (it->width.value > area.width() + 0.5f || need > area.height() + 0.5f)
            break;
        used = need;
        ++count;
    }
    return count;
}

// The stack, placed when the deferred layer is prepainted: by then the rest
// of the window is laid out and the kept-clear rectangle is known. Each
// toast is a root of its own at the place worked out here.
class ToastStack {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::vector<rizu::AnyElement>;

    ToastStack(std::vector<rizu::AnyView> toasts, ToasterPlacement placement)
        : m_toasts(std::move(toasts)), m_placement(std::move(placement))
    {
    }

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App&)
    {
        rizu::Style style;
        // Absolute and without layout children, so the stack takes no room in the flow. Its own
        // bounds are ignored later; the viewport decides the places.
        style.position = rizu::Position::Absolute;
        return {window.request_layout(style, {}), {}};
    }

    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
                           rizu::Window& window, rizu::App& app)
    {
        const rizu::Size<rizu::Pixels> viewport = window.viewport_size();
        constexpr float edge = 8;
        const float gap = 0.75f * window.rem_size().value;
        const Area whole{edge, edge + m_placement.top_inset, viewport.width.value - edge, viewport.height.value - edge};
        const auto position = m_placement.position;
        // Each toast in a box of its own size: the box is placed, and the
        // toast's slide (an offset from its place) moves it within.
        std::vector<rizu::AnyElement> rows;
        std::vector<rizu::Size<rizu::Pixels>> sizes;
        for (rizu::AnyView& view : m_toasts) {
            rizu::Div row;
            row.style().display = rizu::Display::Flex;
            row.style().flex_direction = rizu::FlexDirection::Column;
            // The views are moved out, so one stack element can be prepainted only once.
            std::move(row).child(std::move(view).into_any_element());
            rows.push_back(std::move(row).into_any_element());
            // Measured at max content, so a toast reports the size it wants before any area is
            // chosen. Sizes and rows share their indices.
            sizes.push_back(rows.back().measure(
                {rizu::AvailableSpace::max_content(), rizu::AvailableSpace::max_content()}, window, app));
        }
        // Read at this late point because the marker fills the bounds in during its own prepaint.
        // Without a record or recorded bounds the whole area is used.
        const auto keep_clear = m_placement.keep_clear ? m_placement.keep_clear->bounds : std::nullopt;
        Area area = whole;
        std::size_t shown = 0;
        float used = 0;
        for (const Area& candidate : candidate_areas(whole, keep_clear, position, edge)) {
            float candidate_used = 0;
            const std::size_t count = fitting(candidate, sizes, gap, candidate_used);
            // Strictly more, so an equal count keeps the earlier, preferred area.
            if (count > shown) {
                area = candidate;
                shown = count;
                used = candidate_used;
            }
        }
        // A window too small for any toast beside the rectangle still shows
        // the newest one.
        if (shown == 0 && !sizes.empty()) {
            // No candidate was taken, so the area is still the whole one and this toast may cover
            // the kept-clear rectangle.
            shown = 1;
            used = sizes.back().height.value;
        }
        XLOG_DEBUG(toaster_log_target, "toast_entities.len={}", shown);

        const bool at_top = position <= ToasterPosition::TopRight;
        // Rows run downwards in both cases, so a bottom stack starts higher by its full height:
        // with a bottom of 592 and 92 used, the first row is at 500 and the newest ends at 592.
        float y = at_top ? area.top : area.bottom - used;
        PrepaintState placed;
        // Skips the oldest toasts that found no room. With five rows and two shown it starts at
        // index 3.
        for (std::size_t i = rows.size() - shown; i < rows.size(); ++i) {
            const float width = sizes[i].width.value;
            float x = area.right - width;
            if (position == ToasterPosition::TopLeft || position == ToasterPosition::BottomLeft)
                x = area.left;
            else if (position == ToasterPosition::TopCenter || position == ToasterPosition::BottomCenter)
                x = area.left + (area.width() - width) / 2;
            rows[i].prepaint_at({rizu::Pixels(x), rizu::Pixels(y)}, window, app);
            y += sizes[i].height.value + gap;
            // Paint sees only what is stored here, so a toast left out is measured but not drawn.
            placed.push_back(std::move(rows[i]));
        }
        return placed;
    }

    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
               PrepaintState& placed, rizu::Window& window, rizu::App& app)
    {
        for (rizu::AnyElement& toast : placed)
            toast.paint(window, app);
    }

private:
    std::vector<rizu::AnyView> m_toasts;
    ToasterPlacement m_placement;
};

// Records its box, which fills its parent, when laid out.
class KeepClearMarker {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    explicit KeepClearMarker(SharedToastKeepClear keep_clear) : m_keep_clear(std::move(keep_clear)) {}

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App&)
    {
        rizu::Style style;
        style.position = rizu::Position::Absolute;
        // Zero insets on an absolute box stretch it to its containing block without moving the
        // siblings.
        style.inset = rizu::Edges<rizu::Length>::all(rizu::Length(rizu::Pixels(0)));
        return {window.request_layout(style, {}), {}};
    }
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels> bounds,
                            std::monostate&, rizu::Window&, rizu::App&)
    {
        if (m_keep_clear)
            m_keep_clear->bounds = bounds;
        return {};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
               std::monostate&, rizu::Window&, rizu::App&)
    {
    }

private:
    SharedToastKeepClear m_keep_clear;
};

} // namespace toaster_impl

// Place the marker in the ordinary tree and give it the same shared record as the toaster's
// placement; otherwise the stack never sees the bounds.
rizu::AnyElement toast_keep_clear_marker(SharedToastKeepClear keep_clear)
{
    return rizu::AnyElement::from(toaster_impl::KeepClearMarker(std::move(keep_clear)));
}

// The wrapper has to be outermost: it is what delays the stack's prepaint until the marker's
// bounds are written.
rizu::AnyElement toaster_element(std::vector<rizu::AnyView> toasts, ToasterPlacement placement)
{
    return rizu::AnyElement::from(toaster_impl::Deferred(
        rizu::AnyElement::from(toaster_impl::ToastStack(std::move(toasts), std::move(placement))), 0));
}

} // namespace headless
