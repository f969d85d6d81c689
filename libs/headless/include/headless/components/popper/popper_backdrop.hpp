#pragma once

// Small pieces the overlays share: the backdrop box whose click dismisses
// the overlay, the placement offset of overlay contents, and the debug form
// of a popper anchor.

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include <rizu/components/stateful_element/stateful_element.hpp>
#include <rizu/div.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/geometry.hpp>
#include <rizu/length.hpp>

namespace headless {

// Emitted by an overlay's entity when it should close.
struct DismissEvent {};

struct PopperBackdrop {
    // The backdrop's base box, named "PopperBackdrop": a click emits
    // `DismissEvent` from `overlay`, once per click. The caller adds size,
    // colour and animation.
    static rizu::StatefulElement<rizu::Div> render(const rizu::AnyEntity& overlay);
};

// The offset of overlay contents from their anchor: 5 px scaled by the
// innermost rem size over the window's, negative for placements 2 and up.
rizu::Pixels rem_scaled_five(std::uint8_t placement, rizu::Window& window);

struct PopperAnchor {
    std::uint8_t popper_anchor_type = 0;
    std::uint8_t drawer_placement = 0;
    rizu::DefiniteLength center_width;
    rizu::DefiniteLength center_px;
    rizu::Bounds<rizu::Pixels> component_bounds;
    std::uint8_t component_corner = 0;
    rizu::Point<rizu::Pixels> position_point;
    std::uint8_t position_corner = 0;
};

// "PopperAnchor { popper_anchor_type: 0, drawer_placement: 1, ... }".
std::string debug_form(const PopperAnchor& anchor);

} // namespace headless
