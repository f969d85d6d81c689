#include "headless/components/menu/menu_content.hpp"

#include <source_location>

#include <xlog/log.hpp>

#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"

namespace headless {

namespace menu_content_impl {

constexpr const char* target = "headless::components::menu::menu_content::menu_content";
constexpr const char* like_target = "headless::components::menu::menu_content::menu_content_like";

template <typename A>
void bind(SectionedScrollArea& box, const rizu::WeakEntity<MenuContent>& weak, void (MenuContent::*move)(rizu::Context<MenuContent>&))
{
    std::move(box).on_action<A>([weak, move](const A&, rizu::Window&, rizu::App& app) {
        if (std::optional<rizu::Entity<MenuContent>> self = weak.upgrade())
            app.update(*self, [&](MenuContent& m, rizu::Context<MenuContent>& cx) { (m.*move)(cx); });
    });
}

void set_focused(MenuContentState& s, std::optional<std::size_t> ix, rizu::Context<MenuContent>& cx)
{
    if (ix == s.focused_ix)
        return;
    s.focused_ix = ix;
    cx.notify();
}

} // namespace menu_content_impl

rizu::Entity<MenuContent> MenuContent::create(rizu::App& app)
{
    return app.new_entity<MenuContent>([&](rizu::Context<MenuContent>& cx) {
        MenuContent made;
        made.m_state = std::make_shared<MenuContentState>();
        made.m_popper = PopperContentState::create(app);
        made.m_subscription = cx.template subscribe<DismissEvent>(
            made.m_popper->renderer_handle(),
            [](MenuContent&, const rizu::Entity<PopperContentRenderer>& renderer, const DismissEvent&,
               rizu::Context<MenuContent>& cx) {
                XLOG_DEBUG(menu_content_impl::target, "on dismiss event");
                set_dismissing(renderer, cx.app);
            });
        return made;
    });
}

void MenuContent::select_next(rizu::Context<MenuContent>& cx)
{
    menu_content_impl::set_focused(*m_state, list_select_next(m_state->items, m_state->focused_ix), cx);
}
void MenuContent::select_previous(rizu::Context<MenuContent>& cx)
{
    menu_content_impl::set_focused(*m_state, list_select_previous(m_state->items, m_state->focused_ix), cx);
}
void MenuContent::select_first(rizu::Context<MenuContent>& cx)
{
    menu_content_impl::set_focused(*m_state, list_select_first(m_state->items), cx);
}
void MenuContent::select_last(rizu::Context<MenuContent>& cx)
{
    menu_content_impl::set_focused(*m_state, list_select_last(m_state->items, m_state->focused_ix), cx);
}
void MenuContent::cancel(rizu::Context<MenuContent>& cx)
{
    XLOG_DEBUG(menu_content_impl::like_target, "cancel");
    emit_dismiss_event(m_popper->renderer_handle(), cx.app);
    cx.notify();
}

rizu::AnyElement MenuContent::render(rizu::Window& window, rizu::Context<MenuContent>& cx)
{
    using namespace menu_content_impl;
    const rizu::Entity<PopperContentRenderer> renderer = m_popper->renderer_handle();
    if (is_dismissing(renderer, cx.app)) {
        XLOG_DEBUG(target, "notify dismiss completed event");
        emit_dismiss_completed_event(renderer, cx.app);
        return rizu::div().into_any_element();
    }
    const MenuContentState& s = *m_state;
    SectionedScrollArea box;
    box.style().refine_opt(rizu::fold_style_fns(s.content_styles));
    std::move(box).track_focus(m_popper->focus_handle).key_context(rizu::KeyContext::parse("MenuContent"));
    const rizu::WeakEntity<MenuContent> weak = cx.weak_entity();
    bind<menu::SelectNext>(box, weak, &MenuContent::select_next);
    bind<menu::SelectPrevious>(box, weak, &MenuContent::select_previous);
    bind<menu::SelectFirst>(box, weak, &MenuContent::select_first);
    bind<menu::SelectLast>(box, weak, &MenuContent::select_last);
    bind<menu::Cancel>(box, weak, &MenuContent::cancel);

    std::optional<rizu::AnyElement> header;
    if (s.header)
        header = (*s.header)(m_state, window, cx.app);

    auto hover = [weak](std::size_t ix, rizu::App& app) {
        if (std::optional<rizu::Entity<MenuContent>> self = weak.upgrade())
            app.update(*self, [&](MenuContent& content, rizu::Context<MenuContent>& c) {
                set_focused(*content.m_state, ix, c);
            });
    };
    std::vector<rizu::AnyElement> rows;
    for (std::size_t ix = 0; ix < s.items.size(); ++ix) {
        const MenuRow& row = s.items[ix];
        if (row.kind == ListRowKind::Custom) {
            rows.push_back((*row.custom)(ix, window, cx.app));
            continue;
        }
        if (row.kind == ListRowKind::Separator) {
            rizu::Div separator;
            separator.style().refine_opt(rizu::fold_style_fns(s.separator_styles));
            rows.push_back(std::move(separator).into_any_element());
            continue;
        }
        const MenuItem& item = *row.item;
        rizu::Div element;
        element.interactivity().element_id = item.id;
        // Every item is a tab stop with index 0.
        element.interactivity().focusable = true;
        element.interactivity().tab_stop = true;
        element.interactivity().tab_index = 0;
        element.style().refine_opt(rizu::fold_style_fns(item.style));
        if (s.focused_ix == ix)
            element.style().refine_opt(rizu::fold_style_fns(item.highlighted_style));
        if (!item.disabled)
            add_row_listeners(element, ix, item.on_click, hover, renderer);
        if (item.render) {
            rows.push_back((*item.render)(item, std::move(element), window, cx.app));
            continue;
        }
        if (item.child)
            std::move(element).child((*item.child)(item, window, cx.app));
        rows.push_back(std::move(element).into_any_element());
    }
    return list_content_element(*m_popper->anchor, renderer, std::move(box), std::move(header), std::move(rows),
                                s.list_styles, std::nullopt, window);
}

} // namespace headless
