/*
 * Builds the checkbox element by adding this look's styles to the unstyled checkbox and giving it
 * a check icon. The work sits in a closure that receives the app, because the theme is read from
 * there.
 */
#include "radix-themes/components/checkbox.hpp"

#include <rizu-image/svg.hpp>

#include "headless/component_element.hpp"
#include "radix-themes/button_style.hpp"

namespace radix_themes {

rizu::AnyElement Checkbox::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::checkbox::checkbox::Checkbox",
        [inner = std::move(m_inner)](rizu::Window&, rizu::App& app) mutable {
            const Theme& theme = Theme::global(app);
            CheckboxStyles styles = checkbox_styles(theme, inner.appearance, inner.disabled_);
            // The styles are appended to the lists already in `inner`, so entries the caller added
            // stay in place.
            headless::push_style_fn(inner.base_style, kit_common::refine_fn(std::move(styles.base)));
            headless::push_style_fn(inner.checked_style, kit_common::refine_fn(std::move(styles.checked)));
            rizu::StyleRefinement icon;
            icon.size.width = rizu::Length(rizu::Pixels(styles.icon_side));
            icon.size.height = rizu::Length(rizu::Pixels(styles.icon_side));
            icon.text.color = styles.icon_color;
            rizu_image::Svg check = rizu_image::set_svg_icon_path(rizu_image::svg(), theme.icons.check.view()).with_style(icon);
            // This moves the checkbox out of the closure's capture, so the closure can build it
            // just once.
            return std::move(inner)
                .element_for(headless::CheckboxState::Checked, std::move(check).into_any_element())
                .into_any_element();
        }));
}

} // namespace radix_themes
