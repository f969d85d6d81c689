#include "radix-themes/components/select_trigger.hpp"

#include <radix-icons/radix_icon_element.hpp>

#include "radix-themes/button_style.hpp"
#include "kit-common/button.hpp"

namespace radix_themes {
namespace {

// The radix icons' own 15-pixel square.
rizu::AnyElement radix_themes_chevron(const rizu::StyleRefinement& square)
{
    return radix_icons::radix_icon(radix_icons::RadixIcon::ChevronDown).with_style(square).into_any_element();
}

} // namespace

rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return kit_common::select_trigger_element(
        "radix_themes::components::select::select_trigger::select_trigger::SelectTrigger", std::move(m_inner),
        std::move(m_label), button_styles, radix_themes_chevron, 15);
}

} // namespace radix_themes
