#pragma once

// The radix look of buttons (and select triggers) and checkboxes, as style
// values computed from the theme and a component's appearance options. The
// components append them to the unstyled button's and checkbox's lists.

#include <cstdint>
#include <optional>

#include "headless/components/checkbox/checkbox.hpp"
#include "radix-themes/colors.hpp"
#include "kit-common/kit.hpp"

namespace radix_themes {

using kit_common::ButtonLook;
using kit_common::ButtonVariant;

// The size row of the radix table, on the regular or compact space scale.
kit_common::ButtonSizeRow button_size_row(const Theme& theme, std::uint8_t size, kit_common::Spacing spacing);

using kit_common::ButtonStyles;

// A disabled button has only its base.
ButtonStyles button_styles(const Theme& theme, const ButtonLook& a);
// The base alone (the select trigger's).
rizu::StyleRefinement button_base_style(const Theme& theme, const ButtonLook& a);
std::optional<rizu::StyleRefinement> button_focus_style(const Theme& theme, const ButtonLook& a);

enum class CheckboxVariant : std::uint8_t { Classic, Surface, Soft };

struct CheckboxStyles {
    // Every state: what an unchecked box shows.
    rizu::StyleRefinement base;
    rizu::StyleRefinement checked;
    // The check icon's side and colour.
    float icon_side = 0;
    rizu::Hsla icon_color;
};
// From the unstyled checkbox's options: size 0 to 2 (14, 16, 20 pixels),
// variant 0 Classic, 1 Surface, 2 Soft.
CheckboxStyles checkbox_styles(const Theme& theme, const headless::CheckboxAppearance& a, bool disabled);

} // namespace radix_themes
