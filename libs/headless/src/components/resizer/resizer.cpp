/*
 * Shares the length of a row or column among panels and lets the user drag the handles between
 * them. Sizes live in one entity per panel, kept in the resizer entity's map, so they outlast the
 * elements that are rebuilt on each render. Resizer::render links panels to those entities and
 * numbers them, and the prepaint callback then fits the sizes to the measured bounds. Starting a
 * handle drag stores the panel's id in the resizer entity; while it is set, pointer moves go
 * through resizer_drag, and releasing the button clears it.
 */
#include "headless/components/resizer/resizer.hpp"

#include <algorithm>
#include <cmath>

#include <xlog/log.hpp>

#include <rizu/components/bounded/bounded.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/component_element.hpp"
#include "headless/components/popper/window_mouse.hpp"

namespace headless {

namespace resizer_impl {

constexpr const char* renderer_target = "headless::components::resizer::resizer::xrenderer";
constexpr const char* element_target = "headless::components::resizer::resizer::xelement";
constexpr const char* panel_target = "headless::components::resizer::resizable::xrenderer";
constexpr const char* panel_type_path = "headless::components::resizer::resizable::resizable::Resizable";

// Carries no data: which panel is dragged is known from the id captured by the handle's drag
// callback.
struct DragToken {};

// The empty view that follows the pointer during a handle drag.
struct EmptyDragView {
    rizu::AnyElement render(rizu::Window&, rizu::Context<EmptyDragView>&) { return rizu::div().into_any_element(); }
};

// A working copy of one panel's entity. An unset size appears here as 0, so code that must tell
// unset from zero reads the entity again.
struct Panel {
    rizu::Entity<ResizableRenderer> renderer;
    float size;
    std::optional<float> min_size;
    std::optional<float> max_size;
};

// All panels of the map, stably sorted by index.
std::vector<Panel> sorted_panels(const ResizerRenderer& r, rizu::App& app)
{
    std::vector<std::pair<std::uint64_t, Panel>> indexed;
    for (const auto& [id, handle] : r.panels) {
        const ResizableRenderer& p = app.read(handle);
        indexed.push_back({p.index, Panel{handle, p.size.value_or(0.0f), p.min_size, p.max_size}});
    }
    // Stable, so panels that share an index keep the order of the map.
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Panel> out;
    for (auto& [index, panel] : indexed)
        out.push_back(std::move(panel));
    return out;
}

// Writes the copy and the entity together, so that sum() over the copies stays right after each
// change. With notify false the entity's observers are not told.
void store(rizu::App& app, Panel& panel, float size, bool notify)
{
    panel.size = size;
    app.update(panel.renderer, [&](ResizableRenderer& r, rizu::Context<ResizableRenderer>& cx) {
        r.size = size;
        if (notify)
            cx.notify();
    });
}

float sum(const std::vector<Panel>& panels)
{
    float total = 0;
    for (const Panel& p : panels)
        total += p.size;
    return total;
}

// Brings the panels, nearest first, to `target` in total; returns the new total.
float resize_run(std::vector<Panel>& panels, float target, rizu::App& app)
{
    const float current = sum(panels);
    XLOG_DEBUG(renderer_target, "size={}, resizable_count={}, previous_size={}", target, panels.size(), current);
    if (target < current) {
        float change = current - target;
        // The first panel takes as much of the change as its minimum allows and the rest passes
        // on. Sizes 100 and 200, the first with a minimum of 80, brought to 250: the first gives
        // 20 and becomes 80, the second gives the other 30 and becomes 170.
        for (Panel& p : panels) {
            XLOG_DEBUG(renderer_target, "change={}", change);
            if (!(change > 0))
                break;
            const float s = p.size;
            float next = s - change;
            if (p.min_size)
                next = std::max(next, *p.min_size);
            XLOG_DEBUG(renderer_target, "previous_resizable_size={}, resizable_size={}", s, next);
            store(app, p, next, false);
            change -= s - next;
        }
    } else {
        float change = target - current;
        // The same walk for growing, with maximums as the limit: what a panel cannot take goes to
        // the next one.
        for (Panel& p : panels) {
            XLOG_DEBUG(renderer_target, "change={}", change);
            if (!(change > 0))
                break;
            const float s = p.size;
            float next = s + change;
            if (p.max_size)
                next = std::min(next, *p.max_size);
            XLOG_DEBUG(renderer_target, "previous_resizable_size={}, resizable_size={}", s, next);
            store(app, p, next, false);
            change -= next - s;
        }
    }
    // Can differ from the target when limits stopped the run; resizer_drag uses this to give the
    // other side what is really left.
    return sum(panels);
}

rizu::Length px(float v) { return rizu::Length(rizu::Pixels(v)); }

// Forwards to its box and, at paint, listens to the window's pointer for
// the drag steps and the end of a resize.
class ResizerElement {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    ResizerElement(rizu::AnyElement box, rizu::Entity<ResizerRenderer> renderer, ResizerAxis axis,
                   std::vector<ResizeCallback> on_resize, std::vector<ResizeCallback> on_resize_end)
        : m_box(std::move(box)), m_renderer(std::move(renderer)), m_axis(axis), m_on_resize(std::move(on_resize)),
          m_on_resize_end(std::move(on_resize_end))
    {
    }
    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App& app)
    {
        return {m_box.request_layout(window, app), {}};
    }
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
                            rizu::Window& window, rizu::App& app)
    {
        m_box.prepaint(window, app);
        return {};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
               std::monostate&, rizu::Window& window, rizu::App& app)
    {
        // The box paints before the window listeners are added. They are added in each paint and
        // capture their own handles to the entity and callbacks.
        m_box.paint(window, app);
        on_window_mouse<rizu::MouseMoveEvent>(
            window, [renderer = m_renderer, axis = m_axis, callbacks = m_on_resize](
                        const rizu::MouseMoveEvent& e, rizu::DispatchPhase phase, rizu::Window&, rizu::App& a) {
                // Pointer moves matter only while a handle is being dragged, and the bubble check
                // keeps one move from being applied in both phases.
                if (phase != rizu::DispatchPhase::Bubble || !a.read(renderer).resizing_element_id)
                    return;
                const float pointer = axis == ResizerAxis::Horizontal ? e.position.x.value : e.position.y.value;
                resizer_drag(renderer, pointer, axis, a);
                // Called after the sizes are stored, so a callback that reads them sees the new
                // ones. An empty callback is skipped.
                for (const ResizeCallback& callback : callbacks)
                    if (callback)
                        (*callback)(renderer, a);
            });
        on_window_mouse<rizu::MouseUpEvent>(
            window, [renderer = m_renderer, callbacks = m_on_resize_end](const rizu::MouseUpEvent&,
                                                                         rizu::DispatchPhase phase, rizu::Window&,
                                                                         rizu::App& a) {
                if (phase != rizu::DispatchPhase::Bubble)
                    return;
                const bool was_resizing = a.update(renderer, [](ResizerRenderer& r, rizu::Context<ResizerRenderer>&) {
                    // Clears the id and reports in one step whether it was set, so the end
                    // callbacks run once per resize and other releases of a button do nothing.
                    // When they run, the resizer no longer counts as resizing.
                    return std::exchange(r.resizing_element_id, std::nullopt).has_value();
                });
                if (!was_resizing)
                    return;
                for (const ResizeCallback& callback : callbacks)
                    if (callback)
                        (*callback)(renderer, a);
            });
    }

private:
    rizu::AnyElement m_box;
    rizu::Entity<ResizerRenderer> m_renderer;
    ResizerAxis m_axis;
    std::vector<ResizeCallback> m_on_resize;
    std::vector<ResizeCallback> m_on_resize_end;
};

} // namespace resizer_impl

