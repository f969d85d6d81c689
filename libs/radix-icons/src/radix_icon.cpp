/*
 * Makes a new svg element and gives it the icon's path.
 */
#include <radix-icons/radix_icon_element.hpp>

namespace radix_icons {

rizu_image::Svg radix_icon(RadixIcon icon)
{
    return rizu_image::set_svg_icon_path(rizu_image::svg(), radix_icon_path(icon));
}

} // namespace radix_icons
