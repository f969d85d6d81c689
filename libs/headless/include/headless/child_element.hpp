#pragma once

// The prepaint and paint of an element that builds one child element during
// request layout and draws nothing of its own: both go straight to the
// child, which layout placed in this element's box.

#include <optional>
#include <variant>

#include <rizu/element.hpp>

namespace headless {

struct ChildElement {
    using RequestLayoutState = rizu::AnyElement;
    using PrepaintState = std::monostate;

    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>,
                            rizu::AnyElement& child, rizu::Window& window, rizu::App& app)
    {
        (void)child.prepaint(window, app);
        return {};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, rizu::AnyElement& child,
               std::monostate&, rizu::Window& window, rizu::App& app)
    {
        child.paint(window, app);
    }
};

} // namespace headless
