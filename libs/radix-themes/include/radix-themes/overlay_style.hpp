#pragma once

// The radix look of floating surfaces and of the sections laid out in them:
// dialog box, drawer box, toast, tooltip box, select and menu lists with
// their rows and separators, and the body and action sections of dialogs.
// The radius choices of the theme are not consulted where the look fixes a
// step of the radius scale.

#include <cstdint>
#include <optional>

#include "radix-themes/colors.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/lists.hpp"
#include "kit-common/slider.hpp"

namespace radix_themes {

// Padding and corners by size (0 to 3), the panel colour, shadow level 6.
rizu::StyleRefinement dialog_box_style(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size);
// The margin kept free on each side of a centred dialog.
float dialog_center_px(const Theme& theme);
// The panel colour and shadow level 5, square corners (the size along the
// placement axis is the drawer's).
rizu::StyleRefinement drawer_box_look(rizu::StyleRefinement style, const Theme& theme);
// 20 rem wide, 0.5/1 rem padding, a 1-pixel border of no colour of its own,
// 8-pixel corners, the panel colour, shadow level 3.
rizu::StyleRefinement toast_style(rizu::StyleRefinement style, const Theme& theme);
// Gray step 1 text on gray step 12, corners of the theme's radius on step 2;
// laid over the unstyled tooltip's base.
rizu::StyleRefinement tooltip_box_look(rizu::StyleRefinement style, const Theme& theme);

rizu::StyleRefinement dialog_section(rizu::StyleRefinement style, const Theme& theme);
rizu::StyleRefinement dialog_actions_section(rizu::StyleRefinement style, const Theme& theme);

// select and menu lists

using kit_common::ListKind;
using kit_common::ListRowLook;

// Corners by size, the panel colour, shadow level 5, no border.
rizu::StyleRefinement list_content_style(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size);
rizu::StyleRefinement list_rows_style(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size);
rizu::StyleRefinement list_separator_style(rizu::StyleRefinement style, const Theme& theme, ListKind kind,
                                           std::uint8_t size);

rizu::StyleRefinement select_row_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);
rizu::StyleRefinement select_indicator_style(rizu::StyleRefinement style, const Theme& theme, std::uint8_t size);
rizu::StyleRefinement menu_row_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);
// The highlighted row of either list.
rizu::StyleRefinement highlighted_row_style(rizu::StyleRefinement style, const Theme& theme, const ListRowLook& row);

// sliders

using kit_common::SliderLook;
using kit_common::SliderVariant;

rizu::StyleRefinement slider_container(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look);
rizu::StyleRefinement slider_bar(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look);
// `length` is the range's extent along the bar.
rizu::StyleRefinement slider_range(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look,
                                   float length);
rizu::StyleRefinement slider_thumb(rizu::StyleRefinement style, const Theme& theme, const SliderLook& look);

} // namespace radix_themes
