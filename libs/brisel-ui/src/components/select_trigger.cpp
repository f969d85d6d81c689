#include "brisel-ui/components/select_trigger.hpp"

#include "brisel-ui/button_style.hpp"
#include "kit-common/button.hpp"

namespace brisel_ui {

// The svg element has no size of its own: the chevron takes a 16-pixel
// square.
rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return kit_common::select_trigger_element(
        "brisel_ui::components::select::select_trigger::select_trigger::SelectTrigger", std::move(m_inner),
        std::move(m_label), button_styles, 16);
}

} // namespace brisel_ui
