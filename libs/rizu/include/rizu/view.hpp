/*
 * Connects typed entities to the untyped drawing code. AnyView::from pairs an entity with a
 * function that recovers its type and renders it, while use_state_entity keeps an entity in the
 * window's element state, so that later frames find it again under the same id path.
 */
#pragma once

// Views as elements: a type V is a view when it has
// `render(Window&, Context<V>&)` returning an element (an `AnyElement` or
// anything `into_any_element` takes).

#include <fmt/format.h>
#include <xlog/log.hpp>
#include <xstd/panic.hpp>
#include <xstd/type_name.hpp>

#include <rizu/app.hpp>
#include <rizu/element.hpp>

namespace rizu {

template <typename V>
AnyView AnyView::from(const Entity<V>& entity)
{
    // Nothing is captured: V is fixed by the instantiation and the entity comes back out of the
    // view passed in.
    return AnyView(entity.any(), [](const AnyView& view, Window& window, App& app) -> AnyElement {
        std::optional<Entity<V>> typed = view.entity().template downcast<V>();
        if (!typed)
            xstd::panic(fmt::format("view {} rendered as {}", view.entity().entity_type().name, xstd::type_name<V>()));
        return app.update(*typed, [&](V& value, Context<V>& cx) -> AnyElement {
            // The decltype operand is not evaluated, so render runs once per call.
            if constexpr (std::same_as<decltype(value.render(window, cx)), AnyElement>)
                return value.render(window, cx);
            else
                return into_any_element(value.render(window, cx));
        });
    });
}

template <typename S, typename F>
Entity<S> Window::use_state_entity(ElementId key, App& app, F&& init)
{
    constexpr const char* target = "rizu::window::window::element_state";
    // The key is on the id stack only while the path is copied; init later runs without it.
    UniqueElementId id = with_element_id(std::move(key), [&] { return unique_element_id(); });
    XLOG_DEBUG(target, "unique_element_id={}", id.to_string());
    return with_element_state<std::optional<Entity<S>>>(
        id, [&](std::optional<std::optional<Entity<S>>> previous, Window& window) {
            bool exists = previous && *previous;
            XLOG_DEBUG(target, "element_state.is_some={}", exists);
            // The pair builds its first member first, so the entity is copied out before the
            // optional holding it is moved back into the state.
            if (exists)
                return std::pair(**previous, std::move(*previous));
            Entity<S> entity = app.new_entity<S>(std::forward<F>(init));
            if (std::optional<EntityId> view = window.current_view()) {
                EntityId view_id = *view;
                // Holds the view's id rather than a handle, and is registered only on creation, so
                // later frames add no second observer.
                app.observe(entity.entity_id(), [view_id](App& cx) {
                    XLOG_DEBUG("rizu::window::window::element_state", "element_state_entity, notify_entity={}",
                               view_id.as_u64());
                    cx.notify(view_id);
                    return true;
                }).detach();
            }
            return std::pair(entity, std::optional<Entity<S>>(entity));
        });
}

} // namespace rizu
