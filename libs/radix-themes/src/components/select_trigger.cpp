/*
 * Builds the select trigger element by handing the inner trigger, its label and the button style
 * function to the shared kit builder.
 */
#include "radix-themes/components/select_trigger.hpp"

#include "radix-themes/button_style.hpp"
#include "kit-common/button.hpp"

namespace radix_themes {

// The radix icons' own 15-pixel square.
rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return kit_common::select_trigger_element(
        "radix_themes::components::select::select_trigger::select_trigger::SelectTrigger", std::move(m_inner),
        std::move(m_label), button_styles, 15);
}

} // namespace radix_themes
