#pragma once

// The svg element showing a Radix icon. It sets no size and no colour: the
// caller styles it like any svg element, and the icon draws in the text
// colour. Inline, so the icon library itself compiles without the framework.

#include <radix-icons/radix_icon.hpp>
#include <rizu-image/svg.hpp>

namespace radix_icons {

inline rizu_image::Svg radix_icon(RadixIcon icon)
{
    return rizu_image::set_svg_icon_path(rizu_image::svg(), radix_icon_path(icon));
}

} // namespace radix_icons
