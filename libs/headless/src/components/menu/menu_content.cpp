/*
 * Plugs a menu into the list code shared through list_content_impl::Ops, which does the creating,
 * highlight moves, cancelling and overall rendering. What is added here is the menu's own part:
 * its action types and names, the building of a row, and the rule for where keyboard focus sits.
 * Rows have focus handles in m_row_focus, which render fills and focus_highlighted and the mouse
 * listener read. The highlight itself lives in the shared state as focused_ix, and focus is made
 * to follow it only while it is already inside the menu.
 */
#include "headless/components/menu/menu_content.hpp"

#include <algorithm>

#include "headless/actions.hpp"
#include "../select/list_content_ops.hpp"

namespace headless {

namespace list_content_impl {

// Ops reads its menu-specific types, names and hooks from this specialization, so it has to be
// declared before Ops<MenuContent> is first used below.
template <>
struct Kind<MenuContent> {
    using State = MenuContentState;
    using Look = MenuLook;
    using Next = menu::SelectNext;
    using Previous = menu::SelectPrevious;
    using First = menu::SelectFirst;
    using Last = menu::SelectLast;
    using Cancel = menu::Cancel;
    static constexpr const char* target = "headless::components::menu::menu_content::menu_content";
    static constexpr const char* like_target = "headless::components::menu::menu_content::menu_content_like";
    static constexpr const char* key_context = "MenuContent";
    static constexpr bool as_wide_as_trigger = false;
    // Hook for a moved highlight: brings keyboard focus along to the new row.
    static void moved(MenuContent& self, rizu::Window& window, rizu::App& app) { self.focus_highlighted(window, app); }
    // Only declared here, because its body needs MenuOps, which can be named only once this
    // specialization exists.
    static void box_listeners(const SharedMenuContentState& state, const SharedPopperContentState& popper,
                              SectionedScrollArea& box);
};

} // namespace list_content_impl

using MenuOps = list_content_impl::Ops<MenuContent>;

rizu::Entity<MenuContent> MenuContent::create(rizu::App& app, MenuLook look)
{
    return MenuOps::create(app, nullptr, nullptr, std::move(look));
}

rizu::Entity<MenuContent> MenuContent::create(rizu::App& app, SharedMenuContentState state,
                                              SharedPopperContentState popper, MenuLook look)
{
    return MenuOps::create(app, std::move(state), std::move(popper), std::move(look));
}

void MenuContent::move_highlight(ListMove move, rizu::Context<MenuContent>& cx)
{
    MenuOps::move_highlight(*this, move, cx);
}

void MenuContent::cancel(rizu::Context<MenuContent>& cx) { MenuOps::cancel(*this, cx); }

namespace {

// True when focus is on the menu's box or on one of its rows, and false when nothing has focus.
// Callers ask this before they move focus, so that a menu does not pull the keyboard away from
// something outside it.
bool focus_is_on_menu(const rizu::Window& window, const rizu::FocusHandle& box,
                      const std::vector<rizu::FocusHandle>& rows)
{
    const std::optional<rizu::FocusId> focused = window.focused();
    if (!focused)
        return false;
    if (*focused == box.id())
        return true;
    return std::ranges::any_of(rows, [&](const rizu::FocusHandle& row) { return row.id() == *focused; });
}

} // namespace

// A header (a search field) shares the menu's focus handle and keeps the
// keyboard, so typing goes on; enter there picks the highlighted row.
// Without one, the highlighted row holds focus and takes enter as a click.
void list_content_impl::Kind<MenuContent>::box_listeners(const SharedMenuContentState& state,
                                                         const SharedPopperContentState& popper,
                                                         SectionedScrollArea& box)
{
    if (state->header)
        MenuOps::pick_on_keys(state, popper, box, false);
}

// Does nothing when a header keeps the keyboard, when no row is highlighted, or when focus is
// outside the menu. It also returns for a row that has no handle yet, since handles are made
// during render: with three handles, a highlight on index 5 is left alone.
void MenuContent::focus_highlighted(rizu::Window& window, rizu::App& app)
{
    const std::optional<std::size_t> ix = m_state->focused_ix;
    if (m_state->header || !ix || *ix >= m_row_focus->size() ||
        !focus_is_on_menu(window, m_popper->focus_handle, *m_row_focus))
        return;
    window.focus((*m_row_focus)[*ix].id(), app);
}

rizu::AnyElement MenuContent::render(rizu::Window& window, rizu::Context<MenuContent>& cx)
{
    // Builds the element for one row. It captures locals of this call by reference, so it must not
    // be kept beyond this render.
    auto item_row = [&](const MenuContentState& frame, std::size_t ix, const auto& hover,
                        const rizu::Entity<PopperContentRenderer>& renderer) {
        const MenuItem& item = *frame.items[ix].item;
        // Handles are made on demand and kept by row index, so a row has the same focus id from
        // one render to the next.
        while (m_row_focus->size() <= ix)
            m_row_focus->push_back(rizu::FocusHandle(cx.app.focus_table()));
        // Taken after the loop above, as push_back may move the vector's storage and leave an
        // earlier reference dangling.
        rizu::FocusHandle& focus = (*m_row_focus)[ix];
        rizu::Div element;
        element.interactivity().element_id = item.id;
        // Every item is a tab stop with index 0.
        focus.set_tab_stop(true).set_tab_index(0);
        element.interactivity().focusable = true;
        element.interactivity().tab_stop = true;
        element.interactivity().tab_index = 0;
        // Ties the element to the stored handle, so that focusing the handle's id in
        // focus_highlighted lands on this row.
        element.interactivity().tracked_focus_handle = focus;
        if (!item.disabled && !frame.header) {
            // The pointer takes keyboard focus along with the highlight while
            // a row has it, so enter acts on the row the pointer marked.
            std::move(element).on_mouse_move([focus, box = m_popper->focus_handle, rows = m_row_focus](
                                                 const rizu::MouseMoveEvent&, rizu::Window& w, rizu::App& app) {
                // The first test spares a focus change on every small move within a row that
                // already has focus. The closure holds its own copies of the handles, as it runs
                // long after this render.
                if (w.focused() != focus.id() && focus_is_on_menu(w, box, *rows))
                    w.focus(focus.id(), app);
            });
        }
        // The highlighted style goes on second, so it wins over the item's plain style where both
        // set a field.
        element.style().refine_opt(rizu::fold_style_fns(item.style));
        if (frame.focused_ix == ix && !item.disabled)
            element.style().refine_opt(rizu::fold_style_fns(item.highlighted_style));
        // A disabled row takes the highlight from the pointer, never a click.
        if (!item.disabled)
            add_row_listeners(element, ix, item.on_click, hover, renderer);
        else
            add_row_hover(element, ix, hover);
        // A custom render receives the element with focus, styles and listeners already attached
        // and decides the whole result; item.child is then not consulted.
        if (item.render)
            return (*item.render)(item, std::move(element), window, cx.app);
        if (item.child)
            std::move(element).child((*item.child)(item, window, cx.app));
        return std::move(element).into_any_element();
    };
    return MenuOps::render(*this, window, cx, item_row);
}

} // namespace headless
