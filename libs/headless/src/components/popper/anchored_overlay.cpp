/*
 * Places a floating box at an anchor point and keeps it within the window. request_layout lays the
 * children out in an absolutely positioned flex box, prepaint measures the area they cover, and
 * anchored_displacement works out how far that area must shift. The children are then prepainted
 * under that shift and painted. The element gives its children up to Laid during layout, and Laid
 * carries them through the later phases, so the three must run in that order.
 */
#include "headless/components/popper/anchored_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <rizu/style.hpp>
#include <rizu/window.hpp>

namespace headless {

namespace anchored_overlay_impl {

// Gives the top left of a w by h box whose named corner lies at the given point. BottomRight at
// (100, 80) with a box of 30 by 20 gives (70, 60).
rizu::Point<rizu::Pixels> origin_for(Corner corner, rizu::Point<rizu::Pixels> at, float w, float h)
{
    switch (corner) {
    case Corner::TopLeft: return at;
    case Corner::TopRight: return {at.x - rizu::Pixels(w), at.y};
    case Corner::BottomLeft: return {at.x, at.y - rizu::Pixels(h)};
    case Corner::BottomRight: return {at.x - rizu::Pixels(w), at.y - rizu::Pixels(h)};
    }
    return at;
}

// Swaps left and right and keeps top or bottom.
Corner mirrored_horizontally(Corner c)
{
    switch (c) {
    case Corner::TopLeft: return Corner::TopRight;
    case Corner::TopRight: return Corner::TopLeft;
    case Corner::BottomLeft: return Corner::BottomRight;
    case Corner::BottomRight: return Corner::BottomLeft;
    }
    return c;
}

} // namespace anchored_overlay_impl

// The setters return a reference to this same object, not a new one, so a chain started on a
// temporary has to be finished within the same expression.
AnchoredOverlay&& AnchoredOverlay::child(rizu::AnyElement element) &&
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}
AnchoredOverlay&& AnchoredOverlay::corner(Corner corner) &&
{
    m_corner = corner;
    return std::move(*this);
}
AnchoredOverlay&& AnchoredOverlay::fit(AnchoredFit fit) &&
{
    m_fit = fit;
    return std::move(*this);
}
AnchoredOverlay&& AnchoredOverlay::position(rizu::Point<rizu::Pixels> point) &&
{
    m_position = point;
    return std::move(*this);
}
AnchoredOverlay&& AnchoredOverlay::offset(rizu::Point<rizu::Pixels> offset) &&
{
    m_offset = offset;
    return std::move(*this);
}
AnchoredOverlay&& AnchoredOverlay::position_space(AnchoredPositionSpace space) &&
{
    m_space = space;
    return std::move(*this);
}
// Names a second place to try. It is used only if the first one overflows the window at the top or
// bottom and this one overflows less.
AnchoredOverlay&& AnchoredOverlay::flip_to(AnchoredPlace place) &&
{
    m_flip_to = place;
    return std::move(*this);
}
rizu::AnyElement AnchoredOverlay::into_any_element() && { return rizu::AnyElement::from(std::move(*this)); }

std::pair<rizu::LayoutId, AnchoredOverlay::Laid> AnchoredOverlay::request_layout(
    const std::optional<rizu::UniqueElementId>&, rizu::Window& window, rizu::App& app)
{
    Laid laid;
    laid.children = std::move(m_children);
    // The ids are gathered in the children's order. prepaint needs them to look up the resulting
    // bounds.
    for (rizu::AnyElement& child : laid.children)
        laid.ids.push_back(child.request_layout(window, app));
    rizu::Style style;
    // Taken out of the flow, so the overlay does not push its siblings aside.
    style.position = rizu::Position::Absolute;
    style.display = rizu::Display::Flex;
    // Braces evaluate from left to right, so the ids are read before laid is moved away. An
    // ordinary function call would not promise that.
    return {window.request_layout(style, laid.ids), std::move(laid)};
}

