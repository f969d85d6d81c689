#pragma once

// The empty element: a layout leaf that is not displayed. As an entity
// value it is also the empty view, whose render yields the empty element.

#include <optional>
#include <utility>
#include <variant>

#include <rizu/element.hpp>

namespace rizu::components::empty {

struct Empty {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App& app);
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&)
    {
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&)
    {
    }

    // As the empty view.
    AnyElement render(Window&, Context<Empty>&) { return AnyElement::from(Empty{}); }
};

} // namespace rizu::components::empty

namespace rizu {
using components::empty::Empty;
} // namespace rizu
