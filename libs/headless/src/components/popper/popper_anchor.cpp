/*
 * Places an overlay's content in the window, together with its backdrop, in the way the anchor's
 * type selects. Drawers and centred content go into a viewport-sized flex box pinned at the
 * window's origin, while component and point anchors give AnchoredOverlay a preferred spot and a
 * vertically mirrored one to flip to. room_beside_attach_box works with the same gap and margin as
 * the component placement, so the height it reports matches where the content goes. The anchor is
 * read at render time, so the trigger's bounds must have been written to it before.
 */
#include "headless/components/popper/popper_anchor.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "headless/components/popper/anchored_overlay.hpp"

namespace headless {

namespace popper_anchor_impl {

constexpr const char* target = "headless::components::popper::popper_anchor";

// The modulo keeps the index inside the table for a value outside the enumeration. The table has
// to follow the numeric order of the enumerators, and the same holds for the two overloads below.
std::string_view name(PopperAnchorType t)
{
    constexpr std::string_view names[] = {"None", "Drawer", "Center", "Component", "Position"};
    return names[static_cast<std::size_t>(t) % 5];
}
std::string_view name(DrawerPlacement p)
{
    constexpr std::string_view names[] = {"Top", "Bottom", "Left", "Right"};
    return names[static_cast<std::size_t>(p) % 4];
}
std::string_view name(Corner c)
{
    constexpr std::string_view names[] = {"TopLeft", "TopRight", "BottomLeft", "BottomRight"};
    return names[static_cast<std::size_t>(c) % 4];
}

// Resolving against 1 px gives back the bare number: a fraction of 0.5 comes out as 0.5 px and
// prints as Fraction(0.5), and 2 rem at a rem size of 1 px prints as Rems(2rem).
std::string length_form(const rizu::DefiniteLength& length)
{
    if (length.is_fraction())
        return fmt::format("Fraction({})",
                           length.to_pixels(rizu::AbsoluteLength(rizu::Pixels(1)), rizu::Pixels(1)).value);
    const rizu::AbsoluteLength a = length.absolute();
    return a.is_pixels() ? fmt::format("Pixels({}px)", a.to_pixels(rizu::Pixels(1)).value)
                         : fmt::format("Rems({}rem)", a.to_pixels(rizu::Pixels(1)).value);
}

rizu::Point<rizu::Pixels> corner_of(const rizu::Bounds<rizu::Pixels>& b, Corner c)
{
    switch (c) {
    case Corner::TopLeft: return b.origin;
    case Corner::TopRight: return b.top_right();
    case Corner::BottomLeft: return b.bottom_left();
    case Corner::BottomRight: return b.bottom_right();
    }
    // Reached only when the value is none of the four corners.
    return b.origin;
}

// A viewport-sized box at the window's origin.
rizu::Div viewport_holder(rizu::Window& window)
{
    rizu::Div holder;
    holder.style().size.width = rizu::Length(window.viewport_size().width);
    holder.style().size.height = rizu::Length(window.viewport_size().height);
    holder.style().display = rizu::Display::Flex;
    return holder;
}

// Window coordinates make the holder start at the viewport's corner wherever the popper sits in
// the element tree.
rizu::AnyElement at_window_origin(rizu::Div holder)
{
    return AnchoredOverlay()
        .position({rizu::Pixels(0), rizu::Pixels(0)})
        .corner(Corner::TopLeft)
        .fit(AnchoredFit::snap())
        .position_space(AnchoredPositionSpace::WindowCoordinates)
        .child(std::move(holder).into_any_element())
        .into_any_element();
}

constexpr rizu::Edges<rizu::Pixels> eight{rizu::Pixels(8), rizu::Pixels(8), rizu::Pixels(8), rizu::Pixels(8)};

} // namespace popper_anchor_impl

// Swaps top and bottom but keeps left and right, so applying it twice gives the first corner back.
Corner mirrored_vertically(Corner c)
{
    switch (c) {
    case Corner::TopLeft: return Corner::BottomLeft;
    case Corner::TopRight: return Corner::BottomRight;
    case Corner::BottomLeft: return Corner::TopLeft;
    case Corner::BottomRight: return Corner::TopRight;
    }
    return c;
}

// The attach box is not printed, so the bounds shown here can differ from those attached_bounds
// picks.
std::string debug_form(const PopperAnchor& a)
{
    using namespace popper_anchor_impl;
    const std::string center_px = a.center_px ? fmt::format("Some({}px)", a.center_px->value) : "None";
    return fmt::format("PopperAnchor {{ popper_anchor_type: {}, drawer_placement: {}, center_width: {}, center_px: {}, "
                       "component_bounds: {}, component_corner: {}, position_point: {}, position_corner: {} }}",
                       name(a.popper_anchor_type), name(a.drawer_placement), length_form(a.center_width), center_px,
                       a.component_bounds, name(a.component_corner), a.position_point, name(a.position_corner));
}

// The gap is 5 px at the base rem size and scales with the rem: 20 against a base of 16 gives
// 6.25. It is negative for bottom corners, so callers choose the direction by adding or
// subtracting it.
rizu::Point<rizu::Pixels> popper_gap(Corner corner, rizu::Window& window)
{
    const float g = 5.0f * window.rem_size().value / window.base_rem_size().value;
    const bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    return {rizu::Pixels(0), rizu::Pixels(bottom ? -g : g)};
}

// An attach box without a positive width and height counts as not measured, and the trigger's own
// bounds are used instead.
rizu::Bounds<rizu::Pixels> attached_bounds(const PopperAnchor& anchor)
{
    const std::shared_ptr<rizu::Bounds<rizu::Pixels>>& box = anchor.attach_box;
    if (box && box->size.width.value > 0 && box->size.height.value > 0)
        return *box;
    return anchor.component_bounds;
}

// Gives the taller of the spaces above and below the box, never less than 0. With a viewport 800
// high, a box from 300 to 340, a gap of 5 and a margin of 8, above is 287 and below is 447, so the
// result is 447.
std::optional<rizu::Pixels> room_beside_attach_box(const PopperAnchor& anchor, rizu::Window& window)
{
    if (anchor.popper_anchor_type != PopperAnchorType::Component || !anchor.attach_box)
        return std::nullopt;
    const rizu::Bounds<rizu::Pixels> box = attached_bounds(anchor);
    const float margin = popper_anchor_impl::eight.top.value;
    const float gap = popper_gap(Corner::TopLeft, window).y.value;
    const float above = box.origin.y.value - gap - margin;
    const float below = window.viewport_size().height.value - box.bottom().value - gap - margin;
    return rizu::Pixels(std::max({above, below, 0.0f}));
}

rizu::AnyElement render_popper_anchor(const PopperAnchor& anchor, rizu::AnyElement backdrop,
                                      rizu::AnyElement content, rizu::Window& window)
{
    using namespace popper_anchor_impl;
    XLOG_DEBUG(target, "popper_anchor={}", debug_form(anchor));
    rizu::Div outer;
    outer.child(std::move(backdrop));
    switch (anchor.popper_anchor_type) {
    case PopperAnchorType::None:
        outer.child(std::move(content));
        break;
    case PopperAnchorType::Drawer: {
        rizu::Div holder = viewport_holder(window);
        // Indexed by the placement, in the same order as its names: the main axis starts at the
        // drawer's own edge, so a Right drawer uses RowReverse and its content sits at the right.
        constexpr rizu::FlexDirection directions[] = {rizu::FlexDirection::Column, rizu::FlexDirection::ColumnReverse,
                                                      rizu::FlexDirection::Row, rizu::FlexDirection::RowReverse};
        holder.style().flex_direction = directions[static_cast<std::size_t>(anchor.drawer_placement) % 4];
        holder.child(std::move(content));
        outer.child(at_window_origin(std::move(holder)));
        break;
    }
    case PopperAnchorType::Center: {
        const rizu::Size<rizu::Pixels> viewport = window.viewport_size();
        const float margin = anchor.center_px ? anchor.center_px->value : 0.0f;
        const float wanted =
            anchor.center_width.to_pixels(rizu::AbsoluteLength(viewport.width), window.paint_context().rem_size()).value;
        // The margin applies on both sides and wins over the wanted width: in a viewport 1000
        // wide, a margin of 20 and a fraction of 0.98 give min(960, 980) = 960.
        const float width = std::min(viewport.width.value - 2 * margin, wanted);
        rizu::Div holder = viewport_holder(window);
        holder.style().flex_direction = rizu::FlexDirection::Column;
        holder.style().align_items = rizu::AlignItems::Center;
        holder.style().justify_content = rizu::AlignContent::Center;
        rizu::Div box;
        box.style().size.width = rizu::Length(rizu::Pixels(width));
        box.child(std::move(content));
        holder.child(std::move(box).into_any_element());
        outer.child(at_window_origin(std::move(holder)));
        break;
    }
    case PopperAnchorType::Component: {
        // The other side of the trigger, for a content that has no room on its own side.
        const Corner other = mirrored_vertically(anchor.component_corner);
        const rizu::Bounds<rizu::Pixels> box = attached_bounds(anchor);
        // For a BottomLeft corner the gap is -5, and subtracting it puts the content's top left 5
        // px below the box's bottom left. The flip puts the content's bottom left 5 px above the
        // box's top left.
        outer.child(AnchoredOverlay()
                        .position(corner_of(box, anchor.component_corner) - popper_gap(anchor.component_corner, window))
                        .corner(other)
                        .flip_to({corner_of(box, other) - popper_gap(other, window),
                                  anchor.component_corner})
                        .position_space(AnchoredPositionSpace::WindowCoordinates)
                        .fit(AnchoredFit::snap_with_margin(eight))
                        .child(std::move(content))
                        .into_any_element());
        break;
    }
    case PopperAnchorType::Position: {
        const Corner other = mirrored_vertically(anchor.position_corner);
        // Here the gap is added, because the corner names the content's own corner. With TopLeft
        // at y 200 the content's top is at 205, and flipped its bottom is at 195.
        outer.child(AnchoredOverlay()
                        .position(anchor.position_point + popper_gap(anchor.position_corner, window))
                        .corner(anchor.position_corner)
                        .flip_to({anchor.position_point + popper_gap(other, window), other})
                        .position_space(AnchoredPositionSpace::WindowCoordinates)
                        .fit(AnchoredFit::snap_with_margin(eight))
                        .child(std::move(content))
                        .into_any_element());
        break;
    }
    }
    return std::move(outer).into_any_element();
}

} // namespace headless
