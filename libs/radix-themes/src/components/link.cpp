/*
 * Builds a link from the shared link div, with this look's text style as its starting point.
 */
#include "radix-themes/components/link.hpp"

#include "radix-themes/typography.hpp"

namespace radix_themes {

rizu::Div link(const theme::Theme& theme, const kit_common::LinkOptions& options)
{
    return kit_common::link_div(link_text_style({}, theme, options.accent, options.color_variant), theme, options);
}

} // namespace radix_themes
