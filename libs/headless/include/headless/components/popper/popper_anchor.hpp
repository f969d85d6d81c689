#pragma once

// Where a popper's content goes. One `PopperAnchor` record is shared by a
// popper root and its open content: the root writes the trigger's bounds at
// every prepaint (and the pointer position of a right press), the content
// writes its placement options, and `render_popper_anchor` places the
// content inside the window overlay by the record's type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <rizu/element.hpp>
#include <rizu/geometry.hpp>
#include <rizu/length.hpp>

namespace headless {

enum class PopperAnchorType : std::uint8_t { None = 0, Drawer = 1, Center = 2, Component = 3, Position = 4 };
enum class DrawerPlacement : std::uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };
enum class Corner : std::uint8_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// The corner on the other side of the same edge: top for bottom and back.
Corner mirrored_vertically(Corner c);

struct PopperAnchor {
    PopperAnchorType popper_anchor_type = PopperAnchorType::None;
    DrawerPlacement drawer_placement = DrawerPlacement::Right;
    // Pixels, rems or a fraction of the viewport width.
    rizu::DefiniteLength center_width = rizu::DefiniteLength(rizu::Pixels(0));
    // Kept free on each side of a centred content.
    std::optional<rizu::Pixels> center_px;
    // The trigger in window coordinates, as of its last prepaint.
    rizu::Bounds<rizu::Pixels> component_bounds{};
    Corner component_corner = Corner::TopLeft;
    // The pointer of the right press that opened the popper.
    rizu::Point<rizu::Pixels> position_point{};
    Corner position_corner = Corner::TopLeft;
    // A box around the trigger that a `Component` content must leave
    // readable (a card whose bottom row holds the trigger): when set and not
    // empty, the content attaches to its corner instead of the trigger's,
    // and a list keeps to the room beside it. Its owner writes it each frame.
    std::shared_ptr<rizu::Bounds<rizu::Pixels>> attach_box;
};

// The box a `Component` content attaches to: `attach_box` when it is set
// and not empty, the trigger's bounds otherwise.
rizu::Bounds<rizu::Pixels> attached_bounds(const PopperAnchor& anchor);

// The height a `Component` content may take so that it stays clear of its
// `attach_box`, on the side with more room (8 px from the window's edge,
// beside the 5 px gap); none without an attach box.
std::optional<rizu::Pixels> room_beside_attach_box(const PopperAnchor& anchor, rizu::Window& window);

// Shared between a root and its content; main thread only.
using SharedPopperAnchor = std::shared_ptr<PopperAnchor>;

// "PopperAnchor { popper_anchor_type: Center, drawer_placement: Right, ... }".
std::string debug_form(const PopperAnchor& anchor);

// The gap between a trigger corner and its content: 5 px scaled by the
// innermost rem size over the window's, downwards for the top corners'
// content and upwards for the bottom ones'.
rizu::Point<rizu::Pixels> popper_gap(Corner corner, rizu::Window& window);

// The placed overlay of a popper content: `backdrop` first, then `content`
// placed by the anchor's type.
rizu::AnyElement render_popper_anchor(const PopperAnchor& anchor, rizu::AnyElement backdrop,
                                      rizu::AnyElement content, rizu::Window& window);

} // namespace headless
