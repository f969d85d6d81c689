/*
 * Builds a starting popper anchor of the given type, with no centre pixel value, zero centre
 * width, both corners at top left, and default bounds and point.
 */
#include "vovud-ui/components/popper/popper_root.hpp"

namespace vovud_ui {

headless::PopperAnchor popper_seed(headless::PopperAnchorType type)
{
    headless::PopperAnchor seed;
    seed.popper_anchor_type = type;
    seed.drawer_placement = headless::DrawerPlacement::Right;
    seed.center_width = rizu::DefiniteLength(rizu::Pixels(0));
    seed.center_px.reset();
    seed.component_bounds = {};
    seed.component_corner = headless::Corner::TopLeft;
    seed.position_point = {};
    seed.position_corner = headless::Corner::TopLeft;
    return seed;
}

} // namespace vovud_ui
