/*
 * Styles a tooltip box by handing it to the brisel or the radix styling, picked afresh from the
 * active look on each call.
 */
#include "vovud-ui/components/tooltip/tooltip.hpp"

#include <rizu/div.hpp>

#include "brisel-ui/components/overlays.hpp"
#include "radix-themes/components/toast.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

rizu::Div tooltip_style(rizu::Div box, rizu::Window& window, rizu::App& app)
{
    if (active_look(app) == Look::Brisel)
        return brisel_ui::tooltip_box(std::move(box), window, app);
    return radix_themes::tooltip_box(std::move(box), window, app);
}

} // namespace vovud_ui
