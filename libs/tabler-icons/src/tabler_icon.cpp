/*
 * Turns an icon value into a fresh svg element whose path is the icon's asset path.
 */
#include <tabler-icons/tabler_icon_element.hpp>

namespace tabler_icons {

rizu_image::Svg tabler_icon_path(TablerIcon icon)
{
    return std::move(rizu_image::svg()).path(rizu::SharedString(tabler_icon_asset_path(icon)));
}

rizu_image::Svg tabler_icon(TablerIcon icon)
{
    return tabler_icon_path(icon);
}

} // namespace tabler_icons
