/*
 * Builds a link with text from step 11 of the variant's alpha scale and an underline that blends
 * muted step 6 over the variant's step 5.
 */
#include "brisel-ui/components/link.hpp"

#include "brisel-ui/colors.hpp"

namespace brisel_ui {

rizu::Div link(const theme::Theme& theme, const kit_common::LinkOptions& options)
{
    rizu::TextStyleRefinement text;
    text.color = alpha(theme, options.color_variant, 11);
    text.underline = rizu::UnderlineStyle{
        .thickness = rizu::Pixels(1),
        .color = alpha(theme, options.color_variant, 5).blend(alpha(theme, theme::ColorVariant::Muted, 6)),
        .wavy = false,
    };
    return kit_common::link_div(std::move(text), theme, options);
}

} // namespace brisel_ui
