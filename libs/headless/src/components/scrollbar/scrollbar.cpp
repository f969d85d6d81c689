/*
 * Draws a scrollbar thumb from a scroll source's viewport, maximum and current offset, and turns
 * presses, drags and wheel input on the bar back into offsets of that source. A Scrollbar carries
 * the settings of one frame; building it stores them in a ScrollbarRenderer entity, which also
 * holds the thumb state, the grab offset and the visibility. ScrollbarElement reads that entity in
 * paint, computes the geometry and registers mouse listeners that work on a copy of it. Pointer
 * movement over the viewport makes the thumb visible and starts a one-second wait that hides it
 * again.
 */
#include "headless/components/scrollbar/scrollbar.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <xlog/log.hpp>

#include <rizu/geometry.hpp>
#include <rizu/paint_context.hpp>
#include <rizu/window.hpp>

#include "headless/component_element.hpp"

namespace headless {

namespace scrollbar_impl {

constexpr const char* element_target = "headless::components::scrollbar::xelement";
constexpr const char* renderer_target = "headless::components::scrollbar::xrenderer";

using rizu::Pixels;

// What the listeners of one frame know of the geometry they were painted with.
struct Geometry {
    // Positions are in the same coordinates as the mouse events, so listeners can compare them
    // directly. `max` is the positive scroll range, while the offsets derived from it are zero or
    // negative.
    rizu::Bounds<Pixels> element;
    rizu::Bounds<Pixels> thumb;
    float track_start = 0;
    float track_length = 0;
    float thumb_length = 0;
    float max = 0;
    bool vertical = true;

    float along(rizu::Point<Pixels> p) const { return vertical ? p.y.value : p.x.value; }
    float thumb_start() const { return vertical ? thumb.origin.y.value : thumb.origin.x.value; }
    // The offset that puts the thumb `grab` pixels before the pointer.
    float offset_for(float pointer, float grab) const
    {
        // The distance the thumb can travel. With a track of 380, a thumb of 95 and a maximum of
        // 1200 the room is 285; a pointer 152.5 past the track start with a grab of 10 gives p =
        // 142.5 and an offset of -600.
        const float room = track_length - thumb_length;
        // Without room there is nothing to map: the division below would be by zero, or std::clamp
        // would get an upper bound under its lower one.
        if (room <= 0)
            return 0;
        const float p = std::clamp(pointer - track_start - grab, 0.0f, room);
        return -max * p / room;
    }
};

rizu::Bounds<Pixels> on_device_pixels(const rizu::Bounds<Pixels>& b, float scale)
{
    // Written as a negation so that a NaN scale also returns the bounds unchanged.
    if (!(scale > 0))
        return b;
    auto snap = [scale](float v) { return static_cast<float>(rizu::to_device(Pixels(v), scale).value) / scale; };
    const float x0 = snap(b.origin.x.value), y0 = snap(b.origin.y.value);
    // The far edges are snapped too, and the size is taken as the difference. Snapping origin and
    // size separately could leave the far edge between pixels. At a scale of 2, all four edges
    // land on multiples of 0.5.
    const float x1 = snap(b.origin.x.value + b.size.width.value), y1 = snap(b.origin.y.value + b.size.height.value);
    return {{Pixels(x0), Pixels(y0)}, {Pixels(x1 - x0), Pixels(y1 - y0)}};
}

void set_axis_offset(const ScrollbarHandle& handle, bool vertical, float value)
{
    // Reads the whole point first and writes it back, so the offset on the other axis is kept.
    rizu::Point<Pixels> offset = handle.offset();
    (vertical ? offset.y : offset.x) = Pixels(value);
    handle.set_offset(offset);
}

// Overwrites whatever state is set, Dragging included. The mouse-up listener uses this to finish a
// drag, so the move listener must not call it while one is running.
void settle_thumb_state(const rizu::Entity<ScrollbarRenderer>& renderer, const Geometry& g,
                        rizu::Point<Pixels> position, rizu::App& app)
{
    app.update(renderer, [&](ScrollbarRenderer& r, rizu::Context<ScrollbarRenderer>&) {
        const bool hovered = g.thumb.contains(position);
        XLOG_DEBUG(renderer_target, "is_hovered={}", hovered);
        r.thumb_state = hovered ? ThumbState::Hover : ThumbState::Ready;
    });
}

// Takes both arguments by value because the coroutine is suspended long after its caller has
// returned. The weak reference keeps the wait from holding the renderer alive; if the entity is
// gone after the second, nothing is left to hide.
rizu::Task<void> hide_after_a_second(rizu::AsyncApp app, rizu::WeakEntity<ScrollbarRenderer> weak)
{
    XLOG_DEBUG(renderer_target, "visible");
    co_await app.background_executor().timer(std::chrono::seconds(1));
    std::optional<rizu::Entity<ScrollbarRenderer>> strong = weak.upgrade();
    if (!strong)
        co_return;
    (void)app.update_entity(*strong, [](ScrollbarRenderer& r, rizu::Context<ScrollbarRenderer>&) {
        r.visibility = ScrollbarVisibility::Invisible;
    });
}

void run_mouse_move(const rizu::Entity<ScrollbarRenderer>& renderer, rizu::Point<Pixels> position, rizu::App& app)
{
    app.update(renderer, [&](ScrollbarRenderer& r, rizu::Context<ScrollbarRenderer>& cx) {
        r.on_mouse_move(position, cx);
    });
}

class ScrollbarElement {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = rizu::Hitbox;

