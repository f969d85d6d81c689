#pragma once

// The fixed palette of the radix look: 31 hues, each with a light, a dark, a
// light alpha and a dark alpha scale, plus the black and white alpha scales.
// Built once from the published values on first use and shared read-only by
// every thread afterwards.

#include <array>
#include <cstddef>

#include "rizu/color.hpp"
#include "rizu/shared_string.hpp"

namespace palette {

inline constexpr std::size_t radix_hue_count = 31;

struct PaletteHue {
    rizu::SharedString name;
    rizu::ColorScale light;
    rizu::ColorScale dark;
    rizu::ColorScale light_alpha;
    rizu::ColorScale dark_alpha;
};

struct RadixPalette {
    // "Gray", "Mauve", "Slate", "Sage", "Olive", "Sand", "Gold", "Bronze",
    // "Brown", "Yellow", "Amber", "Orange", "Tomato", "Red", "Ruby", "Crimson",
    // "Pink", "Plum", "Purple", "Violet", "Iris", "Indigo", "Blue", "Cyan",
    // "Teal", "Jade", "Green", "Grass", "Lime", "Mint", "Sky", in that order.
    std::array<PaletteHue, radix_hue_count> hues;
    rizu::ColorScale black_alpha;
    rizu::ColorScale white_alpha;

    // The hue of that name, or null.
    const PaletteHue* find(std::string_view name) const;
};

// Reads the 126 scales anew.
RadixPalette build_radix_palette();

// The process-wide palette, built on first use.
const RadixPalette& radix_palette();

} // namespace palette
