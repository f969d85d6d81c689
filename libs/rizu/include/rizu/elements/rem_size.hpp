#pragma once

// Lays out and paints its child with another rem size: every rem length in
// the child's subtree (sizes, spacing, borders, text) resolves against it.
// The override stacks on the window's rem size for the child's three phases.

#include <optional>
#include <utility>
#include <variant>

#include <rizu/element.hpp>

namespace rizu {

class WithRemSize {
public:
    using RequestLayoutState = AnyElement;
    using PrepaintState = std::monostate;

    // A size that is not a positive finite number leaves the rem size alone.
    WithRemSize(Pixels rem_size, AnyElement child) : m_rem_size(rem_size), m_child(std::move(child)) {}

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, AnyElement> request_layout(const std::optional<UniqueElementId>&, Window& window, App& app);
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, AnyElement& child, Window& window,
                            App& app);
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, AnyElement& child, std::monostate&,
               Window& window, App& app);

private:
    Pixels m_rem_size;
    AnyElement m_child;
};

} // namespace rizu
