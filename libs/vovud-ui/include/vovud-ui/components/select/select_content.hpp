#pragma once

// The kit's select list: the floating panel a select shows while open,
// anchored to its trigger. A popper root creates it at every opening; the
// caller fills it right after (`variant`, `color_variant`, `set_selected`,
// then one `item` per choice in display order). Every frame the active
// look draws it; both looks work on the one shared list state, so the
// highlight and the rows survive a look switch. A row click runs the row's
// handler and closes the list; escape and a backdrop click close it too.
// There is no exit animation: the list is gone the frame after it closes.
//
// The list state is shared and changed in place (it stands for an
// interior-mutable cell), so the builder operations work on a read handle.

#include <cstdint>
#include <optional>

#include <rizu/app.hpp>

#include "vovud-ui/components/select/select_item.hpp"

namespace vovud_ui {

// Appends `item` as the last entry, numbering its element id by position.
void push_select_item(headless::SelectContentState& state, SelectItem item);

class SelectContent {
public:
    // Its trigger opens on Down and Up too.
    static constexpr bool opens_on_arrows = true;
    static constexpr const char* type_name = "vovud_ui::components::select::select_content::select_content::SelectContent";

    // A list of size 1, solid highlight, colour role Muted, nothing chosen.
    static rizu::Entity<SelectContent> create(rizu::App& app);
    // Over a state and popper made by the caller (the search select's).
    static rizu::Entity<SelectContent> create(rizu::App& app, headless::SharedSelectContentState state,
                                              headless::SharedPopperContentState popper);

    // builders
    const SelectContent& item(SelectItem item) const;
    const SelectContent& separator() const;
    const SelectContent& set_selected(std::optional<std::size_t> ix) const;
    // The soft highlight every caller of the kit uses.
    const SelectContent& variant() const;
    // The colour role Primary.
    const SelectContent& color_variant() const;

    const headless::SharedSelectContentState& state() const { return m_state; }
    headless::SharedPopperContentState popper_state() const { return m_popper; }
    rizu::FocusHandle focus_handle() const { return m_popper->focus_handle; }

    rizu::AnyElement render(rizu::Window& window, rizu::Context<SelectContent>& cx);

    SelectContent(headless::SharedSelectContentState state, headless::SharedPopperContentState popper,
                  rizu::Entity<headless::SelectContent> radix, rizu::Entity<headless::SelectContent> brisel);

private:
    headless::SharedSelectContentState m_state;
    headless::SharedPopperContentState m_popper;
    // One unstyled list per look over the same state and popper.
    rizu::Entity<headless::SelectContent> m_radix;
    rizu::Entity<headless::SelectContent> m_brisel;
};

} // namespace vovud_ui
