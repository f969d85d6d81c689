#include "headless/components/select/list_content.hpp"

#include <algorithm>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/components/popper/popper_backdrop.hpp"

namespace headless {

rizu::AnyElement list_content_element(const PopperAnchor& anchor, rizu::Entity<PopperContentRenderer> renderer,
                                      SectionedScrollArea box, std::optional<rizu::AnyElement> header,
                                      std::vector<rizu::AnyElement> rows, const rizu::StyleFns& list_styles,
                                      rizu::ScrollHandle scroll, rizu::Div::ChildrenPrepainted on_rows,
                                      rizu::Window& window)
{
    // At most three quarters of the viewport, and clear of the box it must
    // leave readable when there is room for a few rows beside it; a
    // caller's lower cap stays.
    float cap = 0.75f * window.viewport_size().height.value;
    constexpr float fewest_rows = 96;
    if (const std::optional<rizu::Pixels> room = room_beside_attach_box(anchor, window); room && room->value >= fewest_rows)
        cap = std::min(cap, room->value);
    const std::optional<rizu::Length>& own = box.style().max_size.height;
    const bool lower_own = own && !own->is_auto() && !own->definite().is_fraction() &&
                           own->definite().absolute().to_pixels(window.rem_size()).value <= cap;
    if (!lower_own)
        box.style().max_size.height = rizu::Length(rizu::Pixels(cap));
    box.interactivity().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    box.header = std::move(header);
    rizu::Div list;
    list.style().refine_opt(rizu::fold_style_fns(list_styles));
    for (rizu::AnyElement& row : rows)
        std::move(list).child(std::move(row));
    if (on_rows)
        std::move(list).on_children_prepainted(std::move(on_rows));
    (void)std::move(box.scroll_area).axis(ScrollAxis::Both).fill(true).scroll_handle(std::move(scroll));
    (void)std::move(box).child(std::move(list).into_any_element());
    return render_popper_anchor(anchor, PopperBackdrop(renderer).into_any_element(), std::move(box).into_any_element(),
                                window);
}

void at_least_trigger_wide(rizu::StyleRefinement& box, const PopperAnchor& anchor, rizu::Window& window)
{
    const float trigger = anchor.component_bounds.size.width.value;
    if (anchor.popper_anchor_type != PopperAnchorType::Component || !(trigger > 0))
        return;
    if (const std::optional<rizu::Length>& own = box.min_size.width; own && !own->is_auto()) {
        const rizu::DefiniteLength d = own->definite();
        if (d.is_fraction() || d.absolute().to_pixels(window.rem_size()).value >= trigger)
            return;
    }
    box.min_size.width = rizu::Length(rizu::Pixels(trigger));
}

void scroll_row_into_view(const rizu::ScrollHandle& scroll, rizu::Bounds<rizu::Pixels> row, rizu::Window& window)
{
    const rizu::Bounds<rizu::Pixels> view = scroll.bounds();
    if (!(view.size.height.value > 0))
        return;
    const float top = row.origin.y.value;
    const float bottom = top + row.size.height.value;
    const float view_top = view.origin.y.value;
    const float view_bottom = view_top + view.size.height.value;
    float shift = 0;
    if (top < view_top)
        shift = view_top - top;
    else if (bottom > view_bottom)
        shift = std::max(view_bottom - bottom, view_top - top);
    if (shift == 0)
        return;
    rizu::ScrollHandle handle = scroll;
    rizu::Point<rizu::Pixels> offset = handle.offset();
    offset.y = rizu::Pixels(offset.y.value + shift);
    handle.set_offset(offset);
    window.request_animation_frame();
}

void add_row_hover(rizu::Div& row, std::size_t ix, std::function<void(std::size_t, rizu::App&)> hover)
{
    std::move(row).on_mouse_move([ix, hover = std::move(hover)](const rizu::MouseMoveEvent&, rizu::Window&,
                                                                rizu::App& app) { hover(ix, app); });
}

void add_row_listeners(rizu::Div& row, std::size_t ix, ClickCallback on_click,
                       std::function<void(std::size_t, rizu::App&)> hover,
                       rizu::Entity<PopperContentRenderer> renderer)
{
    add_row_hover(row, ix, std::move(hover));
    std::move(row).on_click([on_click = std::move(on_click), renderer](const rizu::ClickEvent&, rizu::Window& w,
                                                                       rizu::App& app) {
        if (on_click)
            (*on_click)(w, app);
        emit_dismiss_event(renderer, app);
    });
}

} // namespace headless
