#pragma once

// The brisel look of buttons (and select triggers) and checkboxes, as style
// values computed from the theme's active colour theme and a component's
// appearance options.

#include <cstdint>
#include <optional>

#include "brisel-ui/colors.hpp"
#include "headless/components/checkbox/checkbox.hpp"
#include "kit-common/kit.hpp"

namespace brisel_ui {

using kit_common::ButtonLook;
using kit_common::ButtonVariant;

kit_common::ButtonSizeRow button_size_row(const Theme& theme, std::uint8_t size);
// The radius scale step a button of `size` rounds its corners with.
std::size_t button_radius_step(std::uint8_t size);

using kit_common::ButtonStyles;

// A disabled button has its base and focus only.
ButtonStyles button_styles(const Theme& theme, const ButtonLook& a);
rizu::StyleRefinement button_base_style(const Theme& theme, const ButtonLook& a);
rizu::StyleRefinement button_focus_style(const Theme& theme, const ButtonLook& a);

struct CheckboxStyles {
    rizu::StyleRefinement base;
    rizu::StyleRefinement checked;
    float icon_side = 0;
    rizu::Hsla icon_color;
};
// Size 0 to 2 (14, 16, 20 pixels); variant 2 Soft, the others drawn alike.
CheckboxStyles checkbox_styles(const Theme& theme, const headless::CheckboxAppearance& a, bool disabled);

} // namespace brisel_ui
