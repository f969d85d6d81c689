#pragma once

// The first look's heading text for the sections of dialogs and drawers:
// font size and line height of one type step, a weight, gray step 12.

#include "radix-themes/colors.hpp"
#include "kit-common/kit.hpp"

namespace vovud_ui {

inline rizu::StyleRefinement radix_heading_text(rizu::StyleRefinement style, const theme::Theme& theme,
                                                std::size_t type_step, std::size_t weight_step)
{
    style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(theme, type_step)));
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(theme, type_step)));
    style.text.font_weight = rizu::FontWeight{kit_common::font_weight(theme, weight_step)};
    style.text.color = radix_themes::gray(theme, 12);
    return style;
}

// The bold step of the theme's weights.
inline constexpr std::size_t bold_weight_step = 5;

} // namespace vovud_ui
