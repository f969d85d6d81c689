#pragma once

// Svg elements showing a Tabler icon. They set no size and no colour: the
// caller styles them like any svg element, and the icon draws in the text
// colour. Inline, so the icon library itself compiles without the framework.

#include <rizu-image/svg.hpp>
#include <tabler-icons/tabler_icon.hpp>

namespace tabler_icons {

// A new svg element whose path is the icon's file.
inline rizu_image::Svg tabler_icon_path(TablerIcon icon)
{
    return std::move(rizu_image::svg()).path(rizu::SharedString(tabler_icon_asset_path(icon)));
}

inline rizu_image::Svg tabler_icon(TablerIcon icon)
{
    return tabler_icon_path(icon);
}

} // namespace tabler_icons
