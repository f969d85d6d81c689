#include "headless/components/menu/menu_content.hpp"

#include "headless/actions.hpp"
#include "../select/list_content_ops.hpp"

namespace headless {

namespace list_content_impl {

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

rizu::AnyElement MenuContent::render(rizu::Window& window, rizu::Context<MenuContent>& cx)
{
    auto item_row = [&](const MenuContentState& frame, std::size_t ix, const auto& hover,
                        const rizu::Entity<PopperContentRenderer>& renderer) {
        const MenuItem& item = *frame.items[ix].item;
        rizu::Div element;
        element.interactivity().element_id = item.id;
        // Every item is a tab stop with index 0.
        element.interactivity().focusable = true;
        element.interactivity().tab_stop = true;
        element.interactivity().tab_index = 0;
        element.style().refine_opt(rizu::fold_style_fns(item.style));
        if (frame.focused_ix == ix && !item.disabled)
            element.style().refine_opt(rizu::fold_style_fns(item.highlighted_style));
        if (!item.disabled)
            add_row_listeners(element, ix, item.on_click, hover, renderer);
        if (item.render)
            return (*item.render)(item, std::move(element), window, cx.app);
        if (item.child)
            std::move(element).child((*item.child)(item, window, cx.app));
        return std::move(element).into_any_element();
    };
    // The menu's scroll area keeps its own scroll position.
    return MenuOps::render(*this, window, cx, std::nullopt, item_row);
}

} // namespace headless
