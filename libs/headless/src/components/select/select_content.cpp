/*
 * Supplies what a select's open list adds to the shared list code in list_content_ops.hpp. The
 * Kind specialization names the select's state, look and action types, and Ops reads them at
 * compile time, so creating, moving the highlight, cancelling and rendering are all forwarded to
 * SelectOps. What stays here is the key handling of the list box and the look of one item row,
 * which render passes down as a callback.
 */
#include "headless/components/select/select_content.hpp"

#include "headless/actions.hpp"
#include "list_content_ops.hpp"

namespace headless {

namespace list_content_impl {

// Must be declared before SelectOps is first used, since Ops<SelectContent> takes its types, log
// targets and hooks from here.
template <>
struct Kind<SelectContent> {
    using State = SelectContentState;
    using Look = SelectLook;
    using Next = select::SelectNext;
    using Previous = select::SelectPrevious;
    using First = select::SelectFirst;
    using Last = select::SelectLast;
    using Cancel = select::Cancel;
    static constexpr const char* target = "headless::components::select::select_content::select_content";
    static constexpr const char* like_target = "headless::components::select::select_content::select_content_like";
    static constexpr const char* key_context = "SelectContent";
    static constexpr bool as_wide_as_trigger = true;
    // A hook left empty: the select has nothing of its own to add here.
    static void moved(SelectContent&, rizu::Window&, rizu::App&) {}
    static void box_listeners(const SharedSelectContentState& state, const SharedPopperContentState& popper,
                              SectionedScrollArea& box);
};

} // namespace list_content_impl

using SelectOps = list_content_impl::Ops<SelectContent>;

// The rows never hold focus, so the list itself picks with enter, and with
// space unless a header (a search field) types it.
void list_content_impl::Kind<SelectContent>::box_listeners(const SharedSelectContentState& state,
                                                           const SharedPopperContentState& popper,
                                                           SectionedScrollArea& box)
{
    // Whether a header exists is read once, when the listeners are attached, so the choice about
    // space holds for this box only.
    SelectOps::pick_on_keys(state, popper, box, !state->header);
}

rizu::Entity<SelectContent> SelectContent::create(rizu::App& app, SelectLook look)
{
    return SelectOps::create(app, nullptr, nullptr, std::move(look));
}

// Takes a state and popper that the caller already shares, whereas the other overload passes null
// for both.
rizu::Entity<SelectContent> SelectContent::create(rizu::App& app, SharedSelectContentState state,
                                                  SharedPopperContentState popper, SelectLook look)
{
    return SelectOps::create(app, std::move(state), std::move(popper), std::move(look));
}

void SelectContent::move_highlight(ListMove move, rizu::Context<SelectContent>& cx)
{
    SelectOps::move_highlight(*this, move, cx);
}

void SelectContent::cancel(rizu::Context<SelectContent>& cx) { SelectOps::cancel(*this, cx); }

rizu::AnyElement SelectContent::render(rizu::Window& window, rizu::Context<SelectContent>& cx)
{
    // Builds one row. The lambda captures window and cx by reference, so it must not outlive this
    // render call.
    auto item_row = [&](const SelectContentState& frame, std::size_t ix, const auto& hover,
                        const rizu::Entity<PopperContentRenderer>& renderer) {
        const SelectItem& item = *frame.items[ix].item;
        rizu::Div element;
        element.interactivity().element_id = item.id;
        // Refinements are applied in order and the later one wins: base style, then highlighted,
        // then chosen. A row that is both keeps the chosen value wherever the two set the same
        // property.
        element.style().refine_opt(rizu::fold_style_fns(item.style));
        const bool chosen = frame.selected_ix == ix;
        if (frame.focused_ix == ix && !item.disabled)
            element.style().refine_opt(rizu::fold_style_fns(item.highlighted_style));
        if (chosen)
            element.style().refine_opt(rizu::fold_style_fns(item.chosen_style));
        // A disabled row gets no listeners and no highlight, yet it can still show as chosen.
        if (!item.disabled)
            add_row_listeners(element, ix, item.on_click, hover, renderer);
        // The indicator box is added whether or not the row is chosen, and only its content
        // depends on that. With a fixed size in indicator_style, the labels therefore line up
        // across rows.
        rizu::Div indicator;
        indicator.style().refine_opt(rizu::fold_style_fns(item.indicator_style));
        if (chosen && item.indicator)
            std::move(indicator).child((*item.indicator)(window, cx.app));
        std::move(element).child(std::move(indicator).into_any_element());
        for (const ElementBuilder& label : item.label)
            if (label)
                std::move(element).child((*label)(window, cx.app));
        return std::move(element).into_any_element();
    };
    return SelectOps::render(*this, window, cx, item_row);
}

} // namespace headless
