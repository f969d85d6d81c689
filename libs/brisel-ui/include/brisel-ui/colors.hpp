#pragma once

// The brisel look's colour terms, read from the theme's active colour theme
// (the dark one in dark mode) at every render: the columns a colour variant
// gives, its scales and the neutral scale, the lightness shifts of states,
// and the look's radius rule.

#include <cstddef>
#include <vector>

#include "theme/theme.hpp"

namespace brisel_ui {

using theme::ColorVariant;
using theme::Radius;
using theme::Theme;

const theme::BriselUIPolychromy& polychromy(const Theme& theme);

// The colours one colour variant stands for.
struct VariantColors {
    rizu::Hsla base;
    rizu::Hsla foreground;
    rizu::Hsla text;
    rizu::Hsla outline;
    rizu::Hsla hover;
    rizu::Hsla pressed;
    rizu::Hsla soft;
    rizu::Hsla soft_hover;
    rizu::Hsla soft_pressed;
};
VariantColors variant_colors(const Theme& theme, ColorVariant variant);

// `n` is 1..12.
rizu::Hsla solid(const Theme& theme, ColorVariant variant, std::size_t n);
rizu::Hsla alpha(const Theme& theme, ColorVariant variant, std::size_t n);
rizu::Hsla neutral_solid(const Theme& theme, std::size_t n);
rizu::Hsla neutral_alpha(const Theme& theme, std::size_t n);

// The floating-surface shadow: the three-layer level of the colour theme's
// shadow levels.
std::vector<rizu::BoxShadow> floating_shadow(const Theme& theme);
// White at 0xd9 in light mode, black at 0x40 in dark mode.
rizu::Hsla mode_surface(const Theme& theme);

// The selected-state shift of the active mode (darker in light mode).
rizu::Hsla shift_selected(const Theme& theme, rizu::Hsla color);
// Lightness moved 10 % toward 1: the look's surface tint.
rizu::Hsla surface_tint(rizu::Hsla color);
// Halfway between two colours: hue along the shorter arc, the rest averaged.
rizu::Hsla midpoint(rizu::Hsla a, rizu::Hsla b);

// The look's corners: its radius factor (Custom counts as 1, Full as the
// largest finite float) times step `step` of the radius scale.
float radius_px(const Theme& theme, Radius radius, std::size_t step);

} // namespace brisel_ui
