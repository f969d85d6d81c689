#include "headless/components/select/select_content.hpp"

#include <source_location>

#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"

namespace headless {

namespace select_content_impl {

constexpr const char* target = "headless::components::select::select_content::select_content";

template <typename A>
void bind(SectionedScrollArea& box, const rizu::WeakEntity<SelectContent>& weak, void (SelectContent::*move)(rizu::Context<SelectContent>&))
{
    std::move(box).on_action<A>([weak, move](const A&, rizu::Window&, rizu::App& app) {
        if (std::optional<rizu::Entity<SelectContent>> self = weak.upgrade())
            app.update(*self, [&](SelectContent& s, rizu::Context<SelectContent>& cx) { (s.*move)(cx); });
    });
}

} // namespace select_content_impl

rizu::Entity<SelectContent> SelectContent::create(rizu::App& app)
{
    return app.new_entity<SelectContent>([&](rizu::Context<SelectContent>& cx) {
        SelectContent made;
        made.m_state = std::make_shared<SelectContentState>();
        made.m_popper = PopperContentState::create(app);
        made.m_subscription = cx.template subscribe<DismissEvent>(
            made.m_popper->renderer_handle(),
            [](SelectContent&, const rizu::Entity<PopperContentRenderer>& renderer, const DismissEvent&,
               rizu::Context<SelectContent>& cx) {
                XLOG_DEBUG(select_content_impl::target, "on dismiss event");
                set_dismissing(renderer, cx.app);
            });
        return made;
    });
}

void SelectContent::select_next(rizu::Context<SelectContent>& cx)
{
    XLOG_DEBUG(select_content_impl::target, "focused_ix={}", m_state->focused_ix ? int64_t(*m_state->focused_ix) : -1);
    if (!m_state->focused_ix)
        return select_first(cx);
    const auto next = list_select_next(m_state->items, m_state->focused_ix);
    if (next != m_state->focused_ix) {
        XLOG_DEBUG(select_content_impl::target, "next_focused_ix={}", *next);
        m_state->focused_ix = next;
        cx.notify();
    }
}

void SelectContent::select_previous(rizu::Context<SelectContent>& cx)
{
    XLOG_DEBUG(select_content_impl::target, "focused_ix={}", m_state->focused_ix ? int64_t(*m_state->focused_ix) : -1);
    if (!m_state->focused_ix)
        return select_last(cx);
    const auto previous = list_select_previous(m_state->items, m_state->focused_ix);
    if (previous != m_state->focused_ix) {
        XLOG_DEBUG(select_content_impl::target, "next_focused_ix={}", *previous);
        m_state->focused_ix = previous;
        cx.notify();
    }
}

void SelectContent::select_first(rizu::Context<SelectContent>& cx)
{
    m_state->focused_ix = list_select_first(m_state->items);
    XLOG_DEBUG(select_content_impl::target, "select_first focused_ix={}",
               m_state->focused_ix ? int64_t(*m_state->focused_ix) : -1);
    cx.notify();
}

void SelectContent::select_last(rizu::Context<SelectContent>& cx)
{
    const auto last = list_select_last(m_state->items, m_state->focused_ix);
    if (last != m_state->focused_ix) {
        m_state->focused_ix = last;
        cx.notify();
    }
}

void SelectContent::cancel(rizu::Context<SelectContent>& cx)
{
    XLOG_DEBUG(select_content_impl::target, "cancel");
    emit_dismiss_event(m_popper->renderer_handle(), cx.app);
}

rizu::AnyElement SelectContent::render(rizu::Window& window, rizu::Context<SelectContent>& cx)
{
    using namespace select_content_impl;
    const rizu::Entity<PopperContentRenderer> renderer = m_popper->renderer_handle();
    if (is_dismissing(renderer, cx.app)) {
        XLOG_DEBUG(target, "notify dismiss completed event");
        emit_dismiss_completed_event(renderer, cx.app);
        return rizu::div().into_any_element();
    }
    const SelectContentState& s = *m_state;
    SectionedScrollArea box;
    box.style().refine_opt(rizu::fold_style_fns(s.content_styles));
    std::move(box).track_focus(m_popper->focus_handle).key_context(rizu::KeyContext::parse("SelectContent"));
    const rizu::WeakEntity<SelectContent> weak = cx.weak_entity();
    bind<select::SelectNext>(box, weak, &SelectContent::select_next);
    bind<select::SelectPrevious>(box, weak, &SelectContent::select_previous);
    bind<select::SelectFirst>(box, weak, &SelectContent::select_first);
    bind<select::SelectLast>(box, weak, &SelectContent::select_last);
    bind<select::Cancel>(box, weak, &SelectContent::cancel);

    std::optional<rizu::AnyElement> header;
    if (s.header)
        header = (*s.header)(m_state, window, cx.app);

    auto hover = [weak](std::size_t ix, rizu::App& app) {
        if (std::optional<rizu::Entity<SelectContent>> self = weak.upgrade())
            app.update(*self, [&](SelectContent& content, rizu::Context<SelectContent>& c) {
                if (content.m_state->focused_ix == ix)
                    return;
                XLOG_DEBUG(target, "focused_ix={}", ix);
                content.m_state->focused_ix = ix;
                c.notify();
            });
    };
    std::vector<rizu::AnyElement> rows;
    for (std::size_t ix = 0; ix < s.items.size(); ++ix) {
        const SelectRow& row = s.items[ix];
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
        const SelectItem& item = *row.item;
        rizu::Div element;
        element.interactivity().element_id = item.id;
        element.style().refine_opt(rizu::fold_style_fns(item.style));
        const bool chosen = s.selected_ix == ix;
        if (s.focused_ix == ix)
            element.style().refine_opt(rizu::fold_style_fns(item.highlighted_style));
        if (chosen)
            element.style().refine_opt(rizu::fold_style_fns(item.chosen_style));
        if (!item.disabled)
            add_row_listeners(element, ix, item.on_click, hover, renderer);
        rizu::Div indicator;
        indicator.style().refine_opt(rizu::fold_style_fns(item.indicator_style));
        if (chosen && item.indicator)
            std::move(indicator).child((*item.indicator)(window, cx.app));
        std::move(element).child(std::move(indicator).into_any_element());
        for (const ElementBuilder& label : item.label)
            if (label)
                std::move(element).child((*label)(window, cx.app));
        rows.push_back(std::move(element).into_any_element());
    }
    return list_content_element(*m_popper->anchor, renderer, std::move(box), std::move(header), std::move(rows),
                                s.list_styles, s.scroll_handle, window);
}

} // namespace headless