    explicit ScrollbarElement(rizu::Entity<ScrollbarRenderer> renderer) : m_renderer(std::move(renderer)) {}

    // The element has no id of its own: what must last between frames lives in the renderer
    // entity, which was resolved from the Scrollbar's id.
    std::optional<rizu::ElementId> id() const { return std::nullopt; }

    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App& app)
    {
        const bool vertical = defaultable(app.read(m_renderer).props).axis == ScrollbarAxis::Vertical;
        rizu::Style style;
        // The bar fills its box along the scroll axis and has the style's fixed thickness across
        // it. It has no children, so the layout request is a leaf.
        style.flex_grow = 1;
        style.flex_shrink = 1;
        const rizu::Length thick = rizu::Length(scrollbar_style.thickness);
        const rizu::Length full = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
        style.size.width = vertical ? thick : full;
        style.size.height = vertical ? full : thick;
        return {window.request_layout(style, {}), {}};
    }

    rizu::Hitbox prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels> bounds, std::monostate&,
                          rizu::Window& window, rizu::App&)
    {
        // Normal behavior, so the bar's hitbox does not block what lies behind. Its use is the
        // cursor in paint; the listeners test the bounds themselves.
        return window.insert_hitbox(bounds, rizu::HitboxBehavior::Normal);
    }

    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels> bounds, std::monostate&,
               rizu::Hitbox& hitbox, rizu::Window& window, rizu::App& app);

private:
    rizu::Entity<ScrollbarRenderer> m_renderer;
};

