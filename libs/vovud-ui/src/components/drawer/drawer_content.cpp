/*
 * Builds a drawer body that draws in the look the theme selects, and styles the sections placed
 * inside it. Both looks are created up front over one popper state, and render copies the shared
 * options into the active one before showing it. The top section and the form label are styled per
 * look, while the content, form entry and actions sections take a headless base alone, so a look
 * affects those three only through the theme's spacing.
 */
#include "vovud-ui/components/drawer/drawer_content.hpp"

#include <rizu/div.hpp>

#include "../section_text.hpp"
#include "brisel-ui/components/overlays.hpp"
#include "brisel-ui/overlay_style.hpp"
#include "radix-themes/components/overlays.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

rizu::Entity<DrawerContent> DrawerContent::create(rizu::App& app)
{
    // This record stays with the wrapper; the looks get separate ones, which render overwrites.
    auto props = std::make_shared<headless::DrawerOptions>();
    headless::SharedPopperContentState state = headless::PopperContentState::create(app);
    auto radix = radix_themes::DrawerContent::create(std::make_shared<headless::DrawerOptions>(), state, app);
    auto brisel = brisel_ui::DrawerContent::create(std::make_shared<headless::DrawerOptions>(), state, app);
    return app.new_entity<DrawerContent>(
        [&] { return DrawerContent(std::move(props), std::move(state), std::move(radix), std::move(brisel)); });
}

rizu::AnyElement DrawerContent::render(rizu::Window&, rizu::Context<DrawerContent>& cx)
{
    // The look is asked for on each render and not stored, so a theme switch shows at the drawer's
    // next draw.
    if (active_look(cx.app) == Look::Brisel) {
        *cx.app.read(m_brisel).options() = *m_props;
        return rizu::AnyView::from(m_brisel).into_any_element();
    }
    *cx.app.read(m_radix).options() = *m_props;
    return rizu::AnyView::from(m_radix).into_any_element();
}

rizu::Div drawer_top_section_style(rizu::Div div, std::uint8_t size, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    if (active_look(app) == Look::Brisel) {
        div.style() = brisel_ui::drawer_top_section_style(std::move(div.style()), size, theme);
        return div;
    }
    // The shared base goes on first and the heading text style is laid over it, so the text style
    // has the last word on a field both set.
    div.style() = headless::drawer_top_section_base(std::move(div.style()), size, theme.space);
    div.style() = radix_heading_text(std::move(div.style()), theme, 5, bold_weight_step);
    return div;
}

rizu::Div drawer_content_section_style(rizu::Div div, std::uint8_t size, rizu::App& app)
{
    div.style() = headless::drawer_content_section_base(std::move(div.style()), size, theme::Theme::global(app).space);
    return div;
}

rizu::Div drawer_form_entry_style(rizu::Div div, std::uint8_t size, rizu::App& app)
{
    div.style() = headless::drawer_form_entry_base(std::move(div.style()), size, theme::Theme::global(app).space);
    return div;
}

rizu::Div drawer_actions_section_style(rizu::Div div, std::uint8_t size, rizu::App& app)
{
    div.style() = headless::drawer_actions_section_base(std::move(div.style()), size, theme::Theme::global(app).space);
    return div;
}

rizu::Div form_label_style(rizu::Div div, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    if (active_look(app) == Look::Brisel) {
        div.style() = brisel_ui::form_label_style(std::move(div.style()), theme);
        return div;
    }
    // Only font size, line height, weight and bottom padding are written; the rest of the caller's
    // style stays as it came.
    rizu::StyleRefinement& s = div.style();
    s.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(theme, 3)));
    s.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(theme, 3)));
    s.text.font_weight = rizu::FontWeight{kit_common::font_weight(theme, 3)};
    s.padding.bottom = rizu::DefiniteLength(rizu::Pixels(kit_common::space(theme, 2)));
    return div;
}

} // namespace vovud_ui
