#pragma once

// A kit menu (soft highlight, at least 12 rem wide) with a search field
// above its entries. The kit filters nothing: the owner's query callback
// rebuilds the entries, once with no query when the menu first draws, then
// with the field's whole text after every edit. A popper root creates it
// at every opening, so the query starts empty each time.

#include <functional>
#include <memory>
#include <optional>

#include <rizu/app.hpp>
#include <rizu/div.hpp>

#include "vovud-ui/components/menu/menu_content.hpp"

namespace vovud_ui {

class QueryEdits;
class SearchMenuContent;

// Called on the main thread; it replaces the entries of `menu.state()` and
// resets the highlight as it needs.
using SearchQueryCallback = std::shared_ptr<
    std::function<void(const std::optional<rizu::SharedString>& query, SearchMenuContent& menu, rizu::App&)>>;

struct SearchMenuState {
    std::optional<rizu::SharedString> placeholder;
    SearchQueryCallback query_callback;
    bool drawn = false;
    bool initial_query_pending = true;
};

class SearchMenuContent {
public:
    static rizu::Entity<SearchMenuContent> create(rizu::App& app);

    // Changed in place, right after `create` or from the query callback.
    SearchMenuState& borrow_state_mut() const { return *m_search; }
    const SearchMenuContent& placeholder(rizu::SharedString text) const;
    const SearchMenuContent& query_callback(SearchQueryCallback callback) const;

    // The menu's state and entity.
    const headless::SharedMenuContentState& state() const { return m_state; }
    const rizu::Entity<MenuContent>& menu() const { return m_menu; }
    headless::SharedPopperContentState popper_state() const { return m_popper; }

    rizu::AnyElement render(rizu::Window& window, rizu::Context<SearchMenuContent>& cx);

private:
    SearchMenuContent(headless::SharedMenuContentState state, headless::SharedPopperContentState popper, rizu::Entity<MenuContent> list);

    std::shared_ptr<SearchMenuState> m_search;
    headless::SharedMenuContentState m_state;
    headless::SharedPopperContentState m_popper;
    rizu::Entity<MenuContent> m_menu;
    std::shared_ptr<QueryEdits> m_edits;
};

// The empty state of a search: `container` as a centred column at half
// opacity, 8 rem high and at least 12 rem wide, holding the "Inbox" icon
// 2 rem square refined by `icon_style` (a row style gives it the row's text
// colour and size).
rizu::Div empty_state_box(rizu::Div container, const rizu::StyleRefinement& icon_style);

} // namespace vovud_ui
