#include "headless/components/select/list_content.hpp"

#include <algorithm>
#include <cmath>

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

namespace {

// How far the content moves down (up when negative) for the view from
// `view_top` to `view_bottom` to show all of the row from `top` to `bottom`:
// the least move, or the one that shows its top when it is taller.
float reveal_shift(float top, float bottom, float view_top, float view_bottom)
{
    if (top < view_top)
        return view_top - top;
    if (bottom > view_bottom)
        return std::max(view_bottom - bottom, view_top - top);
    return 0;
}

bool shift_content(const rizu::ScrollHandle& scroll, float shift)
{
    if (shift == 0)
        return false;
    rizu::ScrollHandle handle = scroll;
    rizu::Point<rizu::Pixels> offset = handle.offset();
    offset.y = rizu::Pixels(offset.y.value + shift);
    handle.set_offset(offset);
    return true;
}

} // namespace

void scroll_row_into_view(const rizu::ScrollHandle& scroll, rizu::Bounds<rizu::Pixels> row, rizu::Window& window)
{
    const rizu::Bounds<rizu::Pixels> view = scroll.bounds();
    if (!(view.size.height.value > 0))
        return;
    const float top = row.origin.y.value;
    const float view_top = view.origin.y.value;
    if (shift_content(scroll, reveal_shift(top, top + row.size.height.value, view_top,
                                           view_top + view.size.height.value)))
        window.request_animation_frame();
}

std::optional<RowGeometry> row_geometry(const std::vector<rizu::Bounds<rizu::Pixels>>& rows, std::size_t first,
                                        const rizu::ScrollHandle& scroll)
{
    if (rows.size() < 2)
        return std::nullopt;
    constexpr float tolerance = 0.5f;
    const float height = rows[0].size.height.value;
    const float pitch = rows[1].origin.y.value - rows[0].origin.y.value;
    if (!(height > 0) || !(pitch >= height))
        return std::nullopt;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const float step = rows[i].origin.y.value - rows[i - 1].origin.y.value;
        if (std::abs(rows[i].size.height.value - height) > tolerance || std::abs(step - pitch) > tolerance)
            return std::nullopt;
    }
    // Rows lie at the view's top plus the (negative) offset when unscrolled.
    const float content_top = scroll.bounds().origin.y.value + scroll.offset().y.value;
    return RowGeometry{rows[0].origin.y.value - content_top - static_cast<float>(first) * pitch, height, pitch};
}

namespace list_content_impl {

// How far down the content the view shows, clamped as a prepaint clamps:
// the content ends below the last row as far as the first row starts.
float scrolled_by(const RowGeometry& rows, std::size_t count, const rizu::ScrollHandle& scroll)
{
    const float view = scroll.bounds().size.height.value;
    const float content = 2 * rows.origin + static_cast<float>(count) * rows.pitch - (rows.pitch - rows.height);
    return std::clamp(-scroll.offset().y.value, 0.0f, std::max(content - view, 0.0f));
}

} // namespace list_content_impl

std::pair<std::size_t, std::size_t> rows_in_view(const RowGeometry& rows, std::size_t count,
                                                 const rizu::ScrollHandle& scroll)
{
    const float top = list_content_impl::scrolled_by(rows, count, scroll) - rows.origin;
    const float bottom = top + scroll.bounds().size.height.value;
    const auto index = [&](float y) {
        const double at = std::floor(static_cast<double>(y) / rows.pitch);
        return at <= 0 ? std::size_t{0} : std::min(count, static_cast<std::size_t>(at));
    };
    // One row more at each end: a part row, and the next one that a small
    // wheel step brings in before the next frame.
    const std::size_t first = index(top);
    const std::size_t end = std::min(count, index(bottom) + 2);
    return {first > 0 ? first - 1 : 0, end};
}

void scroll_row_into_view(const rizu::ScrollHandle& scroll, const RowGeometry& rows, std::size_t ix)
{
    // In the content's own coordinates, where the view starts at the offset.
    const float top = rows.origin + static_cast<float>(ix) * rows.pitch;
    const float view_top = -scroll.offset().y.value;
    shift_content(scroll, reveal_shift(top, top + rows.height, view_top, view_top + scroll.bounds().size.height.value));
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
