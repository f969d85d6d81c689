#include "text/text_selection.hpp"

#include <algorithm>

#include <rizu/paint_context.hpp>
#include <rizu/window.hpp>

namespace text {

void set_selection(const TextSelectionCell& selection, std::size_t start, std::size_t end)
{
    auto state = selection.borrow_mut();
    state->is_active = true;
    state->start = {start, {Pixels(0), Pixels(0)}, Pixels(16)};
    state->end = {end, {Pixels(16), Pixels(0)}, Pixels(16)};
}

void clear_selection(const TextSelectionCell& selection)
{
    auto state = selection.borrow_mut();
    state->is_active = false;
    state->is_reversed = false;
}

void extend_selection(const TextSelectionCell& selection, TextSelectionIx head)
{
    auto state = selection.borrow_mut();
    if (!state->is_active)
        return;
    const std::size_t anchor = state->is_reversed ? state->end.utf8_ix : state->start.utf8_ix;
    if (head.utf8_ix >= anchor) {
        if (state->is_reversed) {
            state->start = state->end;
            state->is_reversed = false;
        }
        state->end = head;
    } else {
        if (!state->is_reversed) {
            state->end = state->start;
            state->is_reversed = true;
        }
        state->start = head;
    }
}

std::optional<std::size_t> selection_anchor(const TextSelectionCell& selection)
{
    auto state = selection.borrow();
    if (!state->is_active)
        return std::nullopt;
    return state->is_reversed ? state->end.utf8_ix : state->start.utf8_ix;
}

std::optional<std::pair<std::size_t, std::size_t>> selection_range(const TextSelectionCell& selection)
{
    auto state = selection.borrow();
    if (!state->is_active)
        return std::nullopt;
    return std::pair(state->start.utf8_ix, state->end.utf8_ix);
}

void set_dragging(const TextSelectionCell& selection, bool dragging) { selection.borrow_mut()->is_dragging = dragging; }

std::optional<rizu::ElementId> TextSelection::id() const
{
    return rizu::ElementId("text::text_selection::text_selection::TextSelection");
}

std::pair<rizu::LayoutId, std::monostate> TextSelection::request_layout(const std::optional<rizu::UniqueElementId>&,
                                                                        rizu::Window& window, rizu::App&)
{
    return {window.request_layout(rizu::Style{}, {}), {}};
}

std::monostate TextSelection::prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels>,
                                       std::monostate&, rizu::Window&, rizu::App&)
{
    return {};
}

void TextSelection::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels>, std::monostate&,
                          std::monostate&, rizu::Window& window, rizu::App&)
{
    auto state = m_state.borrow();
    if (!state->is_active || state->selected_rows.empty())
        return;
    const float start_x = state->start.position.x.value;
    const float start_y = state->start.position.y.value;
    const float end_x = state->end.position.x.value;
    const float end_y = state->end.position.y.value;
    for (const SelectedRow& row : state->selected_rows) {
        float left = row.origin.x.value;
        float right = left + row.width.value;
        const float top = row.origin.y.value;
        const float bottom = top + row.height.value;
        // The first row starts at the start's x, the last ends at the end's x.
        if (start_y >= top && start_y < bottom)
            left = std::max(left, start_x);
        if (end_y >= top && end_y < bottom)
            right = std::min(right, end_x);
        if (right <= left)
            continue;
        rizu::Bounds<Pixels> bounds{{Pixels(left), Pixels(top)}, {Pixels(right - left), row.height}};
        window.paint_context().paint_quad(rizu::fill_quad(bounds, rizu::Fill::solid(state->color)));
    }
}

} // namespace text
