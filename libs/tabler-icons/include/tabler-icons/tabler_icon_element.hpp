#pragma once

// Svg elements showing a Tabler icon. They set no size and no colour: the
// caller styles them like any svg element, and the icon draws in the text
// colour.

#include <rizu-image/svg.hpp>
#include <tabler-icons/tabler_icon.hpp>

namespace tabler_icons {

// A new svg element whose path is the icon's file.
rizu_image::Svg tabler_icon_path(TablerIcon icon);
rizu_image::Svg tabler_icon(TablerIcon icon);

} // namespace tabler_icons
