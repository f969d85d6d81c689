/*
 * Turns the palette into a theme for one mode and answers colour queries against it.
 * RadixTheme::create copies the light or dark scales of each hue into a fixed slot order; the
 * lookups then turn an accent, a gray or a variant into a slot and return the hue stored there.
 * Accent and gray choices are resolved at lookup time, while the mode is baked into the copied
 * scales. Shadow lists are built on request from one of two layer tables.
 */
#include "palette/radix_theme.hpp"

#include <cstdint>

namespace palette {

namespace radix_theme_cpp {

struct Slot {
    // The key for RadixPalette::find, so it has to match a palette name exactly. The entry's
    // position becomes its index in RadixTheme::hues.
    std::string_view hue;
    // 0xfff6f5cc is #fff6f5 with alpha 0xcc, 204/255 or 80%.
    std::uint32_t surface; // 0xRRGGBBAA
};

// Accents first, in the order the kits were designed around, then the grays.
constexpr std::array<Slot, radix_hue_count> slots = {{
    {"Tomato", 0xfff6f5cc}, {"Red", 0xfff5f5cc}, {"Ruby", 0xfff5f6cc}, {"Crimson", 0xfef5f8cc},
    {"Pink", 0xfef5facc}, {"Plum", 0xfdf5fdcc}, {"Purple", 0xfaf5fecc}, {"Violet", 0xf9f6ffcc},
    {"Iris", 0xf6f6ffcc}, {"Indigo", 0xf5f8ffcc}, {"Blue", 0xf1f9ffcc}, {"Cyan", 0xeff9facc},
    {"Teal", 0xf0faf8cc}, {"Jade", 0xf1faf5cc}, {"Green", 0xf1faf4cc}, {"Grass", 0xf3faf3cc},
    {"Bronze", 0xfdf5f3cc}, {"Gold", 0xf9f8efcc}, {"Brown", 0xfbf8f4cc}, {"Orange", 0xfff5e9cc},
    {"Amber", 0xfefae4cc}, {"Yellow", 0xfefbe4cc}, {"Lime", 0xf6f9f0cc}, {"Mint", 0xeffaf8cc},
    {"Sky", 0xeef9fdcc}, {"Gray", 0xffffffcc}, {"Mauve", 0xffffffcc}, {"Slate", 0xffffffcc},
    {"Sage", 0xffffffcc}, {"Olive", 0xffffffcc}, {"Sand", 0xffffffcc},
}};

// Slot of each AccentColor, in enumeration order.
constexpr std::array<std::uint8_t, accent_color_count> accent_slots = {
    25, 17, 16, 18, 21, 20, 19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 22, 23, 24,
};

// One shadow layer: colour from the gray (G) or black (B) alpha scale.
struct Layer {
    // Counted from 1; shadow_levels stores level 1 at index 0.
    std::uint8_t level;
    char scale;
    std::uint8_t step;
    float y;
    float blur;
    float spread;
    bool inset;
};

// Layers are appended in table order, so the order within a level carries over to its list.
constexpr Layer light_layers[] = {
    {1, 'G', 5, 0, 0, 1, true},      {1, 'G', 2, 1.5f, 2, 0, true},   {1, 'B', 2, 1.5f, 2, 0, true},
    {2, 'G', 3, 0, 0, 1, false},     {2, 'B', 1, 0, 0, 0.5f, false},  {2, 'G', 2, 1, 1, 0, false},
    {2, 'B', 1, 2, 1, -1, false},    {2, 'B', 1, 1, 3, 0, false},     {3, 'G', 3, 0, 0, 1, false},
    {3, 'G', 3, 2, 3, -2, false},    {3, 'B', 2, 3, 12, -4, false},   {3, 'B', 2, 4, 16, -8, false},
    {4, 'G', 3, 0, 0, 1, false},     {4, 'B', 1, 8, 40, 0, false},    {4, 'G', 3, 12, 32, -16, false},
    {5, 'G', 3, 0, 0, 1, false},     {5, 'B', 3, 12, 60, 0, false},   {5, 'G', 5, 12, 32, -16, false},
    {6, 'G', 3, 0, 0, 1, false},     {6, 'B', 3, 12, 60, 0, false},   {6, 'G', 2, 16, 64, 0, false},
    {6, 'G', 7, 16, 36, -20, false},
};

// Dark mode differs in layer counts as well as steps: level 1 has four layers here and three in
// the light table.
constexpr Layer dark_layers[] = {
    {1, 'G', 3, 0, 0, 1, true},      {1, 'G', 3, 1.5f, 2, 0, true},   {1, 'B', 5, 1.5f, 2, 0, true},
    {1, 'G', 4, 0, 0, 1, true},      {2, 'G', 6, 0, 0, 1, false},     {2, 'B', 3, 0, 0, 0.5f, false},
    {2, 'B', 6, 1, 1, 0, false},     {2, 'B', 6, 2, 1, -1, false},    {2, 'B', 5, 1, 3, 0, false},
    {3, 'G', 6, 0, 0, 1, false},     {3, 'B', 3, 2, 3, -2, false},    {3, 'B', 6, 3, 12, -4, false},
    {3, 'B', 7, 4, 16, -8, false},   {4, 'G', 6, 0, 0, 1, false},     {4, 'B', 3, 8, 40, 0, false},
    {4, 'B', 5, 12, 32, -16, false}, {5, 'G', 6, 0, 0, 1, false},     {5, 'B', 5, 12, 60, 0, false},
    {5, 'B', 7, 12, 32, -16, false}, {6, 'G', 6, 0, 0, 1, false},     {6, 'B', 4, 12, 60, 0, false},
    {6, 'B', 6, 16, 64, 0, false},   {6, 'B', 11, 16, 36, -20, false},
};

} // namespace radix_theme_cpp

std::string_view debug_name(ColorVariant variant)
{
    switch (variant) {
    case ColorVariant::Primary: return "Primary";
    case ColorVariant::Secondary: return "Secondary";
    case ColorVariant::Muted: return "Muted";
    case ColorVariant::Link: return "Link";
    case ColorVariant::Success: return "Success";
    case ColorVariant::Warning: return "Warning";
    case ColorVariant::Danger: return "Danger";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer.
    return "Primary";
}

// Indigo is accent 16, and entry 16 of the table gives slot 9. A value past the table falls back
// to the first gray slot instead of reading out of bounds.
std::size_t slot_of(AccentColor accent)
{
    auto i = static_cast<std::size_t>(accent);
    return i < accent_color_count ? radix_theme_cpp::accent_slots[i] : slot_first_gray;
}

// The flag selects only the layer table, so the caller has to pass a gray scale of the same mode.
ShadowLevels shadow_levels(const rizu::ColorScale& g, const rizu::ColorScale& b, bool dark)
{
    using namespace radix_theme_cpp;
    ShadowLevels levels;
    // The tables hold 22 and 23 layers and so have different array types; taking the table as auto
    // keeps its length for the loop.
    auto add = [&](const auto& table) {
        for (const Layer& layer : table) {
            const rizu::ColorScale& scale = layer.scale == 'G' ? g : b;
            levels[layer.level - 1].push_back(rizu::BoxShadow{
                .blur_radius = rizu::Pixels(layer.blur),
                .color = scale.step(layer.step),
                .inset = layer.inset,
                .offset = {rizu::Pixels(0), rizu::Pixels(layer.y)},
                .spread_radius = rizu::Pixels(layer.spread),
            });
        }
    };
    if (dark)
        add(dark_layers);
    else
        add(light_layers);
    return levels;
}

RadixTheme RadixTheme::create(bool is_dark, AccentColor accent, AccentColor second_accent, GrayColor gray)
{
    const RadixPalette& palette = radix_palette();
    RadixTheme out;
    for (std::size_t i = 0; i < radix_hue_count; ++i) {
        const auto& slot = radix_theme_cpp::slots[i];
        // The result is dereferenced unchecked, which holds as long as each slot name is also a
        // palette name.
        const PaletteHue* hue = palette.find(slot.hue);
        RadixHue& h = out.hues[i];
        // Changing is_dark on a finished theme would not swap these copies; another mode needs a
        // new create call.
        h.scales.solid = is_dark ? hue->dark : hue->light;
        h.scales.alpha = is_dark ? hue->dark_alpha : hue->light_alpha;
        // Read from the scale assigned just above, so it follows the mode and has to come after
        // that assignment.
        h.indicator = h.scales.solid.step(9);
        h.track = h.scales.solid.step(9);
        h.contrast = rizu::Hsla::white();
        // The same tint serves both modes.
        h.surface = rizu::hsla_from_u32(slot.surface);
    }
    out.black_alpha = palette.black_alpha;
    out.white_alpha = palette.white_alpha;
    // The choices are only stored here. Lookups read them on each call, so a later change to
    // gray_choice takes effect without rebuilding the hues.
    out.accent_choice = accent;
    out.second_accent_choice = second_accent;
    out.gray_choice = gray;
    out.is_dark = is_dark;
    return out;
}

const RadixHue& RadixTheme::scale_of_accent(AccentColor accent) const { return hues[slot_of(accent)]; }

// The gray slots are adjacent and in GrayColor order: Slate has value 2 and lands on slot 25 + 2 =
// 27. An out-of-range value gives Gray.
const RadixHue& RadixTheme::gray_scale() const
{
    auto gray = static_cast<std::size_t>(gray_choice);
    return hues[slot_first_gray + (gray < gray_color_count ? gray : 0)];
}

// The reference points into this theme's hues, so it must not outlive the theme.
const RadixHue& RadixTheme::accent_scale(std::optional<AccentColor> accent, ColorVariant variant) const
{
    if (accent)
        return scale_of_accent(*accent);
    switch (variant) {
    case ColorVariant::Primary: return accent_hue();
    case ColorVariant::Secondary: return second_accent_hue();
    case ColorVariant::Muted: return gray_scale();
    // This variant and the ones below use fixed hues, whatever accents and gray the theme was
    // created with.
    case ColorVariant::Link: return hues[slot_blue];
    case ColorVariant::Success: return hues[slot_green];
    case ColorVariant::Warning: return hues[slot_yellow];
    case ColorVariant::Danger: return hues[slot_ruby];
    }
    return accent_hue();
}

rizu::Hsla RadixTheme::background_color() const
{
    // The gray choice tints the background only in dark mode; light mode is plain white.
    return is_dark ? gray_scale().scales.solid.step(1) : rizu::Hsla::white();
}

rizu::Hsla RadixTheme::panel_color() const
{
    return is_dark ? gray_scale().scales.solid.step(2) : rizu::Hsla::white();
}

// Builds new lists on each call. The gray alpha scale already belongs to the theme's mode, so it
// agrees with the table is_dark selects.
ShadowLevels RadixTheme::shadow() const { return shadow_levels(gray_scale().scales.alpha, black_alpha, is_dark); }

rizu::Hsla translucent_surface_color(bool is_dark)
{
    // Black at 0x40, about 25%, in dark mode; white at 0xd9, about 85%, in light mode.
    return rizu::hsla_from_u32(is_dark ? 0x00000040u : 0xffffffd9u);
}

} // namespace palette
