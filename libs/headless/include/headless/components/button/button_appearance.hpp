#pragma once

// The appearance vocabulary of the button-like controls. The unstyled button
// only carries these values; each kit reads them to compute its look.

#include <cstdint>

namespace headless {

enum class RadiusKind : std::uint8_t { None, Small, Medium, Large, Full, Custom, Theme };

// A radius choice; `custom` is read only for `Custom`, in pixels.
struct Radius {
    RadiusKind kind = RadiusKind::Medium;
    float custom = 0;
    bool operator==(const Radius&) const = default;
};

// Unset counts as regular; compact takes lengths from the compact space scale.
enum class Spacing : std::uint8_t { Unset, Regular, Compact };

enum class ColorVariant : std::uint8_t { Primary, Secondary, Muted, Link, Success, Warning, Danger };

enum class AccentColor : std::uint8_t {
    Gray, Gold, Bronze, Brown, Yellow, Amber, Orange, Tomato, Red, Ruby, Crimson, Pink, Plum, Purple,
    Violet, Iris, Indigo, Blue, Cyan, Teal, Jade, Green, Grass, Lime, Mint, Sky, ByColorVariant,
};

enum class LinkUnderline : std::uint8_t { Always, Hover, None };

enum class ButtonVariantKind : std::uint8_t { Link, Classic, Solid, Soft, Surface, Outline, Ghost };

// `underline` is read only for `Link`.
struct ButtonVariant {
    ButtonVariantKind kind = ButtonVariantKind::Solid;
    LinkUnderline underline = LinkUnderline::Always;
    bool operator==(const ButtonVariant&) const = default;
};

struct ButtonAppearance {
    Radius radius;
    Spacing spacing = Spacing::Unset;
    std::uint8_t size = 2;
    ColorVariant color_variant = ColorVariant::Muted;
    ButtonVariant variant;
    AccentColor accent = AccentColor::ByColorVariant;
    bool high_contrast = false;
};

} // namespace headless
