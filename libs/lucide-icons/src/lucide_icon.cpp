#include <lucide-icons/lucide_icon_element.hpp>

namespace lucide_icons {

rizu_image::Svg lucide_icon(LucideIcon icon)
{
    return rizu_image::set_svg_icon_path(rizu_image::svg(), lucide_icon_path(icon));
}

} // namespace lucide_icons