// Orders ids for use as map keys. Numbers compare by value, so 9 comes before 10, which a
// comparison of their text would reverse.
bool ElementIdOrder::operator()(const rizu::ElementId& a, const rizu::ElementId& b) const
{
    if (a.kind() != b.kind())
        return a.kind() < b.kind();
    // The kinds are equal from here on, so the lookup on b finds the same alternative and the
    // pointer can be dereferenced.
    if (const auto* x = a.get_if<std::uint64_t>())
        return *x < *b.get_if<std::uint64_t>();
    if (const auto* x = a.get_if<rizu::NamedInteger>()) {
        const auto* y = b.get_if<rizu::NamedInteger>();
        if (x->name.view() != y->name.view())
            return x->name.view() < y->name.view();
        return x->value < y->value;
    }
    return a.to_string() < b.to_string();
}

// An unknown panel and a known one that has no size yet both give no value.
std::optional<float> resizable_size(const ResizerRenderer& resizer, const rizu::ElementId& panel, rizu::App& app)
{
    auto found = resizer.panels.find(panel);
    if (found == resizer.panels.end())
        return std::nullopt;
    return app.read(found->second).size;
}

// Fits the panels to the measured length in two passes: first panels without a size get one, then
// a remaining difference is spread over those with room to change. Returns true when the second
// pass has run, which tells the caller to ask for another frame.
bool resizer_sync_bounds(const rizu::Entity<ResizerRenderer>& resizer, rizu::Bounds<rizu::Pixels> bounds,
                         ResizerAxis axis, rizu::App& app)
{
    using namespace resizer_impl;
    std::vector<Panel> panels;
    const float extent = axis == ResizerAxis::Horizontal ? bounds.size.width.value : bounds.size.height.value;
    app.update(resizer, [&](ResizerRenderer& r, rizu::Context<ResizerRenderer>&) {
        r.bounds = bounds;
        panels = sorted_panels(r, app);
    });
    XLOG_DEBUG(renderer_target, "size={}", extent);
    // With no length there is nothing to divide, and unsized panels stay unsized until a real
    // measurement arrives. The bounds have been stored by then all the same.
    if (extent == 0)
        return false;
    std::size_t unsized = 0;
    for (const Panel& p : panels)
        unsized += app.read(p.renderer).size ? 0 : 1;
    // Unsized panels count as 0 here. The sum is taken before the loop, so each of them gets the
    // same share: with a length of 900 and sizes 300, unset and unset, both get 600 / 2 = 300. If
    // the sized panels already fill the length, they get 0.
    const float used = sum(panels);
    XLOG_DEBUG(renderer_target, "used_size={}", used);
    for (Panel& p : panels)
        if (!app.read(p.renderer).size)
            store(app, p, used < extent ? (extent - used) / float(unsized) : 0.0f, false);
    const float total = sum(panels);
    XLOG_DEBUG(renderer_target, "new_size={}", total);
    if (total < extent) {
        // Pointers into panels, so store() updates the same copies; the vector must not be resized
        // while they are in use. Panels already at their maximum are left out.
        std::vector<Panel*> grow;
        for (Panel& p : panels)
            if (!p.max_size || p.size < *p.max_size)
                grow.push_back(&p);
        XLOG_DEBUG(renderer_target, "expanding_size={}, count={}", extent - total, grow.size());
        if (!grow.empty()) {
            // The step is a whole number of pixels. With a length of 1000, a total of 800 and
            // three panels of which one is at its maximum, the other two grow by 200 / 2 = 100.
            const float step = std::round((extent - total) / float(grow.size()));
            XLOG_DEBUG(renderer_target, "resizable_expanding_size={}", step);
            for (Panel* p : grow) {
                store(app, *p, p->size + step, true);
                XLOG_DEBUG(renderer_target, "new_resizable_size={}", p->size);
            }
            return true;
        }
    } else if (total > extent) {
        // The mirror case: panels already at their minimum are left out, and the others give up
        // equal steps.
        std::vector<Panel*> shrink;
        for (Panel& p : panels)
            if (!p.min_size || p.size > *p.min_size)
                shrink.push_back(&p);
        if (!shrink.empty()) {
            const float step = std::round((total - extent) / float(shrink.size()));
            XLOG_DEBUG(renderer_target, "resizable_collapsing_size={}", step);
            for (Panel* p : shrink) {
                store(app, *p, p->size - step, true);
                XLOG_DEBUG(renderer_target, "new_resizable_size={}", p->size);
            }
            return true;
        }
    }
    return false;
}

