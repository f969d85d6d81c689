#include "vovud-ui/components/search_select/search_select_content.hpp"

#include <algorithm>
#include <utility>

#include <rizu/view.hpp>

#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"
#include "search_section.hpp"

namespace vovud_ui {

SearchSelectContent::SearchSelectContent(headless::SharedSelectContentState state, headless::SharedPopperContentState popper,
                         rizu::Entity<SelectContent> list)
    : m_search(std::make_shared<SearchSelectState>()), m_state(std::move(state)), m_popper(std::move(popper)),
      m_select(std::move(list)), m_edits(std::make_shared<QueryEdits>())
{
}

rizu::Entity<SearchSelectContent> SearchSelectContent::create(rizu::App& app)
{
    auto state = std::make_shared<headless::SelectContentState>();
    auto popper = headless::PopperContentState::create(app);
    rizu::Entity<SelectContent> select = SelectContent::create(app, state, popper);
    app.read(select).variant().color_variant();
    headless::push_style_fn(state->content_styles, min_width_12_rems_style);
    return app.new_entity<SearchSelectContent>([&](rizu::Context<SearchSelectContent>& cx) {
        SearchSelectContent made(state, popper, select);
        state->settle = std::make_shared<std::function<void(rizu::App&)>>([weak = cx.weak_entity()](rizu::App& a) {
            if (std::optional<rizu::Entity<SearchSelectContent>> self = weak.upgrade())
                a.update(*self, [&](SearchSelectContent& content, rizu::Context<SearchSelectContent>& c) {
                    if (!content.m_search->pending_query)
                        return;
                    content.apply_pending_query(c.app);
                    c.notify();
                });
        });
        // The section reads the search state anew at every draw.
        state->header = std::make_shared<std::function<rizu::AnyElement(
            const headless::SharedSelectContentState&, rizu::Window&, rizu::App&)>>(
            [weak = cx.weak_entity(), search = made.m_search, edits = made.m_edits, focus = popper->focus_handle](
                const headless::SharedSelectContentState& list, rizu::Window&, rizu::App& a) {
                auto on_query = [weak](rizu::SharedString query, rizu::App& app) {
                    std::optional<rizu::Entity<SearchSelectContent>> self = weak.upgrade();
                    if (!self)
                        return;
                    // Keys that come faster than frames filter once, at the draw.
                    app.update(*self, [&](SearchSelectContent& content, rizu::Context<SearchSelectContent>& c) {
                        content.m_search->pending_query = std::move(query);
                        c.notify();
                    });
                };
                return search_section(a, list->size, search->placeholder, focus, edits, std::move(on_query));
            });
        return made;
    });
}

const SearchSelectContent& SearchSelectContent::placeholder(rizu::SharedString text) const
{
    m_search->placeholder = std::move(text);
    return *this;
}

const SearchSelectContent& SearchSelectContent::rows_builder(SearchRowsBuilder builder) const
{
    m_search->rows_builder = std::move(builder);
    return *this;
}

void SearchSelectContent::apply_pending_query(rizu::App& app)
{
    std::optional<rizu::SharedString> query = std::exchange(m_search->pending_query, std::nullopt);
    if (!query)
        return;
    if (SearchRowsBuilder builder = m_search->rows_builder)
        (*builder)(std::move(query), *this, app);
    // The list keeps its height: new rows show from the top, or at the
    // highlighted row.
    m_state->scroll_handle.set_offset({});
    m_state->reveal_ix = m_state->focused_ix;
}

rizu::AnyElement SearchSelectContent::render(rizu::Window&, rizu::Context<SearchSelectContent>& cx)
{
    const bool fill = (m_search->refresh & 1) != 0;
    m_search->opened = true;
    m_search->refresh = 2;
    // The builder runs before this frame draws the rows; a copy, as it may
    // replace itself.
    if (SearchRowsBuilder builder = m_search->rows_builder; fill && builder)
        (*builder)(std::nullopt, *this, cx.app);
    apply_pending_query(cx.app);
    // Rows a search leaves out keep their room: a list the window's bottom
    // edge pushed up would otherwise drop back down by what it lost, moving
    // the field being typed in.
    for (const rizu::Bounds<rizu::Pixels>& rows : m_state->scroll_handle.child_bounds())
        m_search->tallest_rows = std::max(m_search->tallest_rows, rows.size.height.value);
    if (const float tallest = m_search->tallest_rows; tallest > 0)
        m_search->styled_length = kit_common::set_kit_entry(
            m_state->list_styles, m_search->styled_length, [tallest](rizu::StyleRefinement style) {
                style.min_size.height = rizu::Length(rizu::Pixels(tallest));
                return style;
            });
    return rizu::AnyView::from(m_select).into_any_element();
}

} // namespace vovud_ui
