#include "brisel-ui/components/select_trigger.hpp"

#include <lucide-icons/lucide_icon_element.hpp>

#include "brisel-ui/button_style.hpp"
#include "kit-common/button.hpp"

namespace brisel_ui {
namespace {

// The svg element has no size of its own: the chevron takes a 16-pixel
// square.
rizu::AnyElement brisel_ui_chevron(const rizu::StyleRefinement& square)
{
    return lucide_icons::lucide_icon(lucide_icons::LucideIcon::ChevronDown).with_style(square).into_any_element();
}

} // namespace

rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return kit_common::select_trigger_element(
        "brisel_ui::components::select::select_trigger::select_trigger::SelectTrigger", std::move(m_inner),
        std::move(m_label), button_styles, brisel_ui_chevron, 16);
}

} // namespace brisel_ui