// Moves the boundary after the dragged panel to the pointer, as far as the limits on both sides
// allow. Does nothing when no resize is active or the panel is not in the map.
void resizer_drag(const rizu::Entity<ResizerRenderer>& resizer, float pointer, ResizerAxis axis, rizu::App& app)
{
    using namespace resizer_impl;
    const ResizerRenderer& read = app.read(resizer);
    if (!read.resizing_element_id)
        return;
    const rizu::Bounds<rizu::Pixels> b = read.bounds;
    // Pointer positions are in window coordinates; subtracting the resizer's origin makes this the
    // length wanted for all panels before the handle.
    const float position = pointer - (axis == ResizerAxis::Horizontal ? b.origin.x.value : b.origin.y.value);
    const float total = axis == ResizerAxis::Horizontal ? b.size.width.value : b.size.height.value;
    XLOG_DEBUG(element_target, "axis={}, position={}, bounds.left={}", int(axis), pointer, b.origin.x.value);
    const rizu::ElementId id = *read.resizing_element_id;
    auto found = read.panels.find(id);
    if (found == read.panels.end())
        return;
    const std::uint64_t i = app.read(found->second).index;
    // The last panel has no neighbour after it to trade space with, so dragging its handle changes
    // nothing.
    if (!(i + 1 < read.panels.size()))
        return;
    std::vector<Panel> all = sorted_panels(read, app);
    XLOG_DEBUG(renderer_target, "resizing_element_id={}, resizing_size={}, size={}", id.to_string(), position, total);
    std::vector<Panel> before;
    std::vector<Panel> after;
    // The handle sits at the trailing edge of its panel, so that panel belongs to the group before
    // it.
    for (std::size_t k = 0; k < all.size(); ++k)
        (k <= i ? before : after).push_back(all[k]);
    // resize_run starts with the first element, so this group is reversed to begin with the panel
    // next to the handle. The other group already does.
    std::reverse(before.begin(), before.end());
    const float before_size = sum(before);
    XLOG_DEBUG(renderer_target, "left_previous_size={}", before_size);
    if (position < before_size) {
        // The shrinking side goes first, since its minimums decide how much is freed. Take 200 and
        // 400, the first with a minimum of 150, the second with a maximum of 420, and the pointer
        // at 100: the first stops at 150, the second is asked for 450 but stops at 420, and the
        // first grows back to 180. The total stays 600.
        const float bs = resize_run(before, position, app);
        XLOG_DEBUG(renderer_target, "left_resizing_size={}", bs);
        const float as = resize_run(after, total - bs, app);
        if (as < total - bs)
            resize_run(before, total - as, app);
    } else if (before_size < position) {
        // The same steps with the sides exchanged. With three panels of 200 and the first handle
        // dragged to 250, the group after it is brought to 350, so its nearest panel becomes 150,
        // and the first panel then grows to 250.
        const float as = resize_run(after, total - position, app);
        XLOG_DEBUG(renderer_target, "right_resizing_size={}", as);
        const float bs = resize_run(before, total - as, app);
        XLOG_DEBUG(renderer_target, "left_resizing_size={}", bs);
        if (bs < total - as)
            resize_run(after, total - bs, app);
    }
}

