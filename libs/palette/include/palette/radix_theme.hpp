#pragma once

// The radix look resolved for one mode: every palette hue's solid and alpha
// scale for that mode with the colours a control derives from it, and the
// choices of accent, second accent and gray. A plain value: the theme owns one
// and replaces it whole when the light/dark mode changes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "palette/radix_palette.hpp"
#include "rizu/style.hpp"
#include "xscale/scales.hpp"

namespace palette {

// The semantic colour of a control.
enum class ColorVariant : std::uint8_t { Primary, Secondary, Muted, Link, Success, Warning, Danger };
// "Primary", "Secondary", ...
std::string_view debug_name(ColorVariant variant);

enum class AccentColor : std::uint8_t {
    Gray, Gold, Bronze, Brown, Yellow, Amber, Orange, Tomato, Red, Ruby, Crimson, Pink, Plum,
    Purple, Violet, Iris, Indigo, Blue, Cyan, Teal, Jade, Green, Grass, Lime, Mint, Sky,
};
inline constexpr std::size_t accent_color_count = 26;

enum class GrayColor : std::uint8_t { Gray, Mauve, Slate, Sage, Olive, Sand };
inline constexpr std::size_t gray_color_count = 6;

// One palette hue resolved for a mode.
struct RadixHue {
    xscale::ScalePair scales;
    rizu::Hsla indicator; // solid step 9
    rizu::Hsla contrast;  // white, for every hue
    rizu::Hsla surface;   // a fixed tint, the same in both modes
    rizu::Hsla track;     // solid step 9
};

// One list of shadow layers per elevation level, level 1 first; a surface is
// drawn with every layer of its level.
using ShadowLevels = std::array<std::vector<rizu::BoxShadow>, 6>;

// The six levels built from a gray alpha scale `g` and the black alpha scale
// `b`, with the dark-mode table when `dark` is set. Fresh lists every call.
ShadowLevels shadow_levels(const rizu::ColorScale& g, const rizu::ColorScale& b, bool dark);

class RadixTheme {
public:
    static RadixTheme create(bool is_dark, AccentColor accent, AccentColor second_accent, GrayColor gray);

    // The hue an accent choice selects.
    const RadixHue& scale_of_accent(AccentColor accent) const;
    const RadixHue& accent_hue() const { return scale_of_accent(accent_choice); }
    const RadixHue& second_accent_hue() const { return scale_of_accent(second_accent_choice); }
    const RadixHue& gray_scale() const;
    // An explicit accent wins; otherwise the variant picks: Primary the
    // accent, Secondary the second accent, Muted the gray, Link Blue, Success
    // Green, Warning Yellow, Danger Ruby.
    const RadixHue& accent_scale(std::optional<AccentColor> accent, ColorVariant variant) const;

    // White in light mode; gray step 1 (background) or 2 (panel) in dark mode.
    rizu::Hsla background_color() const;
    rizu::Hsla panel_color() const;

    ShadowLevels shadow() const;

    // Slots: the 25 accents from Tomato to Sky (see the slot table in the
    // source), then the six grays from slot 25.
    std::array<RadixHue, radix_hue_count> hues;
    rizu::ColorScale black_alpha;
    rizu::ColorScale white_alpha;
    AccentColor accent_choice = AccentColor::Indigo;
    AccentColor second_accent_choice = AccentColor::Cyan;
    GrayColor gray_choice = GrayColor::Slate;
    bool is_dark = false;
};

// Slot numbers of the hues that the variants name directly.
inline constexpr std::size_t slot_ruby = 2;
inline constexpr std::size_t slot_blue = 10;
inline constexpr std::size_t slot_green = 14;
inline constexpr std::size_t slot_yellow = 21;
inline constexpr std::size_t slot_first_gray = 25;
std::size_t slot_of(AccentColor accent);

// Black at 0x40/255 in dark mode, white at 0xd9/255 in light mode.
rizu::Hsla translucent_surface_color(bool is_dark);

} // namespace palette
