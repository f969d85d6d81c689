/*
 * Builds a link in the look named by the theme's variant: brisel for BriselUI, radix for any
 * other, with one size mapping for both.
 */
#include "vovud-ui/typography/link.hpp"

#include <rizu/app.hpp>

#include "brisel-ui/components/link.hpp"
#include "radix-themes/components/link.hpp"

namespace vovud_ui {

rizu::Div Link::create(std::uint8_t size, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    const kit_common::LinkOptions options{.size = kit_common::link_size(size)};
    if (theme.variant == theme::ThemeVariant::BriselUI)
        return brisel_ui::link(theme, options);
    return radix_themes::link(theme, options);
}

} // namespace vovud_ui
