/*
 * Registers tooltip_style as the app's global headless tooltip style; the look is picked when that
 * function runs, not here.
 */
#include "vovud-ui/xinit.hpp"

#include <functional>
#include <memory>

#include <rizu/app.hpp>
#include <rizu/div.hpp>

#include "headless/components/tooltip/tooltip.hpp"
#include "vovud-ui/components/tooltip/tooltip.hpp"

namespace vovud_ui {

void init(rizu::App& app)
{
    app.set_global(headless::TooltipStyle{
        std::make_shared<std::function<rizu::Div(rizu::Div, rizu::Window&, rizu::App&)>>(&tooltip_style)});
}

} // namespace vovud_ui