void ScrollbarElement::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels> bounds,
                             std::monostate&, rizu::Hitbox& hitbox, rizu::Window& window, rizu::App& app)
{
    // Both references point into the entity, so they serve paint alone. The listeners run later
    // and capture copies instead.
    const ScrollbarRenderer& r = app.read(m_renderer);
    const Scrollbar& p = defaultable(r.props);
    const bool vertical = p.axis == ScrollbarAxis::Vertical;
    const rizu::Size<Pixels> max_offset = p.handle.max_offset();
    const rizu::Bounds<Pixels> viewport = p.handle.bounds();
    const float max = vertical ? max_offset.height.value : max_offset.width.value;
    const float view = vertical ? viewport.size.height.value : viewport.size.width.value;
    // With nothing to scroll, or before the viewport has a size, no thumb is drawn and no listener
    // is registered. Past this point max and view are positive, which the divisions below need.
    if (max <= 0 || view <= 0)
        return;
    // The thumb takes the share of the viewport that the viewport has of the whole content: a view
    // of 400 with a maximum of 1200 gives 400 / 1600 * 400 = 100. With a maximum of 9600 the share
    // would be 16, so the floor of 25 applies.
    const float thumb = std::max(view / (max + view) * view, 25.0f);
    // Happens when the viewport is shorter than the floor of 25, where the thumb would have no
    // place to move.
    if (view < thumb)
        return;
    const rizu::Point<Pixels> current = p.handle.offset();
    // An offset beyond either end is pulled back for drawing, so the thumb stays on its track. The
    // source itself is not changed.
    const float offset = std::clamp(vertical ? current.y.value : current.x.value, -max, 0.0f);
    // Still in viewport units: with view 400, thumb 100 and maximum 1200, an offset of -600 gives
    // 600 / 1200 * 300 = 150.
    const float pos = std::abs(offset) / max * (view - thumb);

    const Pixels rem = window.rem_size();
    float start_inset = 0;
    float end_inset = 0;
    // Insets can be given relative to the rem size, so they are resolved for this window. They
    // shorten the track at its two ends.
    if (p.insets) {
        start_inset = (vertical ? p.insets->top : p.insets->left).to_pixels(rem).value;
        end_inset = (vertical ? p.insets->bottom : p.insets->right).to_pixels(rem).value;
    }
    const float margin = scrollbar_style.track_margin.value;
    const float element_start = vertical ? bounds.origin.y.value : bounds.origin.x.value;
    const float element_length = vertical ? bounds.size.height.value : bounds.size.width.value;
    Geometry g;
    g.element = bounds;
    g.vertical = vertical;
    g.max = max;
    g.track_start = element_start + margin + start_inset;
    // The margin counts at both ends. A short bar with large insets can bring this to zero or
    // below, which Geometry::offset_for answers with 0.
    g.track_length = element_length - 2 * margin - start_inset - end_inset;
    // Scales from the viewport to the track, which is usually shorter. On a track of 380 for a
    // view of 400, a thumb of 100 becomes 95 and the position 150 becomes 142.5, the same value
    // offset_for maps back to -600. Length and position must use the same factor, or the thumb
    // would miss the track's end.
    g.thumb_length = thumb / view * g.track_length;
    const float thumb_start = g.track_start + pos / view * g.track_length;
    // The thumb takes two thirds of the bar's thickness and sits at its left or top edge: a bar 12
    // thick gets a thumb of 8 with a corner radius of 4.
    const float thickness = (vertical ? bounds.size.width.value : bounds.size.height.value) / 1.5f;
    if (vertical)
        g.thumb = {{bounds.origin.x, Pixels(thumb_start)}, {Pixels(thickness), Pixels(g.thumb_length)}};
    else
        g.thumb = {{Pixels(thumb_start), bounds.origin.y}, {Pixels(g.thumb_length), Pixels(thickness)}};

    XLOG_DEBUG(element_target, "is_invisible={}", r.visibility == ScrollbarVisibility::Invisible);
    // A drag keeps the thumb drawn even if the wait has run out meanwhile, for instance while the
    // pointer rests or has left the viewport. Invisibility affects drawing alone: the listeners
    // below are registered either way.
    const bool dragging = r.thumb_state == ThumbState::Dragging;
    if (dragging || r.visibility != ScrollbarVisibility::Invisible) {
        // Painted on whole device pixels: as a reply grows, the thumb then
        // changes once every few lines instead of a fraction of a pixel with
        // each, which would also blur again any glass near it.
        const rizu::Bounds<Pixels> painted = on_device_pixels(g.thumb, window.scale_factor());
        window.paint_context().paint_quad(rizu::fill_quad(painted, rizu::Fill::solid(scrollbar_style.thumb_color(r.thumb_state)),
                                                          rizu::Corners<Pixels>::all(Pixels(thickness / 2))));
    }
    // During a drag the cursor is not tied to the bar's hitbox, since the pointer may wander off
    // the bar.
    window.set_cursor_style(rizu::CursorStyle::Arrow, dragging ? std::nullopt : std::optional(hitbox.id));

    // The listeners write through this copy, so they rely on copies of a source reaching the same
    // scroll state.
    const ScrollbarHandle handle = p.handle;
    const rizu::Entity<ScrollbarRenderer> renderer = m_renderer;
    window.on_mouse_event([g, handle, renderer](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase,
                                                rizu::Window& w, rizu::App& a) {
        const auto* down = event.as<rizu::MouseDownEvent>();
        if (!down || phase != rizu::DispatchPhase::Bubble || !(down->button == rizu::MouseButton::left()) ||
            !g.element.contains(down->position))
            return;
        if (g.thumb.contains(down->position)) {
            a.update(renderer, [&](ScrollbarRenderer& r, rizu::Context<ScrollbarRenderer>&) {
                r.thumb_state = ThumbState::Dragging;
                // Remembers how far into the thumb the press was. Later moves subtract it, so the
                // thumb follows the pointer without jumping to put its start there.
                r.grab_offset = g.along(down->position) - g.thumb_start();
            });
            // Announced before the first move changes the offset. The press is consumed so that it
            // does not reach what lies under the bar.
            handle.begin_drag();
            w.stop_propagation();
            return;
        }
        // A press on the track beside the thumb centers the thumb on the pointer but starts no
        // drag. With the track starting at 10, 380 long, and a thumb of 95, a press at 200 gives
        // 200 - 10 - 47.5 = 142.5. Near the ends offset_for clamps, so the thumb stops at the
        // edge.
        set_axis_offset(handle, g.vertical, g.offset_for(g.along(down->position), g.thumb_length / 2));
        w.refresh();
    });
    window.on_mouse_event([g, handle, renderer](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase,
                                                rizu::Window& w, rizu::App& a) {
        const auto* wheel = event.as<rizu::ScrollWheelEvent>();
        if (!wheel || phase != rizu::DispatchPhase::Bubble)
            return;
        XLOG_DEBUG(element_target, "scroll_wheel_event={}", g.along(wheel->position));
        // Comes before the bounds test on purpose of reach: a wheel turn anywhere over the
        // viewport shows the bar, while the offset is changed here just for a pointer on the bar
        // itself.
        run_mouse_move(renderer, wheel->position, a);
        if (!g.element.contains(wheel->position))
            return;
        // Wheel events may count in lines, so the line height is needed to get pixels.
        const rizu::Point<Pixels> delta = wheel->delta.pixel_delta(w.paint_context().line_height());
        const rizu::Point<Pixels> offset = handle.offset();
        // Both axes are passed on, so a sideways wheel over the vertical bar still scrolls
        // sideways.
        handle.set_offset({offset.x + delta.x, offset.y + delta.y});
        // The scrolled content lies under the bar and would move by the same
        // delta a second time.
        w.stop_propagation();
        w.refresh();
    });
    window.on_mouse_event([g, handle, renderer](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase,
                                                rizu::Window&, rizu::App& a) {
        const auto* move = event.as<rizu::MouseMoveEvent>();
        if (!move || phase != rizu::DispatchPhase::Bubble)
            return;
        XLOG_DEBUG(element_target, "mouse_move_event");
        run_mouse_move(renderer, move->position, a);
        // Read after run_mouse_move, which updates the same entity. State and grab are copied out
        // because the calls below update it again.
        const ScrollbarRenderer& r = a.read(renderer);
        const ThumbState state = r.thumb_state;
        const float grab = r.grab_offset;
        XLOG_DEBUG(element_target, "thumb_state={}", debug_form(state));
        // There is no bounds test, so a drag goes on when the pointer leaves the bar.
        if (state == ThumbState::Dragging && move->pressed_button == rizu::MouseButton::left()) {
            set_axis_offset(handle, g.vertical, g.offset_for(g.along(move->position), grab));
            a.notify(renderer.entity_id());
        } else if (state != ThumbState::Dragging && !move->pressed_button) {
            settle_thumb_state(renderer, g, move->position, a);
            a.notify(renderer.entity_id());
        }
    });
    window.on_mouse_event([g, handle, renderer](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase,
                                                rizu::Window&, rizu::App& a) {
        const auto* up = event.as<rizu::MouseUpEvent>();
        if (!up || phase != rizu::DispatchPhase::Bubble)
            return;
        // Must be checked before settle_thumb_state, which replaces Dragging. A release anywhere
        // ends the drag, and the thumb then becomes Hover or Ready depending on where the pointer
        // is.
        if (a.read(renderer).thumb_state == ThumbState::Dragging) {
            handle.end_drag();
            a.notify(renderer.entity_id());
        }
        settle_thumb_state(renderer, g, up->position, a);
    });
}

} // namespace scrollbar_impl

