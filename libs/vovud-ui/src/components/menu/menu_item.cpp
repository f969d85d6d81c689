/*
 * Builds one menu row by chained setters. Each writes into m_row and hands the same object back as
 * an rvalue, so a row can be put together in one expression.
 */
#include "vovud-ui/components/menu/menu_item.hpp"

#include <memory>

namespace vovud_ui {

// Rows made with the same source location, as in a loop, share this id until id() replaces it.
MenuItem::MenuItem(std::source_location at) : m_row(rizu::ElementId::code_location(at)) {}

MenuItem&& MenuItem::id(rizu::ElementId id) &&
{
    m_row.id = std::move(id);
    return std::move(*this);
}

MenuItem&& MenuItem::label(Label label) &&
{
    m_row.child = std::make_shared<Label>(std::move(label));
    return std::move(*this);
}

MenuItem&& MenuItem::render_override(RenderOverride render) &&
{
    m_row.render = std::make_shared<RenderOverride>(std::move(render));
    return std::move(*this);
}

MenuItem&& MenuItem::on_click(OnClick handler) &&
{
    m_row.on_click = std::make_shared<OnClick>(std::move(handler));
    return std::move(*this);
}

MenuItem&& MenuItem::disabled(bool value) &&
{
    m_row.disabled = value;
    return std::move(*this);
}

MenuItem&& MenuItem::accent(std::optional<theme::AccentColor> accent) &&
{
    // An empty accent stores the no_color_name marker.
    m_row.color_name = accent ? static_cast<std::uint8_t>(*accent) : headless::no_color_name;
    return std::move(*this);
}

MenuItem&& MenuItem::radius(theme::Radius radius) &&
{
    m_row.radius = radius;
    return std::move(*this);
}

} // namespace vovud_ui
