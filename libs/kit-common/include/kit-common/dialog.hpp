#pragma once

// What a dialog box has in both looks: its padding and corners by size (0 to
// 3), and the margin kept free on each side of a centred dialog.

#include <cstdint>

#include <rizu/style.hpp>

#include "theme/theme.hpp"

namespace kit_common {

rizu::StyleRefinement dialog_box_shape(rizu::StyleRefinement style, const theme::Theme& theme, std::uint8_t size);
float dialog_center_px(const theme::Theme& theme);

} // namespace kit_common
