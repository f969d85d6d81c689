/*
 * Keeps the theme setting and the resolved mode as two enums, so code that takes a LightDarkMode
 * has no System case to handle. The fmt formatters print what display_name returns, so changing a
 * name there changes formatted output too.
 */
#pragma once

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "xstd/enum_iter.hpp"

namespace xstd {

// The appearance setting; System follows the operating system.
enum class AppThemeMode : std::uint8_t { Light = 0, Dark = 1, System = 2 };

// The mode in force once System is resolved.
enum class LightDarkMode : std::uint8_t { Light = 0, Dark = 1 };

// Display names: "Light", "Dark", "System".
constexpr std::string_view display_name(AppThemeMode mode)
{
    switch (mode) {
    case AppThemeMode::Light: return "Light";
    case AppThemeMode::Dark: return "Dark";
    case AppThemeMode::System: return "System";
    }
    // Reached only by a value outside the enumerators, such as a cast 3; with no default above,
    // compilers can warn about an unhandled enumerator.
    return "System";
}

constexpr std::string_view display_name(LightDarkMode mode)
{
    return mode == LightDarkMode::Dark ? "Dark" : "Light";
}

template <>
struct EnumVariants<AppThemeMode> {
    // Written by hand, so a new enumerator must be added here too.
    static constexpr std::array variants{AppThemeMode::Light, AppThemeMode::Dark, AppThemeMode::System};
};

template <>
struct EnumVariants<LightDarkMode> {
    static constexpr std::array variants{LightDarkMode::Light, LightDarkMode::Dark};
};

} // namespace xstd

// Parsing is inherited from the string_view formatter, so width and alignment work: "{:>6}" pads
// Light with one space.
template <>
struct fmt::formatter<xstd::AppThemeMode> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(xstd::AppThemeMode mode, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(xstd::display_name(mode), ctx);
    }
};

template <>
struct fmt::formatter<xstd::LightDarkMode> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(xstd::LightDarkMode mode, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(xstd::display_name(mode), ctx);
    }
};
