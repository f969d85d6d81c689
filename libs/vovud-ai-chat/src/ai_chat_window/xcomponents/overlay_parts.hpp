/*
 * Builds ready-wired vovud_ui elements whose click handlers own the handle of the overlay they
 * dismiss, so a caller has only to place the result.
 */
#pragma once

// Parts the window's drawers and dialogs share: the "Cancel" button and a
// drawer's header (its title and the X that closes it). Both close their
// overlay through the popper content's renderer.

#include <cstdint>

#include "button_tooltip.hpp"
#include "headless/components/popper/popper_content.hpp"
#include "rizu/div.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents {

// The handle is taken by value and moved into the click handler, which runs long after this
// function has returned. The result is still a vovud_ui::Button rather than an AnyElement, so the
// caller can go on setting it.
inline vovud_ui::Button cancel_button(rizu::Entity<headless::PopperContentRenderer> dismiss)
{
    auto cancel = vovud_ui::Button()
                      .label(rizu::SharedString::from_static("Cancel"))
                      .color_variant(theme::ColorVariant::Muted)
                      .variant(vovud_ui::ButtonVariant::Outline);
    // The selector is fixed, so two of these buttons on screen at once share it.
    cancel.base_mut().debug_selector = "CancelButton";
    add_button_click(cancel, [dismiss = std::move(dismiss)](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
        headless::emit_dismiss_event(dismiss, app);
    });
    return cancel;
}

inline rizu::AnyElement drawer_header(rizu::SharedString title, rizu::Entity<headless::PopperContentRenderer> dismiss,
                                      std::uint8_t size, rizu::App& app)
{
    auto close = vovud_ui::Button().icon(tabler_icons::TablerIcon::X).icon_only(true).variant(vovud_ui::ButtonVariant::Ghost);
    add_button_click(close, [dismiss = std::move(dismiss)](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
        headless::emit_dismiss_event(dismiss, app);
    });
    // The title gets a div of its own so that the row has exactly two children, which
    // justify_between pushes to opposite edges.
    return vovud_ui::drawer_top_section_style(rizu::div(), size, app)
        .flex()
        .flex_row()
        .items_center()
        .justify_between()
        .child(rizu::div().child(std::move(title)))
        .child(std::move(close).into_any_element())
        .into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents
