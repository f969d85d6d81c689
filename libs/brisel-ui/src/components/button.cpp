#include "brisel-ui/components/button.hpp"

#include "brisel-ui/button_style.hpp"
#include "headless/component_element.hpp"

namespace brisel_ui {

void apply_button_look(headless::Button& button, const Theme& theme, bool all_slots)
{
    using kit_common::refine_fn;
    ButtonStyles styles = button_styles(theme, kit_common::button_look(button));
    (void)std::move(button).style(refine_fn(std::move(styles.base)));
    if (styles.focus)
        (void)std::move(button).focus_style(refine_fn(std::move(*styles.focus)));
    if (!all_slots)
        return;
    if (styles.hover)
        (void)std::move(button).hover_style(refine_fn(std::move(*styles.hover)));
    if (styles.pressed)
        (void)std::move(button).active_style(refine_fn(std::move(*styles.pressed)));
    if (styles.selected)
        (void)std::move(button).selected_style(refine_fn(std::move(*styles.selected)));
}

rizu::AnyElement Button::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "brisel_ui::components::button::button::Button",
        [inner = std::move(m_inner)](rizu::Window&, rizu::App& app) mutable {
            apply_button_look(inner, Theme::global(app), true);
            return std::move(inner).into_any_element();
        }));
}

} // namespace brisel_ui
