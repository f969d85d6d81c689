/*
 * Hands the wrapped button to the shared button builder with `button_styles` as the function that
 * supplies its looks.
 */
#include "radix-themes/components/button.hpp"

#include "radix-themes/button_style.hpp"
#include "kit-common/button.hpp"

namespace radix_themes {

rizu::AnyElement Button::into_any_element() &&
{
    return kit_common::button_element("radix_themes::components::button::button::Button", std::move(m_inner),
                                      button_styles);
}

} // namespace radix_themes