struct ResizableRender {
    static rizu::AnyElement render(Resizable panel, rizu::Window& window, rizu::App& app);
};

Resizable&& Resizable::child(rizu::AnyElement element) &&
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}
Resizable&& Resizable::min_size(std::optional<float> size) &&
{
    m_min_size = size;
    return std::move(*this);
}
Resizable&& Resizable::max_size(std::optional<float> size) &&
{
    m_max_size = size;
    return std::move(*this);
}
// Used only while the panel's entity has no size; a size from an earlier render or drag is kept.
Resizable&& Resizable::default_size(std::optional<float> size) &&
{
    m_default_size = size;
    return std::move(*this);
}
// A filling panel starts from its stored size and may flex, while the others are pinned to theirs.
// Resizer::render turns this on for the last panel when no panel has asked for it.
Resizable&& Resizable::fill(bool fill) &&
{
    m_fill = fill;
    return std::move(*this);
}
Resizable&& Resizable::handle_renderer(std::shared_ptr<HandleRenderer> renderer) &&
{
    m_handle_renderer = std::move(renderer);
    return std::move(*this);
}
// Has no effect inside a Resizer, whose render replaces it with the entity from its own map.
Resizable&& Resizable::renderer(rizu::Entity<ResizableRenderer> renderer) &&
{
    m_renderer = std::move(renderer);
    return std::move(*this);
}
rizu::AnyElement Resizable::into_any_element() &&
{
    // The panel is moved into the closure and out again when it renders, so the element can be
    // rendered only once.
    return rizu::AnyElement::from(ComponentElement(
        resizer_impl::panel_type_path, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            return ResizableRender::render(std::move(self), window, app);
        }));
}

