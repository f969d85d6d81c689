#pragma once

// A component: a value rendered into an element inside its own layout
// request, with its type name pushed as an element id while it renders, so
// element state it keeps is scoped to it.

#include <optional>
#include <string_view>

#include <rizu/element.hpp>
#include <rizu/unique_function.hpp>

namespace headless {

class ComponentElement {
public:
    using Render = rizu::UniqueFunction<rizu::AnyElement(rizu::Window&, rizu::App&)>;
    using RequestLayoutState = rizu::AnyElement;
    using PrepaintState = std::monostate;

    ComponentElement(std::string_view type_name, Render render) : m_type_name(type_name), m_render(std::move(render)) {}

    std::optional<rizu::ElementId> id() const { return rizu::ElementId(m_type_name); }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                               rizu::Window& window, rizu::App& app)
    {
        rizu::AnyElement element = m_render(window, app);
        rizu::LayoutId id = element.request_layout(window, app);
        return {id, std::move(element)};
    }
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>,
                            rizu::AnyElement& element, rizu::Window& window, rizu::App& app)
    {
        (void)element.prepaint(window, app);
        return {};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, rizu::AnyElement& element,
               std::monostate&, rizu::Window& window, rizu::App& app)
    {
        element.paint(window, app);
    }

private:
    std::string_view m_type_name;
    Render m_render;
};

} // namespace headless
