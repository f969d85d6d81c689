#pragma once

// What the owner of a scroll container may set on one of its scrollbars,
// handed through unchanged to the scrollbar the container builds.

#include <optional>

#include <rizu/geometry.hpp>
#include <rizu/length.hpp>

namespace headless {

struct ScrollbarSettings {
    // Shorten the track along the axis; see `Scrollbar::insets`.
    std::optional<rizu::Edges<rizu::AbsoluteLength>> insets;
};

} // namespace headless
