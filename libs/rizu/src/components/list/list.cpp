/*
 * Lays out, prepaints and paints a scrolling list whose items are rendered on demand, with
 * measurements and scroll position kept in the list state. Layout either takes the size from the
 * style alone or measures items first. Prepaint then has the state lay out the visible items for
 * the final bounds, and paint draws them and registers a wheel listener carrying this frame's
 * scroll top. The bounds stored at the end of prepaint feed the next frame's layout and its check
 * for a changed width.
 */
#include <rizu/components/list/list.hpp>

#include <cmath>

#include <rizu/app.hpp>
#include <rizu/input.hpp>
#include <rizu/window.hpp>

namespace rizu {

namespace {

// Vertical fractions resolve against the height and horizontal ones against the width: 0.1 all
// round in a 200 by 100 box gives 10 at top and bottom and 20 at the sides.
Edges<Pixels> resolve_padding(const Edges<DefiniteLength>& padding, Size<Pixels> size, Pixels rem_size)
{
    AbsoluteLength width(size.width), height(size.height);
    return {padding.top.to_pixels(height, rem_size), padding.right.to_pixels(width, rem_size),
            padding.bottom.to_pixels(height, rem_size), padding.left.to_pixels(width, rem_size)};
}

// Runs `step` with the style's text refinement in force, when it has one.
template <typename F>
decltype(auto) with_text_style(Window& window, const Style& style, F&& step)
{
    PaintContext& cx = window.paint_context();
    const bool pushed = !style.text.is_empty();
    if (pushed)
        cx.push_text_style(style.text);
    // A destructor does the pop so that it comes after the step has produced its result, and also
    // when the step throws.
    struct Pop {
        PaintContext& cx;
        bool pushed;
        ~Pop()
        {
            if (pushed)
                cx.pop_text_style();
        }
    } pop{cx, pushed};
    return step();
}

// Renders and measures items for the list state, keeping an item's element
// when the layout asks for it.
auto item_measure(ListItemRenderer& renderer, Window& window, App& app)
{
    // The lambda holds references to the renderer, window and app, so it must not outlive them.
    // With a null `keep` the element is destroyed as soon as its size is known.
    return [&](std::uint64_t index, Size<AvailableSpace> space, AnyElement* keep) {
        AnyElement element = renderer(static_cast<std::size_t>(index), window, app);
        Size<Pixels> size = element.measure(space, window, app);
        if (keep)
            *keep = std::move(element);
        return size;
    };
}

// The wheel step of one painted list, alive until its frame is replaced.
struct ScrollListener {
    // Scroll top of the painted frame. Each wheel event this listener handles is applied from this
    // same anchor.
    ListOffset anchor;
    HitboxId hitbox;
    std::optional<EntityId> view;
    ListState state;
    Pixels height;

