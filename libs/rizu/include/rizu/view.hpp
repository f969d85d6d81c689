#pragma once

// Views as elements: a type V is a view when it has
// `AnyElement render(Window&, Context<V>&)`.

#include <rizu/app.hpp>
#include <rizu/element.hpp>

namespace rizu {

template <typename V>
AnyView AnyView::from(const Entity<V>& entity)
{
    return AnyView(entity.any(), [](const AnyEntity& any, Window& window, App& app) -> AnyElement {
        return app.update(*any.downcast<V>(),
                          [&](V& view, Context<V>& cx) -> AnyElement { return view.render(window, cx); });
    });
}

} // namespace rizu
