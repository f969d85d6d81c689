#pragma once

// Twelve-step colour scales from one key colour by contrast: each step is the
// colour on a white -> key -> black ramp whose WCAG 2 contrast against the
// mode's background (white, or 0.067 gray in dark mode) meets that step's
// target ratio. Pure functions; the same inputs give bit-identical scales.

#include <array>

#include "rizu/color.hpp"
#include "xscale/scales.hpp"

namespace theme {

inline constexpr std::array<float, 12> contrast_targets = {1.04f, 1.07f, 1.14f, 1.28f, 1.55f, 2.1f,
                                                           3.1f,  4.1f,  5.0f,  6.5f,  8.5f,  16.0f};

// The background gray of a mode: 1.0 light, 0.067 dark.
float background_gray(xscale::ThemeMode mode);

// The solid scale: opaque steps, lighter than the background in dark mode and
// darker in light mode.
rizu::ColorScale compute_color_scale_from_leonardo(rizu::Hsla key, xscale::ThemeMode mode);

// The least-opaque colours that, laid over the background, look like the
// solid steps.
rizu::ColorScale compute_alpha_scale_from_leonardo(rizu::Hsla key, xscale::ThemeMode mode);

// The signed WCAG 2 ratio of `color` against `background`; negative on the
// side of the background opposite to the one `base` (the background's gray)
// calls for.
float wcag_contrast(rizu::Rgba color, rizu::Rgba background, float base);

} // namespace theme