    void operator()(const AnyMouseEvent& event, DispatchPhase phase, Window& window, App& app)
    {
        const ScrollWheelEvent* wheel = event.as<ScrollWheelEvent>();
        if (!wheel || phase != DispatchPhase::Bubble)
            return;
        Pixels line_height(std::round(window.paint_context().line_height().value));
        Point<Pixels> delta = wheel->delta.pixel_delta(line_height);
        if (!hitbox_accepts_scroll(hitbox, delta, window))
            return;
        if (view)
            state.apply_scroll(anchor, height, delta.y, *view, app);
        else
            state.apply_scroll(anchor, height, delta.y);
    }
};

} // namespace

List::List(ListState state, ListItemRenderer renderer, ListSizing sizing)
    : m_state(std::move(state)), m_renderer(std::make_shared<ListItemRenderer>(std::move(renderer))), m_sizing(sizing)
{
}

List list(ListState state, ListItemRenderer renderer)
{
    return List(std::move(state), std::move(renderer));
}

AnyElement List::into_any_element() &&
{
    return AnyElement::from(std::move(*this));
}

Style List::resolved_style() const
{
    Style style = Style::default_style();
    style.refine(m_style);
    return style;
}

// The width is the known one, else a definite available width, else the widest item. The height is
// the content capped by a definite available height: 500 of content in 300 gives 300, while 120
// stays 120.
Size<Pixels> list_measured_size(Size<std::optional<Pixels>> known, Size<AvailableSpace> available,
                                Pixels max_item_width, Pixels content_height)
{
    Pixels width = known.width                                                  ? *known.width
                   : available.width.kind == AvailableSpace::Kind::Definite ? available.width.value
                                                                                : max_item_width;
    Pixels height = available.height.kind == AvailableSpace::Kind::Definite
                        ? Pixels(std::min(content_height.value, available.height.value.value))
                        : content_height;
    return {width, height};
}

// A horizontal part decides alone: a delta of (3, 5) tests only the x axis. A zero delta needs
// both axes to accept.
bool hitbox_accepts_scroll(HitboxId hitbox, Point<Pixels> delta, const Window& window)
{
    if (delta.x.value != 0)
        return hitbox.should_handle_scroll_x(window);
    if (delta.y.value != 0)
        return hitbox.should_handle_scroll_y(window);
    return hitbox.should_handle_scroll_x(window) && hitbox.should_handle_scroll_y(window);
}

std::pair<LayoutId, List::RequestLayoutState> List::request_layout(const std::optional<UniqueElementId>&,
                                                                  Window& window, App& app)
{
    if (m_sizing == ListSizing::FromStyle) {
        Style style = resolved_style();
        LayoutId id = with_text_style(window, style, [&] { return window.request_layout(style, {}); });
        return {id, {}};
    }

    Style style = Style::default_style();
    // Set before the refinement, so that m_style can still replace it.
    style.overflow.y = Overflow::Scroll;
    style.refine(m_style);
    LayoutId id = with_text_style(window, style, [&] {
        std::optional<Bounds<Pixels>> last = m_state.last_bounds();
        // Without bounds from an earlier prepaint, the state's measure margin stands in for the
        // height and fractional padding resolves against a default size.
        Pixels available_height = last ? last->size.height : m_state.measure_margin();
        Edges<Pixels> padding = resolve_padding(style.padding, last ? last->size : Size<Pixels>{}, window.rem_size());
        // Only the measurements and the widest item matter here; the
        // elements go at once.
        Pixels max_width = m_state
                               .layout_items(std::nullopt, available_height, padding.top, padding.bottom,
                                             item_measure(*m_renderer, window, app))
                               .max_item_width;
        // Read after layout_items(), so that it reflects the new measurements. The callback below
        // copies both values and so does not depend on this call's locals.
        Pixels content_height = m_state.content_height();
        return window.request_measured_layout(
            style, [max_width, content_height](Size<std::optional<Pixels>> known, Size<AvailableSpace> available,
                                               Window&, App&) {
                return list_measured_size(known, available, max_width, content_height);
            });
    });
    return {id, {}};
}

List::PrepaintState List::prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, RequestLayoutState&,
                                   Window& window, App& app)
{
    Style style = resolved_style();
    Hitbox hitbox = window.insert_hitbox(bounds, HitboxBehavior::Normal);

    // Heights depend on the width.
    std::optional<Bounds<Pixels>> last = m_state.last_bounds();
    // Must come before set_last_layout() below, which replaces the old width. Having no earlier
    // bounds counts as a change too.
    if (!last || last->size.width.value != bounds.size.width.value)
        m_state.reset_measurements();

    Edges<Pixels> padding = resolve_padding(style.padding, bounds.size, window.rem_size());
    auto measure = item_measure(*m_renderer, window, app);
    auto layout = m_state.prepaint_visible_items(bounds, padding, true, measure, window, app);
    // A failed pass returns a scroll anchor as its error. The state takes that anchor before the
    // second pass, which runs over the same bounds with the flag off.
    if (!layout) {
        m_state.set_scroll_anchor(layout.error());
        layout = m_state.prepaint_visible_items(bounds, padding, false, measure, window, app);
    }
    m_state.set_last_layout(bounds, padding);
    return PrepaintState{hitbox, std::move(*layout)};
}

void List::paint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, RequestLayoutState&,
                 PrepaintState& prepaint, Window& window, App& app)
{
    // Items at the edges can reach beyond the bounds, and the mask cuts them off there.
    window.paint_context().with_content_mask(ContentMask<Pixels>::covering(bounds), [&] {
        for (LaidOutItem& item : prepaint.layout.items)
            item.element.paint(window, app);
    });
    window.on_mouse_event(ScrollListener{prepaint.layout.scroll_top, prepaint.hitbox.id, window.current_view(),
                                         m_state, bounds.size.height});
}

} // namespace rizu
