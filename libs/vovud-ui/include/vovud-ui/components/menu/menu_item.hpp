#pragma once

// One selectable row of a kit menu: its label, what choosing it does, and
// the options it keeps of its own (disabled, accent, radius). The menu
// hands the row its size, highlight and colour role every frame; the active
// look draws it. A render override draws the whole row instead, from the
// row and its box (which carries the menu's listeners and the look).

#include <functional>
#include <optional>
#include <source_location>

#include "headless/components/menu/menu_content.hpp"
#include "theme/theme.hpp"

namespace vovud_ui {

class MenuItem {
public:
    using Label = std::function<rizu::AnyElement(const headless::MenuItem&, rizu::Window&, rizu::App&)>;
    using RenderOverride =
        std::function<rizu::AnyElement(const headless::MenuItem&, rizu::Div, rizu::Window&, rizu::App&)>;
    using OnClick = std::function<void(rizu::Window&, rizu::App&)>;

    // Enabled, no accent, radius Medium; the element id is the caller's place.
    explicit MenuItem(std::source_location at = std::source_location::current());

    MenuItem&& id(rizu::ElementId id) &&;
    MenuItem&& label(Label label) &&;
    MenuItem&& render_override(RenderOverride render) &&;
    // Runs before the menu closes itself.
    MenuItem&& on_click(OnClick handler) &&;
    MenuItem&& disabled(bool value) &&;
    MenuItem&& accent(std::optional<theme::AccentColor> accent) &&;
    MenuItem&& radius(theme::Radius radius) &&;

    headless::MenuItem& base_mut() { return m_row; }
    headless::MenuItem into_row() && { return std::move(m_row); }

private:
    headless::MenuItem m_row;
};

} // namespace vovud_ui
