#pragma once

// The svg element showing a Radix icon. It sets no size and no colour: the
// caller styles it like any svg element, and the icon draws in the text
// colour.

#include <radix-icons/radix_icon.hpp>
#include <rizu-image/svg.hpp>

namespace radix_icons {

rizu_image::Svg radix_icon(RadixIcon icon);

} // namespace radix_icons