std::string_view debug_form(ThumbState state)
{
    switch (state) {
    case ThumbState::Ready: return "Ready";
    case ThumbState::Hover: return "Hover";
    case ThumbState::Dragging: return "Dragging";
    }
    // Reached for a value outside the enumerators; the switch has no default.
    return "Ready";
}

rizu::Hsla ScrollbarStyle::thumb_color(ThumbState state) const
{
    switch (state) {
    case ThumbState::Ready: return ready;
    case ThumbState::Hover: return hover;
    case ThumbState::Dragging: return dragging;
    }
    return ready;
}

// --- the scroll source ---

rizu::Size<rizu::Pixels> ScrollbarHandle::max_offset() const
{
    // The last branch stands for rizu::ListState, which offers its own scrollbar_ functions
    // instead of a plain handle. The four accessors branch alike, so a new kind of source has to
    // be handled in each of them.
    return std::visit(
        [](const auto& s) -> rizu::Size<rizu::Pixels> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, rizu::ScrollHandle>)
                return s.max_offset();
            else if constexpr (std::is_same_v<S, UniformListScrollHandle>)
                return s.base_handle().max_offset();
            else
                return s.scrollbar_max_offset();
        },
        m_source);
}

rizu::Bounds<rizu::Pixels> ScrollbarHandle::bounds() const
{
    return std::visit(
        [](const auto& s) -> rizu::Bounds<rizu::Pixels> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, rizu::ScrollHandle>)
                return s.bounds();
            else if constexpr (std::is_same_v<S, UniformListScrollHandle>)
                return s.base_handle().bounds();
            else
                return s.scrollbar_viewport();
        },
        m_source);
}