rizu::AnyElement ResizableRender::render(Resizable p, rizu::Window& window, rizu::App& app)
{
    using namespace resizer_impl;
    const rizu::Entity<ResizableRenderer> renderer =
        resolve_renderer<ResizableRenderer>(p.m_renderer, p.m_id, window, app, [] { return ResizableRenderer{}; });
    auto [size, index] = app.update(renderer, [&](ResizableRenderer& r, rizu::Context<ResizableRenderer>&) {
        // The limits are refreshed on every render but the size is only seeded. Without a default
        // it stays unset, and resizer_sync_bounds assigns a share after the first measurement.
        if (!r.size)
            r.size = p.m_default_size;
        r.min_size = p.m_min_size;
        r.max_size = p.m_max_size;
        return std::pair(r.size.value_or(0.0f), r.index);
    });
    const rizu::ElementId id = p.m_id.value_or(rizu::ElementId(std::uint64_t{0}));
    XLOG_DEBUG(panel_target, "element_id={}, size={}", id.to_string(), size);
    const bool horizontal = p.m_axis == ResizerAxis::Horizontal;

    rizu::Div box;
    box.style() = std::move(p.m_style);
    // Written after the caller's style has been taken over, so these values replace its own width,
    // height and position.
    box.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    box.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    box.style().position = rizu::Position::Relative;
    if (p.m_fill) {
        box.style().flex_grow = 1.0f;
        box.style().flex_shrink = 1.0f;
        box.style().flex_basis = px(size);
        // Shrinking with the row never takes a panel below its minimum.
        if (p.m_min_size)
            (horizontal ? box.style().min_size.width : box.style().min_size.height) = px(*p.m_min_size);
    } else if (horizontal) {
        // Equal minimum and maximum pin the panel to its stored size along the axis, so flex
        // layout can neither stretch nor squeeze it.
        box.style().min_size.width = px(size);
        box.style().max_size.width = px(size);
    } else {
        box.style().min_size.height = px(size);
        box.style().max_size.height = px(size);
    }
    for (rizu::AnyElement& child : p.m_children)
        std::move(box).child(std::move(child));

    // The handle: a 9 px grip reaching 4 px past the trailing edge around
    // the 1 px line that the handle renderer dresses.
    rizu::Div line;
    line.style().size.width = horizontal ? px(1) : rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    line.style().size.height = horizontal ? rizu::Length(rizu::DefiniteLength::fraction(1.0f)) : px(1);
    rizu::Div grip;
    grip.style().position = rizu::Position::Absolute;
    grip.style().flex_shrink = 0.0f;
    grip.interactivity().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    grip.interactivity().group = rizu::SharedString::from_static("ResizableHandle");
    const rizu::DefiniteLength four(rizu::Pixels(4));
    if (horizontal) {
        grip.style().mouse_cursor = rizu::CursorStyle::ResizeColumn;
        grip.style().inset.top = px(0);
        // With 4 px of padding past the edge, the line itself covers the panel's last pixel, and
        // the grip reaches 5 px into the panel and 4 px into the next.
        grip.style().inset.right = px(-4);
        grip.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
        grip.style().padding.left = four;
        grip.style().padding.right = four;
    } else {
        grip.style().mouse_cursor = rizu::CursorStyle::ResizeRow;
        grip.style().inset.bottom = px(-4);
        grip.style().inset.left = px(0);
        grip.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
        grip.style().padding.top = four;
        grip.style().padding.bottom = four;
    }
    // The start callback receives the panel's id, which has to equal its key in the resizer's map,
    // because resizer_drag looks the panel up by it.
    std::move(grip).on_drag(DragToken{}, [id, start = p.m_on_resize_start](const DragToken&, rizu::Point<rizu::Pixels>,
                                                                          rizu::Window& w, rizu::App& a) {
        if (start)
            (*start)(id, w, a);
        return rizu::AnyView::from(a.new_entity<EmptyDragView>([] { return EmptyDragView{}; }));
    });
    // Pressing and releasing the grip redraws the window; the flag itself
    // lives in element state under the handle's id.
    const rizu::ElementId handle_id(rizu::SharedString("ResizableHandle"), index);
    const rizu::UniqueElementId handle_key =
        window.with_element_id(handle_id, [&] { return window.unique_element_id(); });
    std::shared_ptr<bool> dragging = window.with_element_state<std::shared_ptr<bool>>(
        handle_key, [](std::optional<std::shared_ptr<bool>> previous, rizu::Window&) {
            // The cell from the previous frame is reused, and element state and both listeners
            // share it. A press recorded by one frame's listener is therefore seen by the release
            // listener of a later frame.
            std::shared_ptr<bool> cell = previous ? *previous : std::make_shared<bool>(false);
            return std::pair(cell, cell);
        });
    grip.interactivity().mouse_down_listeners.emplace_back(
        [dragging](const rizu::MouseDownEvent& e, rizu::DispatchPhase phase, const rizu::Hitbox& hitbox,
                   rizu::Window& w, rizu::App&) {
            if (phase == rizu::DispatchPhase::Bubble && hitbox.bounds.contains(e.position)) {
                *dragging = true;
                w.refresh();
            }
        });
    grip.interactivity().mouse_up_listeners.emplace_back(
        [dragging](const rizu::MouseUpEvent&, rizu::DispatchPhase, const rizu::Hitbox&, rizu::Window& w, rizu::App&) {
            // The position is not checked, so a release away from the grip also clears the flag.
            // Testing it first avoids a redraw for releases that belong to no press here.
            if (*dragging) {
                *dragging = false;
                w.refresh();
            }
        });
    std::shared_ptr<HandleRenderer> dress = p.m_handle_renderer;
    // A panel's own renderer wins over the global one. The result is called without a further
    // check, so the global must hold one whenever a panel brings none.
    if (!dress)
        dress = app.global<ResizerComponents>().handle_renderer;
    std::move(grip).child((*dress)(std::move(line), window, app));
    std::move(box).child(
        std::move(grip).id(handle_id).into_any_element());
    return std::move(box).into_any_element();
}

