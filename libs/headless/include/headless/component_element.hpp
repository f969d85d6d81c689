#pragma once

// The component pattern shared by every unstyled component.
//
// A component is a builder value that its caller creates anew every frame.
// `ComponentElement` renders it once, inside the element-id scope of the
// component's full type path, during the frame's request-layout step, and
// then drops it. What must outlive the frame (hover and drag states,
// animation progress, timers) lives in a renderer entity kept in window
// element state under the builder's id and the child name "renderer":
// `element_state_renderer` finds or creates it, `store_props` hands it the
// builder. Notifying the renderer redraws the view that rendered it first;
// replacing its props alone never does.
//
// Main thread only; renderers change only inside leases.

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/shared_string.hpp>
#include <rizu/style.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/child_element.hpp"

namespace headless {

class ComponentElement : public ChildElement {
public:
    using Render = rizu::UniqueFunction<rizu::AnyElement(rizu::Window&, rizu::App&)>;

    // `type_name` is the component's full type path, the scope of every id
    // and element state below it.
    ComponentElement(rizu::SharedString type_name, Render render)
        : m_type_name(std::move(type_name)), m_render(std::move(render))
    {
    }
    // A literal type path is kept without a copy.
    ComponentElement(const char* type_name, Render render)
        : ComponentElement(rizu::SharedString::from_static(type_name), std::move(render))
    {
    }

    std::optional<rizu::ElementId> id() const { return rizu::ElementId(m_type_name); }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                               rizu::Window& window, rizu::App& app)
    {
        rizu::AnyElement element = m_render(window, app);
        rizu::LayoutId id = element.request_layout(window, app);
        return {id, std::move(element)};
    }

private:
    rizu::SharedString m_type_name;
    Render m_render;
};

inline constexpr const char* element_state_log_target = "rizu::window::window::element_state";

// The two fixed messages of a missing option: renderer handles and props of
// most renderers, and the option holders some components read through.
[[noreturn]] void defaultable_option_missing();
[[noreturn]] void default_option_missing();

template <typename T>
T& defaultable(std::optional<T>& value)
{
    if (!value)
        defaultable_option_missing();
    return *value;
}
template <typename T>
const T& defaultable(const std::optional<T>& value)
{
    if (!value)
        defaultable_option_missing();
    return *value;
}
template <typename T>
T& default_option(std::optional<T>& value)
{
    if (!value)
        default_option_missing();
    return *value;
}
template <typename T>
const T& default_option(const std::optional<T>& value)
{
    if (!value)
        default_option_missing();
    return *value;
}

// The renderer of type R kept under `id` (the integer 0 when absent) and
// the child name `child` (a string literal), created with `make()` when the
// window holds none. A new renderer is observed so that notifying it
// notifies the view being rendered now, for as long as the renderer lives.
template <typename R, typename Make>
rizu::Entity<R> element_state_renderer(const std::optional<rizu::ElementId>& id, rizu::Window& window,
                                       rizu::App& app, Make&& make, std::string_view child = "renderer")
{
    rizu::ElementId key = rizu::ElementId::named_child(id ? *id : rizu::ElementId(std::uint64_t{0}), child);
    return window.with_element_id(std::move(key), [&] {
        rizu::UniqueElementId global = window.unique_element_id();
        XLOG_DEBUG(element_state_log_target, "unique_element_id={}", global.to_string());
        return window.with_element_state<rizu::Entity<R>>(
            global, [&](std::optional<rizu::Entity<R>> previous, rizu::Window& w) {
                XLOG_DEBUG(element_state_log_target, "element_state.is_some={}", previous.has_value());
                if (previous) {
                    rizu::Entity<R> found = *previous;
                    return std::pair(std::move(found), std::move(*previous));
                }
                rizu::Entity<R> made = app.new_entity<R>(std::forward<Make>(make));
                if (std::optional<rizu::EntityId> view = w.current_view()) {
                    rizu::EntityId view_id = *view;
                    app.observe(made.entity_id(), [view_id](rizu::App& cx) {
                           XLOG_DEBUG(element_state_log_target, "element_state_entity, notify_entity={}",
                                      view_id.as_u64());
                           cx.notify(view_id);
                           return true;
                       })
                        .detach();
                }
                return std::pair(made, made);
            });
    });
}

// The caller's renderer when it supplied one (element state untouched),
// else the one in element state.
template <typename R, typename Make>
rizu::Entity<R> resolve_renderer(const std::optional<rizu::Entity<R>>& supplied,
                                 const std::optional<rizu::ElementId>& id, rizu::Window& window, rizu::App& app,
                                 Make&& make)
{
    if (supplied)
        return *supplied;
    return element_state_renderer<R>(id, window, app, std::forward<Make>(make));
}

// Moves `builder` into the renderer's `props` under a lease, without a
// notification. The stored builder keeps no handle of its own renderer, so
// the renderer goes when the window drops its element state.
template <typename R, typename B>
void store_props(rizu::App& app, const rizu::Entity<R>& renderer, B builder)
{
    builder.renderer.reset();
    app.update(renderer, [&](R& r, rizu::Context<R>&) { r.props = std::move(builder); });
}

// A renderer as the view element that draws it.
template <typename R>
rizu::AnyElement renderer_view(const rizu::Entity<R>& renderer)
{
    return rizu::AnyView::from(renderer).into_any_element();
}

// Appends a style function to an optional list (absent and empty differ).
inline void push_style_fn(rizu::StyleFns& list, rizu::StyleFn fn)
{
    if (!list)
        list.emplace();
    list->push_back(std::move(fn));
}

} // namespace headless