rizu::Point<rizu::Pixels> ScrollbarHandle::offset() const
{
    return std::visit(
        [](const auto& s) -> rizu::Point<rizu::Pixels> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, rizu::ScrollHandle>)
                return s.offset();
            else if constexpr (std::is_same_v<S, UniformListScrollHandle>)
                return s.base_handle().offset();
            else
                return s.scrollbar_offset();
        },
        m_source);
}

void ScrollbarHandle::set_offset(rizu::Point<rizu::Pixels> offset) const
{
    // The method is const so that listeners can call it on their captured copy, which is const
    // inside a non-mutable lambda. The setters are not const, hence the casts.
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, rizu::ScrollHandle>)
                const_cast<rizu::ScrollHandle&>(s).set_offset(offset);
            else if constexpr (std::is_same_v<S, UniformListScrollHandle>)
                s.base_handle().set_offset(offset);
            else
                const_cast<rizu::ListState&>(s).set_scrollbar_offset(offset);
        },
        m_source);
}

void ScrollbarHandle::begin_drag() const
{
    // A list is the one source that is told about drags; for the others this does nothing. Calls
    // pair with end_drag, made by the mouse-up listener.
    if (const auto* list = std::get_if<rizu::ListState>(&m_source))
        const_cast<rizu::ListState*>(list)->begin_scrollbar_drag();
}

void ScrollbarHandle::end_drag() const
{
    if (const auto* list = std::get_if<rizu::ListState>(&m_source))
        const_cast<rizu::ListState*>(list)->end_scrollbar_drag();
}

// --- the component ---

Scrollbar::Scrollbar(rizu::ElementId id, ScrollbarHandle handle) : handle(std::move(handle))
{
    interactivity.element_id = std::move(id);
}

Scrollbar Scrollbar::horizontal(ScrollbarHandle handle, std::source_location at)
{
    // The id comes from the call site, so bars made at one place start with equal ids. A caller
    // can overwrite element_id afterwards, as Scroll::render_content does.
    Scrollbar bar(rizu::ElementId::code_location(at), std::move(handle));
    bar.axis = ScrollbarAxis::Horizontal;
    return bar;
}

rizu::AnyElement Scrollbar::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::scrollbar::scrollbar::Scrollbar",
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            // The renderer is resolved first, since that reads fields of self, which store_props
            // then moves into the entity. The element gets the entity alone and finds the current
            // settings there.
            auto renderer = resolve_renderer<ScrollbarRenderer>(self.renderer, self.interactivity.element_id, window,
                                                                app, [] { return ScrollbarRenderer(); });
            store_props(app, renderer, std::move(self));
            return rizu::AnyElement::from(scrollbar_impl::ScrollbarElement(renderer));
        }));
}

void ScrollbarRenderer::on_mouse_move(rizu::Point<rizu::Pixels> position, rizu::Context<ScrollbarRenderer>& cx)
{
    // This is the viewport of the scroll source, not the bar's own bounds, so moving over the
    // content is enough to show the bar.
    const rizu::Bounds<rizu::Pixels> viewport = defaultable(props).handle.bounds();
    const bool contains = viewport.contains(position);
    XLOG_DEBUG(scrollbar_impl::renderer_target, "viewport={}", viewport);
    XLOG_DEBUG(scrollbar_impl::renderer_target, "position={}", position);
    XLOG_DEBUG(scrollbar_impl::renderer_target, "contains={}", contains);
    if (!contains)
        return;
    XLOG_DEBUG(scrollbar_impl::renderer_target, "set_visible");
    visibility = ScrollbarVisibility::Visible;
    // Replaces the task of the previous move, so the renderer holds the latest wait. A move
    // outside the viewport returns above and leaves a running wait alone.
    hide_task = cx.app.foreground_executor().spawn(
        scrollbar_impl::hide_after_a_second(cx.app.to_async(), cx.weak_entity()));
}

} // namespace headless
