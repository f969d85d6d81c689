#pragma once

// The vocabulary every colour theme is written in: the mode a theme is made
// for, a twelve-step solid scale with its alpha companion, and the fixed
// neutral grays of each mode. Plain values, no state.

#include <cstdint>

#include "rizu/color.hpp"
#include "xstd/theme_mode.hpp"

namespace xscale {

// The mode a theme is made for: the resolved light/dark mode of the
// application, stored in theme files as "LIGHT" and "DARK".
using ThemeMode = xstd::LightDarkMode;

constexpr bool is_dark(ThemeMode mode) { return (static_cast<std::uint8_t>(mode) & 1) != 0; }
constexpr ThemeMode theme_mode_of(bool dark) { return dark ? ThemeMode::Dark : ThemeMode::Light; }

// A solid scale and the translucent colours that look like its steps over the
// mode's background.
struct ScalePair {
    rizu::ColorScale solid;
    rizu::ColorScale alpha;
    // Bit-exact, step by step.
    bool operator==(const ScalePair& o) const { return solid.steps == o.solid.steps && alpha.steps == o.alpha.steps; }
};

// The neutral grays of a mode, built once.
const ScalePair& neutral_scales(ThemeMode mode);

} // namespace xscale
