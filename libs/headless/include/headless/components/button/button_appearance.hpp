#pragma once

// The appearance options of the button-like controls. The unstyled button
// only carries them; each kit reads them to compute its look.

#include <cstdint>
#include <optional>

#include "palette/radix_theme.hpp"
#include "theme/theme.hpp"

namespace headless {

// Unset counts as regular; compact takes lengths from the compact space scale.
enum class Spacing : std::uint8_t { Unset, Regular, Compact };
enum class LinkUnderline : std::uint8_t { Always, Hover, None };
enum class ButtonVariant : std::uint8_t { Link, Classic, Solid, Soft, Surface, Outline, Ghost };

struct ButtonAppearance {
    theme::Radius radius = theme::Radius::Medium;
    // Read only for `Radius::Custom`, in pixels.
    float radius_custom = 0;
    Spacing spacing = Spacing::Unset;
    // 0 to 3.
    std::uint8_t size = 2;
    palette::ColorVariant color_variant = palette::ColorVariant::Muted;
    ButtonVariant variant = ButtonVariant::Solid;
    // Read only for the Link variant.
    LinkUnderline underline = LinkUnderline::Always;
    // None defers to the colour variant (radix look only).
    std::optional<palette::AccentColor> accent;
    bool high_contrast = false;
};

} // namespace headless
