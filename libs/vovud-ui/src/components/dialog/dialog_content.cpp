/*
 * Builds a dialog body that can draw in either of two looks. One entity owns a Radix and a Brisel
 * content entity, both created over the same popper state, and each render copies the shared
 * option record into whichever of them the theme selects. The two section helpers restyle a
 * caller's div by the same look test, so a dialog's sections follow the theme along with its body.
 */
#include "vovud-ui/components/dialog/dialog_content.hpp"

#include <rizu/div.hpp>

#include "brisel-ui/components/overlays.hpp"
#include "brisel-ui/overlay_style.hpp"
#include "radix-themes/components/overlays.hpp"
#include "radix-themes/overlay_style.hpp"
#include "vovud-ui/components/look_element.hpp"
#include "../section_text.hpp"

namespace vovud_ui {

rizu::Entity<DialogContent> DialogContent::create(rizu::App& app)
{
    auto props = std::make_shared<headless::DialogOptions>();
    headless::SharedPopperContentState state = headless::PopperContentState::create(app);
    // Each look starts with an option record of its own; only the popper state is common to both.
    auto radix = radix_themes::DialogContent::create(std::make_shared<headless::DialogOptions>(), state, app);
    auto brisel = brisel_ui::DialogContent::create(std::make_shared<headless::DialogOptions>(), state, app);
    // state is moved only here, after both looks have taken their copies.
    return app.new_entity<DialogContent>(
        [&] { return DialogContent(std::move(props), std::move(state), std::move(radix), std::move(brisel)); });
}

rizu::AnyElement DialogContent::render(rizu::Window&, rizu::Context<DialogContent>& cx)
{
    // Options are copied on each render, so a change to m_props after create reaches the look at
    // its next draw.
    if (active_look(cx.app) == Look::Brisel) {
        *cx.app.read(m_brisel).options() = *m_props;
        return rizu::AnyView::from(m_brisel).into_any_element();
    }
    *cx.app.read(m_radix).options() = *m_props;
    return rizu::AnyView::from(m_radix).into_any_element();
}

rizu::Div dialog_top_section(rizu::Div div, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    if (active_look(app) == Look::Brisel)
        div.style() = brisel_ui::dialog_top_section(std::move(div.style()), theme);
    else
    {
        div.style().margin.bottom = rizu::Length(rizu::Pixels(kit_common::space(theme, 3)));
        div.style() = radix_heading_text(std::move(div.style()), theme, 5, bold_weight_step);
    }
    return div;
}

rizu::Div dialog_section(rizu::Div div, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    if (active_look(app) == Look::Brisel)
        div.style() = brisel_ui::dialog_section(std::move(div.style()), theme);
    else
        div.style() = radix_themes::dialog_section(std::move(div.style()), theme);
    return div;
}

} // namespace vovud_ui
