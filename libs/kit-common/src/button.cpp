/*
 * Styles buttons by asking a look's table for the styles that fit the button's current state and
 * handing each one to the matching slot of the button. The element builders put that work in a
 * render closure, so the theme is read when the component renders, not when the caller makes it.
 * The copy button only prepares its appearance and click, then takes the same path as a plain
 * button.
 */
#include "kit-common/button.hpp"

#include <rizu-image/svg.hpp>
#include <rizu/div.hpp>

#include "headless/component_element.hpp"
#include "kit-common/rich_text.hpp"

namespace kit_common {

void apply_button_look(headless::Button& button, const Theme& theme, ButtonStyleTable table, bool all_slots)
{
    // The table sees a snapshot of the button's options, so everything that affects its look must
    // be set before this call.
    ButtonStyles styles = table(theme, button_look(button));
    (void)std::move(button).style(refine_fn(std::move(styles.base)));
    if (styles.focus)
        (void)std::move(button).focus_style(refine_fn(std::move(*styles.focus)));
    // Without `all_slots` only the base and focus styles apply; the select trigger uses this and
    // so takes no hover, pressed or selected style from the table.
    if (!all_slots)
        return;
    if (styles.hover)
        (void)std::move(button).hover_style(refine_fn(std::move(*styles.hover)));
    if (styles.pressed)
        (void)std::move(button).active_style(refine_fn(std::move(*styles.pressed)));
    if (styles.selected)
        (void)std::move(button).selected_style(refine_fn(std::move(*styles.selected)));
}

rizu::AnyElement button_element(const char* type_name, headless::Button button, ButtonStyleTable table)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        type_name, [inner = std::move(button), table](rizu::Window&, rizu::App& app) mutable {
            // The closure moves its button out, so it can build the element only once.
            apply_button_look(inner, Theme::global(app), table, true);
            return std::move(inner).into_any_element();
        }));
}

rizu::AnyElement select_trigger_element(const char* type_name, headless::Button button,
                                        std::vector<rizu::AnyElement> label, ButtonStyleTable table,
                                        float chevron_px)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        type_name, [inner = std::move(button), label = std::move(label), table,
                    chevron_px](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            apply_button_look(inner, theme, table, false);
            rizu::Div box;
            box.style() = truncate(std::move(box.style()));
            // The label takes the free width, which pushes the chevron to the far end, and a long
            // label is cut with an ellipsis.
            box.style().flex_grow = 1;
            for (auto& child : label)
                box.child(std::move(child));
            rizu::StyleRefinement icon;
            icon.size.width = rizu::Length(rizu::Pixels(chevron_px));
            icon.size.height = rizu::Length(rizu::Pixels(chevron_px));
            // Keeps the chevron at its full width when the label needs more room than there is.
            icon.flex_shrink = 0;
            return std::move(inner)
                .child(std::move(box).into_any_element())
                .child(rizu_image::set_svg_icon_path(rizu_image::svg(), theme.icons.chevron_down.view())
                           .with_style(icon)
                           .into_any_element())
                .into_any_element();
        }));
}

rizu::AnyElement copy_button_element(const char* type_name, ButtonStyleTable table, rizu::SharedString code,
                                     rizu::AnyElement icon)
{
    headless::Button button{rizu::ElementId("Copy")};
    // The table reads size, variant and underline at render, so they are set before the button is
    // handed on.
    button.appearance().size = 0;
    button.appearance().variant = headless::ButtonVariant::Link;
    button.appearance().underline = headless::LinkUnderline::None;
    make_copy_button(button, std::move(code));
    (void)std::move(button).icon(std::move(icon));
    return button_element(type_name, std::move(button), table);
}

} // namespace kit_common
