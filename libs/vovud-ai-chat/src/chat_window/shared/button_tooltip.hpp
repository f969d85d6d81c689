/*
 * Both helpers write straight to the button's base, wrapping the callable in a shared
 * UniqueFunction. A new tooltip replaces the one before it, while click handlers are appended and
 * add up.
 */
#pragma once

// A one-line tooltip and a click handler on a kit button, set on its base.

#include <functional>
#include <memory>

#include "headless/components/tooltip/tooltip.hpp"
#include "rizu/interactivity/interactivity.hpp"
#include "rizu/view.hpp"
#include "vovud-ui/components/button/button.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents {

using ButtonClick = std::function<void(const rizu::ClickEvent&, rizu::Window&, rizu::App&)>;

inline void set_button_tooltip(vovud_ui::Button& button, rizu::SharedString text)
{
    // The builder owns the text and makes a new tooltip view each time it is called, so the
    // caller's string need not outlive this call.
    button.base_mut().tooltip_builder = rizu::TooltipBuilder{
        std::make_shared<rizu::UniqueFunction<rizu::AnyView(rizu::Window&, rizu::App&)>>(
            [text = std::move(text)](rizu::Window&, rizu::App& app) {
                return rizu::AnyView::from(headless::Tooltip::text(text, app));
            })};
}

inline void add_button_click(vovud_ui::Button& button, ButtonClick click)
{
    button.base_mut().click_listeners.push_back(
        std::make_shared<rizu::UniqueFunction<void(const rizu::ClickEvent&, rizu::Window&, rizu::App&)>>(
            std::move(click)));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents
