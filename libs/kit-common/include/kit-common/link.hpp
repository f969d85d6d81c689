#pragma once

// The typography link of both looks: a box whose text takes the look's link
// style at one of the theme's text sizes. Each look supplies only its text
// style; the box, the size rule and the pointer are the same in both.

#include <cstdint>
#include <optional>

#include <rizu/div.hpp>

#include "kit-common/kit.hpp"

namespace kit_common {

struct LinkOptions {
    // 0 keeps the surrounding text size; 1 to 6 are the theme's text sizes.
    std::uint8_t size = 0;
    // None: the hue follows `color_variant`.
    std::optional<AccentColor> accent;
    ColorVariant color_variant = ColorVariant::Primary;
};

// A caller's size byte as the link keeps it: 7 (no size given) and anything
// past the largest size read as 0.
std::uint8_t link_size(std::uint8_t size);

// A pointer-cursor box whose text is `text` at the options' size.
rizu::Div link_div(rizu::TextStyleRefinement text, const Theme& theme, const LinkOptions& options);

} // namespace kit_common
