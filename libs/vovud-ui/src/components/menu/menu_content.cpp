/*
 * Holds one menu's rows and styles and shows them through either of two looks. Both look entities
 * are created over the same menu state and popper state, so the methods that add rows or styles
 * write once and render only has to pick an entity, with nothing to copy.
 */
#include "vovud-ui/components/menu/menu_content.hpp"

#include <rizu/view.hpp>

#include "brisel-ui/components/lists.hpp"
#include "headless/component_element.hpp"
#include "radix-themes/components/lists.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

MenuContent::MenuContent(headless::SharedMenuContentState state, headless::SharedPopperContentState popper,
                         rizu::Entity<headless::MenuContent> radix, rizu::Entity<headless::MenuContent> brisel)
    : m_state(std::move(state)), m_popper(std::move(popper)), m_radix(std::move(radix)), m_brisel(std::move(brisel))
{
}

rizu::Entity<MenuContent> MenuContent::create(rizu::App& app)
{
    auto state = std::make_shared<headless::MenuContentState>();
    auto popper = headless::PopperContentState::create(app);
    auto radix = radix_themes::menu_content(app, state, popper);
    auto brisel = brisel_ui::menu_content(app, state, popper);
    return app.new_entity<MenuContent>([&] {
        return MenuContent(std::move(state), std::move(popper), std::move(radix), std::move(brisel));
    });
}

// The method can be const because the rows live behind the shared m_state pointer. Rows keep the
// order of the calls, and nothing here empties the list, so filling it again adds after the
// earlier rows.
const MenuContent& MenuContent::item(MenuItem item) const
{
    m_state->items.push_back(headless::MenuRow::of(std::move(item).into_row()));
    return *this;
}

const MenuContent& MenuContent::separator() const
{
    m_state->items.push_back(headless::MenuRow::separator());
    return *this;
}

const MenuContent& MenuContent::custom(MenuCustom build) const
{
    m_state->items.push_back(headless::MenuRow::custom_row(std::make_shared<MenuCustom>(std::move(build))));
    return *this;
}

const MenuContent& MenuContent::soft() const
{
    m_state->item_look = 2;
    return *this;
}

const MenuContent& MenuContent::style(rizu::StyleFn fn) const
{
    // The function is added to those already there and does not replace them.
    headless::push_style_fn(m_state->content_styles, std::move(fn));
    return *this;
}

rizu::AnyElement MenuContent::render(rizu::Window&, rizu::Context<MenuContent>& cx)
{
    const auto& look = active_look(cx.app) == Look::Brisel ? m_brisel : m_radix;
    return rizu::AnyView::from(look).into_any_element();
}

} // namespace vovud_ui
