/*
 * Puts a search field above a menu and lets the owner refill the menu as the query changes. create
 * builds an ordinary MenuContent and installs a header in its state; typing in that header calls
 * the owner's query callback with this content and then asks for a redraw. render makes one extra
 * call with no query when an initial one is pending, then shows the inner menu.
 */
#include "vovud-ui/components/search_menu/search_menu_content.hpp"

#include <rizu/view.hpp>
#include <rizu-image/svg.hpp>

#include "../search_select/search_section.hpp"
#include "headless/component_element.hpp"
#include "tabler-icons/tabler_icon_element.hpp"

namespace vovud_ui {

SearchMenuContent::SearchMenuContent(headless::SharedMenuContentState state, headless::SharedPopperContentState popper,
                         rizu::Entity<MenuContent> list)
    : m_search(std::make_shared<SearchMenuState>()), m_state(std::move(state)), m_popper(std::move(popper)),
      m_menu(std::move(list)), m_edits(std::make_shared<QueryEdits>())
{
}

rizu::Entity<SearchMenuContent> SearchMenuContent::create(rizu::App& app)
{
    rizu::Entity<MenuContent> menu = MenuContent::create(app);
    const MenuContent& m = app.read(menu);
    m.soft().style(min_width_12_rems_style);
    auto state = m.state();
    auto popper = m.popper_state();
    return app.new_entity<SearchMenuContent>([&](rizu::Context<SearchMenuContent>& cx) {
        // The header is installed while the entity is being made, because only this context can
        // give a weak handle to it. A strong handle would form a cycle: the entity owns the list
        // state, which owns the header.
        SearchMenuContent made(state, popper, menu);
        state->header = std::make_shared<std::function<rizu::AnyElement(const headless::SharedMenuContentState&,
                                                                         rizu::Window&, rizu::App&)>>(
            [weak = cx.weak_entity(), search = made.m_search, edits = made.m_edits, focus = popper->focus_handle](
                const headless::SharedMenuContentState& list, rizu::Window&, rizu::App& a) {
                auto on_query = [weak](rizu::SharedString query, rizu::App& app) {
                    // Once the content is gone the query is dropped.
                    std::optional<rizu::Entity<SearchMenuContent>> self = weak.upgrade();
                    if (!self)
                        return;
                    app.update(*self, [&](SearchMenuContent& content, rizu::Context<SearchMenuContent>& c) {
                        // The callback runs from a local copy, so it may install another through
                        // query_callback without replacing the one in progress.
                        if (SearchQueryCallback callback = content.m_search->query_callback)
                            (*callback)(std::optional<rizu::SharedString>(std::move(query)), content, c.app);
                        c.notify();
                    });
                };
                return search_section(a, list->size, search->placeholder, focus, edits, std::move(on_query));
            });
        return made;
    });
}

const SearchMenuContent& SearchMenuContent::placeholder(rizu::SharedString text) const
{
    // The header reads this each time it is built, so a new text shows at the next draw.
    m_search->placeholder = std::move(text);
    return *this;
}

const SearchMenuContent& SearchMenuContent::query_callback(SearchQueryCallback callback) const
{
    m_search->query_callback = std::move(callback);
    return *this;
}

rizu::AnyElement SearchMenuContent::render(rizu::Window&, rizu::Context<SearchMenuContent>& cx)
{
    // The flag is read and cleared before the callback runs, so a callback that sets it again gets
    // another call at the next render. It is cleared even with no callback installed.
    const bool pending = m_search->initial_query_pending;
    m_search->drawn = true;
    m_search->initial_query_pending = false;
    // The owner fills the entries before this frame draws them.
    if (SearchQueryCallback callback = m_search->query_callback; pending && callback)
        (*callback)(std::nullopt, *this, cx.app);
    return rizu::AnyView::from(m_menu).into_any_element();
}

rizu::Div empty_state_box(rizu::Div container, const rizu::StyleRefinement& icon_style)
{
    rizu::StyleRefinement& s = container.style();
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Column;
    s.align_items = rizu::AlignItems::Center;
    s.justify_content = rizu::AlignContent::Center;
    // The opacity is on the box, so it dims whatever the caller adds as well as the icon.
    s.opacity = 0.5f;
    s.size.height = rizu::Length(rizu::rems(8));
    s.min_size.width = rizu::Length(rizu::rems(12));
    rizu::StyleRefinement icon;
    icon.size.width = rizu::Length(rizu::rems(2));
    icon.size.height = rizu::Length(rizu::rems(2));
    // The caller's style goes on after the 2-rem size and can override it.
    icon.refine(icon_style);
    container.child(tabler_icons::tabler_icon(tabler_icons::TablerIcon::Inbox).with_style(icon).into_any_element());
    return container;
}

} // namespace vovud_ui
