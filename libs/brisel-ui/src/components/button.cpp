/*
 * Consumes the button and hands its inner part to kit_common, with button_styles supplying the
 * look.
 */
#include "brisel-ui/components/button.hpp"

#include "brisel-ui/button_style.hpp"
#include "kit-common/button.hpp"

namespace brisel_ui {

rizu::AnyElement Button::into_any_element() &&
{
    return kit_common::button_element("brisel_ui::components::button::button::Button", std::move(m_inner),
                                      button_styles);
}

} // namespace brisel_ui
