#pragma once

// Parts the window's drawers and dialogs share: the "Cancel" button, the X
// and a drawer's header (its title and a close button). The buttons close
// their overlay through the popper content's renderer.

#include <cstdint>

#include "button_tooltip.hpp"
#include "headless/components/popper/popper_content.hpp"
#include "rizu/div.hpp"
#include "tabler-icons/tabler_icon.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents {

inline void dismiss_on_click(vovud_ui::Button& button, rizu::Entity<headless::PopperContentRenderer> dismiss)
{
    add_button_click(button, [dismiss = std::move(dismiss)](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
        headless::emit_dismiss_event(dismiss, app);
    });
}

inline vovud_ui::Button cancel_button(rizu::Entity<headless::PopperContentRenderer> dismiss,
                                      vovud_ui::ButtonVariant variant = vovud_ui::ButtonVariant::Outline)
{
    auto cancel = vovud_ui::Button()
                      .label(rizu::SharedString::from_static("Cancel"))
                      .color_variant(theme::ColorVariant::Muted)
                      .variant(variant);
    cancel.base_mut().debug_selector = "CancelButton";
    dismiss_on_click(cancel, std::move(dismiss));
    return cancel;
}

inline vovud_ui::Button close_button(rizu::Entity<headless::PopperContentRenderer> dismiss)
{
    auto close = vovud_ui::Button().icon(tabler_icons::TablerIcon::X).icon_only(true).variant(vovud_ui::ButtonVariant::Ghost);
    dismiss_on_click(close, std::move(dismiss));
    return close;
}

// The look's top section lays the title and the button out in a row.
inline rizu::AnyElement drawer_header(rizu::SharedString title, vovud_ui::Button close, std::uint8_t size,
                                      rizu::App& app)
{
    return vovud_ui::drawer_top_section_style(rizu::div(), size, app)
        .child(rizu::div().child(std::move(title)))
        .child(std::move(close).into_any_element())
        .into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents
