/*
 * Lays a full-window layer that starts a platform resize when the left button is pressed past the
 * window's bounds. resize_edge maps the pointer to an edge, and both the press listener and the
 * child element's paint call it with the window's mouse position and size, so the cursor shown
 * agrees with the resize that a press starts. The child holds a hitbox of its own, made in
 * prepaint and used in paint to set the cursor.
 */
#include <rizu/components/window/window_border.hpp>

#include <cmath>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>

namespace rizu {

namespace {

// Tests the sign bit, so a NaN with that bit set counts as negative too.
bool negative(Pixels v) { return std::signbit(v.value); }

// Covers the window with one hitbox and asks for the cursor of the edge
// under the pointer.
struct ResizeEdgesElement {
    using RequestLayoutState = std::monostate;
    using PrepaintState = Hitbox;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        // Absolute position keeps this node from taking space among its siblings.
        Style style;
        style.position = Position::Absolute;
        style.size = {Length(DefiniteLength::fraction(1)), Length(DefiniteLength::fraction(1))};
        return {window.request_layout(style, {}), {}};
    }
    Hitbox prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window, App&)
    {
        // Read from the platform window, so the hitbox spans the window whatever bounds layout
        // gave this element.
        Size<Pixels> size = window.platform_window().window_bounds().bounds.size;
        return window.insert_hitbox({{}, size}, HitboxBehavior::Normal);
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Hitbox& hitbox, Window& window,
               App&)
    {
        Size<Pixels> size = window.platform_window().window_bounds().bounds.size;
        if (std::optional<ResizeEdge> edge = resize_edge(window.mouse_position(), size))
            window.set_cursor_style(resize_cursor(*edge), hitbox.id);
    }
};

} // namespace

// The y position is tested first and x within it, so that corners win over sides. In an 800 by 600
// window, (810, -2) is TopRight, while (800, 300) lies on the limit, still counts as inside and
// gives nothing.
std::optional<ResizeEdge> resize_edge(Point<Pixels> mouse, Size<Pixels> size)
{
    // Total order: -0.0 is negative, and a NaN is "greater" only by its sign bit.
    auto beyond = [](Pixels v, Pixels limit) { return !std::signbit(v.value) && (std::isnan(v.value) || v > limit); };
    if (negative(mouse.y)) {
        if (negative(mouse.x))
            return ResizeEdge::TopLeft;
        return beyond(mouse.x, size.width) ? ResizeEdge::TopRight : ResizeEdge::Top;
    }
    if (beyond(mouse.y, size.height)) {
        if (negative(mouse.x))
            return ResizeEdge::BottomLeft;
        return beyond(mouse.x, size.width) ? ResizeEdge::BottomRight : ResizeEdge::Bottom;
    }
    if (negative(mouse.x))
        return ResizeEdge::Left;
    if (beyond(mouse.x, size.width))
        return ResizeEdge::Right;
    return std::nullopt;
}

CursorStyle resize_cursor(ResizeEdge edge)
{
    switch (edge) {
    case ResizeEdge::Top:
    case ResizeEdge::Bottom:
        return CursorStyle::ResizeUpDown;
    case ResizeEdge::Left:
    case ResizeEdge::Right:
        return CursorStyle::ResizeLeftRight;
    case ResizeEdge::TopLeft:
    case ResizeEdge::BottomRight:
        return CursorStyle::ResizeUpLeftDownRight;
    case ResizeEdge::TopRight:
    case ResizeEdge::BottomLeft:
        // Leaves the switch so that the last return serves these two corners and the function has
        // a value on each path.
        break;
    }
    return CursorStyle::ResizeUpRightDownLeft;
}

AnyElement window_border()
{
    // The layer covers the window, so its own hitbox is the window's.
    Div border = div().absolute().top(Pixels(0)).left(Pixels(0)).size_full();
    border.interactivity().mouse_move_listeners.push_back(
        [](const MouseMoveEvent&, DispatchPhase phase, const Hitbox& hitbox, Window& window, App&) {
            // Stops a hovered move wherever the pointer is, not just at an edge.
            if (phase == DispatchPhase::Bubble && hitbox.id.is_hovered(window))
                window.stop_propagation();
        });
    border.interactivity().mouse_down_listeners.push_back(
        [](const MouseDownEvent& event, DispatchPhase phase, const Hitbox& hitbox, Window& window, App&) {
            if (phase != DispatchPhase::Bubble || !(event.button == MouseButton::left()) ||
                !hitbox.id.is_hovered(window))
                return;
            Size<Pixels> size = window.platform_window().window_bounds().bounds.size;
            // A press inside the window finds no edge and passes on untouched.
            if (std::optional<ResizeEdge> edge = resize_edge(window.mouse_position(), size))
                window.platform_window().start_window_resize(*edge);
        });
    return std::move(border).id("WindowBorder").child(ResizeEdgesElement{}).into_any_element();
}

} // namespace rizu
