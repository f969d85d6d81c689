/*
 * Maps the active theme's variant to a look: BriselUI gives Brisel, and any other variant gives
 * Radix.
 */
#include "vovud-ui/components/look_element.hpp"

#include <xstd/panic.hpp>

#include "theme/theme.hpp"

namespace vovud_ui {

Look active_look(rizu::App& app)
{
    return theme::Theme::global(app).variant == theme::ThemeVariant::BriselUI ? Look::Brisel : Look::Radix;
}

void description_taken() { xstd::panic("default option value must be present"); }

} // namespace vovud_ui
