#pragma once

// The vocabulary every colour theme is written in: the mode a theme is made
// for, a twelve-step solid scale with its alpha companion, and the fixed
// neutral grays of each mode. Plain values, no state.

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "rizu/color.hpp"

namespace xscale {

// Stored in theme files as "LIGHT" and "DARK".
enum class ThemeMode : std::uint8_t { Light = 0, Dark = 1 };

constexpr bool is_dark(ThemeMode mode) { return (static_cast<std::uint8_t>(mode) & 1) != 0; }
constexpr ThemeMode theme_mode_of(bool dark) { return dark ? ThemeMode::Dark : ThemeMode::Light; }
// "Light", "Dark".
constexpr std::string_view debug_name(ThemeMode mode) { return is_dark(mode) ? "Dark" : "Light"; }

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

template <>
struct fmt::formatter<xscale::ThemeMode> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(xscale::ThemeMode mode, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(xscale::debug_name(mode), ctx);
    }
};