// Works out where the box should stand in the window and returns the way there from own_origin.
// The steps build on each other: the wanted place, then the alternative in flip_to, then mirrored
// corners, and at last a push back inside the window for whatever still sticks out.
rizu::Point<rizu::Pixels> anchored_displacement(rizu::Bounds<rizu::Pixels> box, rizu::Point<rizu::Pixels> own_origin,
                                                Corner corner, const AnchoredFit& fit,
                                                std::optional<rizu::Point<rizu::Pixels>> position,
                                                std::optional<rizu::Point<rizu::Pixels>> offset,
                                                AnchoredPositionSpace space, rizu::Size<rizu::Pixels> viewport,
                                                float client_inset, std::optional<AnchoredPlace> flip_to)
{
    using namespace anchored_overlay_impl;
    const float w = box.size.width.value;
    const float h = box.size.height.value;
    // In window coordinates the position is used as it stands, and own_origin only fills in for a
    // missing one. Otherwise it is relative: (10, 0) with an own origin of (200, 100) becomes
    // (210, 100).
    auto anchor_of = [&](std::optional<rizu::Point<rizu::Pixels>> at) {
        rizu::Point<rizu::Pixels> anchor;
        if (space == AnchoredPositionSpace::WindowCoordinates)
            anchor = at.value_or(own_origin);
        else
            anchor = at.value_or(rizu::Point<rizu::Pixels>{}) + own_origin;
        if (offset)
            anchor += *offset;
        return anchor;
    };
    rizu::Point<rizu::Pixels> origin = origin_for(corner, anchor_of(position), w, h);

    const float W = viewport.width.value;
    const float H = viewport.height.value;
    // Margins count only for SnapWithMargin and are zero for the other kinds.
    const rizu::Edges<rizu::Pixels> m =
        fit.kind == AnchoredFitKind::SnapWithMargin ? fit.margins : rizu::Edges<rizu::Pixels>{};
    if (flip_to) {
        // How far a box starting at y reaches out of the window's margins.
        auto overflow = [&](float y) {
            return std::max(0.0f, m.top.value + client_inset - y) +
                   std::max(0.0f, y + h - (H - m.bottom.value - client_inset));
        };
        const rizu::Point<rizu::Pixels> other = origin_for(flip_to->corner, anchor_of(flip_to->position), w, h);
        // With a window 600 high and no margins, a box of height 100 at 550 reaches out by 50; if
        // the other place puts it at 440, that is 0 and wins. On a tie the first place stays.
        if (overflow(origin.y.value) > 0 && overflow(other.y.value) < overflow(origin.y.value))
            origin = other;
    }
    if (fit.kind == AnchoredFitKind::FlipCorner) {
        const rizu::Point<rizu::Pixels> base =
            position.value_or(space == AnchoredPositionSpace::WindowCoordinates ? own_origin
                                                                                : rizu::Point<rizu::Pixels>{});
        if (origin.x.value < 0 || origin.x.value + w > W) {
            const Corner flipped = mirrored_horizontally(corner);
            const rizu::Point<rizu::Pixels> o = origin_for(flipped, base, w, h);
            // A mirrored corner is taken only if the box then fits this axis completely; otherwise
            // the push further down deals with it.
            if (o.x.value >= 0 && o.x.value + w <= W) {
                origin = o;
                // Remembered for the vertical flip below, which computes a whole new origin and
                // would otherwise undo the horizontal one. TopLeft can so become TopRight and then
                // BottomRight.
                corner = flipped;
            }
        }
        if (origin.y.value < 0 || origin.y.value + h > H) {
            const Corner flipped = mirrored_vertically(corner);
            const rizu::Point<rizu::Pixels> o = origin_for(flipped, base, w, h);
            if (o.y.value >= 0 && o.y.value + h <= H)
                origin = o;
        }
    }

    float x = origin.x.value;
    float y = origin.y.value;
    // The margin comes in once the edge is crossed. In a window 800 wide, a box of 100 at 750 with
    // a margin of 8 moves by 58 to 692 and ends at 792.
    if (x + w > W)
        x -= (x + w - W) + m.right.value + client_inset;
    // Tested after the right edge, so a box wider than the window ends up showing its left side.
    // The vertical pair below does the same for the top.
    if (x < 0)
        x = m.left.value + client_inset;
    if (y + h > H)
        y -= (y + h - H) + m.bottom.value + client_inset;
    if (y < 0)
        y = m.top.value + client_inset;
    // std::round takes halves away from zero.
    return {rizu::Pixels(std::round(x - own_origin.x.value)), rizu::Pixels(std::round(y - own_origin.y.value))};
}

std::monostate AnchoredOverlay::prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels> bounds,
                                         Laid& laid, rizu::Window& window, rizu::App& app)
{
    // Without children the minimum would stay at the largest float and the box would make no
    // sense.
    if (laid.children.empty())
        return {};
    constexpr float far = std::numeric_limits<float>::max();
    float min_x = far, min_y = far, max_x = 0, max_y = 0;
    for (rizu::LayoutId id : laid.ids) {
        const rizu::Bounds<rizu::Pixels> b = window.layout_bounds(id);
        min_x = std::min(min_x, b.origin.x.value);
        min_y = std::min(min_y, b.origin.y.value);
        max_x = std::max(max_x, b.right().value);
        max_y = std::max(max_y, b.bottom().value);
    }
    // The smallest rectangle around all children, so several of them are moved as one block.
    const rizu::Bounds<rizu::Pixels> box{{rizu::Pixels(min_x), rizu::Pixels(min_y)},
                                         {rizu::Pixels(max_x - min_x), rizu::Pixels(max_y - min_y)}};
    const rizu::Point<rizu::Pixels> shift = anchored_displacement(box, bounds.origin, m_corner, m_fit, m_position,
                                                                  m_offset, m_space, window.viewport_size(), 0.0f, m_flip_to);
    auto prepaint_children = [&] {
        for (rizu::AnyElement& child : laid.children)
            child.prepaint(window, app);
    };
    // The offset set here is absolute, so the shift is added to the one already in force rather
    // than replacing it.
    if (shift.x.value != 0 || shift.y.value != 0)
        window.with_absolute_element_offset(window.element_offset() + shift, prepaint_children);
    else
        prepaint_children();
    return {};
}

void AnchoredOverlay::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, Laid& laid,
                            std::monostate&, rizu::Window& window, rizu::App& app)
{
    // No shift is applied again, as it was in force when the children were prepainted.
    for (rizu::AnyElement& child : laid.children)
        child.paint(window, app);
}

} // namespace headless
