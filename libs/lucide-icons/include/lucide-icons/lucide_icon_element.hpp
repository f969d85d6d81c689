#pragma once

// The svg element showing a Lucide icon. It sets no size and no colour: the
// caller styles it like any svg element, and the icon draws in the text
// colour. Inline, so the icon library itself compiles without the framework.

#include <lucide-icons/lucide_icon.hpp>
#include <rizu-image/svg.hpp>

namespace lucide_icons {

inline rizu_image::Svg lucide_icon(LucideIcon icon)
{
    return rizu_image::set_svg_icon_path(rizu_image::svg(), lucide_icon_path(icon));
}

} // namespace lucide_icons
