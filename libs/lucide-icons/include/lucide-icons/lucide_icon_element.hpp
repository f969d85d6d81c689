#pragma once

// The svg element showing a Lucide icon. It sets no size and no colour: the
// caller styles it like any svg element, and the icon draws in the text
// colour.

#include <lucide-icons/lucide_icon.hpp>
#include <rizu-image/svg.hpp>

namespace lucide_icons {

rizu_image::Svg lucide_icon(LucideIcon icon);

} // namespace lucide_icons
