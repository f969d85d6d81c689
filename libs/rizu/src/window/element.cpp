/*
 * Passes calls from drawables and type-erased elements on to the window. The drawable functions
 * are thin forwards to Window and to the dispatch tree of the next frame, where pushes and pops
 * must pair up. AnyElement runs its element through a vtable, and AnyElementWrapper makes an
 * AnyElement usable as a plain element by handing each phase to the one it holds.
 */
#include <rizu/element.hpp>

#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/window.hpp>

namespace rizu {

// --- what drawables need of the window ---

namespace drawable {

void push_element_id(Window& window, ElementId id)
{
    window.push_element_id(std::move(id));
}

void pop_element_id(Window& window)
{
    window.pop_element_id();
}

UniqueElementId unique_element_id(const Window& window)
{
    return window.unique_element_id();
}

DispatchNodeId push_dispatch_node(Window& window)
{
    return window.next_dispatch_tree().push_node();
}

void pop_dispatch_node(Window& window)
{
    window.next_dispatch_tree().pop_node();
}

void set_active_dispatch_node(Window& window, DispatchNodeId node)
{
    window.next_dispatch_tree().set_active_node(node);
}

Bounds<Pixels> layout_bounds(Window& window, LayoutId id)
{
    return window.layout_bounds(id);
}

void compute_layout(Window& window, LayoutId id, Size<AvailableSpace> available, App& app)
{
    window.compute_layout(id, available, app);
}

void abort_phase(const char* message)
{
    xstd::panic(message);
}

} // namespace drawable

// --- any element ---

std::optional<FocusHandle> AnyElement::prepaint(Window& window, App& app)
{
    // The frame's focus is sampled before and after the call, so a handle comes back only if the
    // focus was set during this element's prepaint. Focus set earlier in the frame gives nullopt
    // here.
    bool focus_was_set = window.next_frame().focus.has_value();
    m_vtable->prepaint(get(), window, app);
    std::optional<FocusId> focus = window.next_frame().focus;
    if (focus_was_set || !focus)
        return std::nullopt;
    return FocusHandle::for_id(*focus, app.focus_table());
}

std::optional<FocusHandle> AnyElement::prepaint_at(Point<Pixels> origin, Window& window, App& app)
{
    return window.with_absolute_element_offset(origin, [&] { return prepaint(window, app); });
}

// Measures within the available space before prepainting, so the caller need not have laid the
// element out.
std::optional<FocusHandle> AnyElement::prepaint_as_root(Point<Pixels> origin, Size<AvailableSpace> available,
                                                        Window& window, App& app)
{
    measure(available, window, app);
    return prepaint_at(origin, window, app);
}

AnyElement AnyElement::into_any_element() const
{
    return AnyElement::from(AnyElementWrapper{*this});
}

std::pair<LayoutId, std::monostate> AnyElementWrapper::request_layout(const std::optional<UniqueElementId>&,
                                                                      Window& window, App& app)
{
    return {element.request_layout(window, app), {}};
}

// The returned handle can be dropped because the outer AnyElement::prepaint reads the focus from
// the frame itself.
std::monostate AnyElementWrapper::prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&,
                                           Window& window, App& app)
{
    (void)element.prepaint(window, app);
    return {};
}

void AnyElementWrapper::paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&,
                              std::monostate&, Window& window, App& app)
{
    element.paint(window, app);
}

} // namespace rizu