Resizer&& Resizer::axis(ResizerAxis axis) &&
{
    m_axis = axis;
    return std::move(*this);
}
// The order of these calls is the order on screen, and it gives each panel its index.
Resizer&& Resizer::panel(Resizable panel) &&
{
    m_panels.push_back(std::move(panel));
    return std::move(*this);
}
// Callbacks add up instead of replacing each other, and run in the order they were added. The same
// goes for on_resize_end.
Resizer&& Resizer::on_resize(ResizeCallback callback) &&
{
    m_on_resize.push_back(std::move(callback));
    return std::move(*this);
}
Resizer&& Resizer::on_resize_end(ResizeCallback callback) &&
{
    m_on_resize_end.push_back(std::move(callback));
    return std::move(*this);
}
Resizer&& Resizer::renderer(rizu::Entity<ResizerRenderer> renderer) &&
{
    m_renderer = std::move(renderer);
    return std::move(*this);
}
rizu::AnyElement Resizer::into_any_element() &&
{
    return rizu::AnyElement::from(
        ComponentElement(type_path, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            return std::move(self).render(window, app);
        }));
}

rizu::AnyElement Resizer::render(rizu::Window& window, rizu::App& app) &&
{
    using namespace resizer_impl;
    const rizu::Entity<ResizerRenderer> renderer =
        resolve_renderer<ResizerRenderer>(m_renderer, m_id, window, app, [] { return ResizerRenderer{}; });
    rizu::Div box;
    box.style() = std::move(m_style);
    rizu::StyleRefinement base;
    base.display = rizu::Display::Flex;
    base.flex_direction = m_axis == ResizerAxis::Horizontal ? rizu::FlexDirection::Row : rizu::FlexDirection::Column;
    base.justify_content = rizu::AlignContent::Start;
    base.size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    base.size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    base.position = rizu::Position::Relative;
    rizu::StyleRefinement::refine_under(box.style(), base);

    rizu::components::bounded::Bounded bounds;
    // Runs once layout has given the resizer its bounds, which is when a change of the available
    // length is noticed.
    bounds.on_prepaint([renderer, axis = m_axis](rizu::Bounds<rizu::Pixels> b, rizu::Window& w, rizu::App& a) {
        // Spread sizes show in the next frame's layout.
        if (resizer_sync_bounds(renderer, b, axis, a))
            w.request_animation_frame();
    });
    std::move(box).child(std::move(bounds).into_any_element());

    // One function is shared by all panels. Setting the id here is what lets the move listener in
    // ResizerElement act.
    auto on_start = std::make_shared<std::function<void(const rizu::ElementId&, rizu::Window&, rizu::App&)>>(
        [renderer](const rizu::ElementId& id, rizu::Window&, rizu::App& a) {
            a.update(renderer, [&](ResizerRenderer& r, rizu::Context<ResizerRenderer>&) { r.resizing_element_id = id; });
        });
    bool any_fill = false;
    for (std::size_t ix = 0; ix < m_panels.size(); ++ix) {
        Resizable& panel = m_panels[ix];
        // Without an id of its own a panel is known by its position, the third one as 2. Its
        // stored size then belongs to that position, so panels that change places need explicit
        // ids to keep their sizes.
        if (!panel.m_id)
            panel.m_id = rizu::ElementId(std::uint64_t{ix});
        rizu::Entity<ResizableRenderer> handle = app.update(renderer, [&](ResizerRenderer& r,
                                                                          rizu::Context<ResizerRenderer>&) {
            // An existing entity is reused, which is how a dragged size survives the next render.
            auto found = r.panels.find(*panel.m_id);
            if (found == r.panels.end())
                found = r.panels.emplace(*panel.m_id, app.new_entity<ResizableRenderer>([] { return ResizableRenderer{}; }))
                            .first;
            return found->second;
        });
        // Written on each render, since a panel with its own id may have moved. Sorting, dragging
        // and the handle's id depend on it.
        app.update(handle, [&](ResizableRenderer& r, rizu::Context<ResizableRenderer>&) { r.index = ix; });
        panel.m_renderer = handle;
        panel.m_on_resize_start = on_start;
        panel.m_axis = m_axis;
        any_fill = any_fill || panel.m_fill;
        // On the last panel any_fill covers them all, so this is where it is known that none
        // fills. The last one then takes up the space the pinned panels leave.
        if (ix + 1 == m_panels.size() && !any_fill)
            panel.m_fill = true;
        // The panel is moved from here, so its fields must be set and read before this line.
        std::move(box).child(std::move(panel).into_any_element());
    }
    return rizu::AnyElement::from(ResizerElement(std::move(box).into_any_element(), renderer, m_axis,
                                                 std::move(m_on_resize), std::move(m_on_resize_end)));
}

} // namespace headless
