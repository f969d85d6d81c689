#pragma once

// The kit's menu: a floating list of commands opened from a trigger by a
// popper root, which creates it at every opening. The caller fills it right
// after (`soft`, content styles, then its entries). Every frame the active
// look draws it; both looks work on the one shared menu state, so the
// highlight and the entries survive a look switch. A click on an enabled
// row runs the row's handler and closes the menu; escape and a backdrop
// click close it too. There is no exit animation: the menu is gone the
// frame after it closes.
//
// The menu state is shared and changed in place (it stands for an
// interior-mutable cell), so the builder operations work on a read handle.

#include <rizu/app.hpp>

#include "vovud-ui/components/menu/menu_item.hpp"

namespace vovud_ui {

using MenuCustom = std::function<rizu::AnyElement(std::size_t, rizu::Window&, rizu::App&)>;

class MenuContent {
public:
    static constexpr const char* type_name = "vovud_ui::components::menu::menu_content::menu_content::MenuContent";

    // A menu of size 1, solid highlight, colour role Muted, nothing highlighted.
    static rizu::Entity<MenuContent> create(rizu::App& app);

    // builders
    const MenuContent& item(MenuItem item) const;
    const MenuContent& separator() const;
    // An entry the caller draws; the keys skip it.
    const MenuContent& custom(MenuCustom build) const;
    // The soft highlight.
    const MenuContent& soft() const;
    // A style of the floating surface; the caller's win over the look's.
    const MenuContent& style(rizu::StyleFn fn) const;

    const headless::SharedMenuContentState& state() const { return m_state; }
    headless::SharedPopperContentState popper_state() const { return m_popper; }
    rizu::FocusHandle focus_handle() const { return m_popper->focus_handle; }

    rizu::AnyElement render(rizu::Window& window, rizu::Context<MenuContent>& cx);

    MenuContent(headless::SharedMenuContentState state, headless::SharedPopperContentState popper,
                rizu::Entity<headless::MenuContent> radix, rizu::Entity<headless::MenuContent> brisel);

private:
    headless::SharedMenuContentState m_state;
    headless::SharedPopperContentState m_popper;
    // One unstyled menu per look over the same state and popper.
    rizu::Entity<headless::MenuContent> m_radix;
    rizu::Entity<headless::MenuContent> m_brisel;
};

} // namespace vovud_ui
