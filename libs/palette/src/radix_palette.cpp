/*
 * Pairs each hue name with its four consecutive scales from the hex table, once, on the first call
 * of radix_palette, and serves that same object to later callers.
 */
#include "palette/radix_palette.hpp"

#include "radix_palette_data.hpp"

namespace palette {

namespace radix_palette_cpp {

// The position of a name selects its block in the hex table, so reordering one without the other
// gives hues the wrong colours. Tomato is at 12 and reads entries 48 to 51.
constexpr std::array<std::string_view, radix_hue_count> hue_names = {
    "Gray", "Mauve", "Slate", "Sage", "Olive", "Sand", "Gold", "Bronze", "Brown", "Yellow", "Amber",
    "Orange", "Tomato", "Red", "Ruby", "Crimson", "Pink", "Plum", "Purple", "Violet", "Iris", "Indigo",
    "Blue", "Cyan", "Teal", "Jade", "Green", "Grass", "Lime", "Mint", "Sky",
};

} // namespace radix_palette_cpp

// The match is exact and case-sensitive; an unknown name gives null.
const PaletteHue* RadixPalette::find(std::string_view name) const
{
    for (const auto& hue : hues)
        if (hue.name.view() == name)
            return &hue;
    return nullptr;
}

RadixPalette build_radix_palette()
{
    const auto& hex = detail::radix_palette_hex;
    RadixPalette out;
    for (std::size_t i = 0; i < radix_hue_count; ++i) {
        PaletteHue& hue = out.hues[i];
        hue.name = rizu::SharedString::from_static(radix_palette_cpp::hue_names[i]);
        hue.light = rizu::ColorScale::from_hex(hex[4 * i]);
        hue.dark = rizu::ColorScale::from_hex(hex[4 * i + 1]);
        hue.light_alpha = rizu::ColorScale::from_hex(hex[4 * i + 2]);
        hue.dark_alpha = rizu::ColorScale::from_hex(hex[4 * i + 3]);
    }
    // With 31 hues the blocks of four end at entry 123, which leaves 124 for black and 125 for
    // white.
    out.black_alpha = rizu::ColorScale::from_hex(hex[4 * radix_hue_count]);
    out.white_alpha = rizu::ColorScale::from_hex(hex[4 * radix_hue_count + 1]);
    return out;
}

const RadixPalette& radix_palette()
{
    static const RadixPalette palette = build_radix_palette();
    return palette;
}

} // namespace palette
