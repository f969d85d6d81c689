/*
 * Looks colours and shadows up in the theme's radix data, so that style code can name a scale and
 * a step. `gray` and `gray_alpha` go through `gray_scale`, while black, white and panel colours
 * are read directly.
 */
#include "radix-themes/colors.hpp"

#include "xstd/panic.hpp"

namespace radix_themes {

Scale scale_of(const Theme& theme, std::optional<AccentColor> accent, ColorVariant variant)
{
    return Scale(theme.radix.accent_scale(accent, variant));
}

Scale gray_scale(const Theme& theme) { return Scale(theme.radix.gray_scale()); }
rizu::Hsla gray(const Theme& theme, std::size_t n) { return gray_scale(theme).step(n); }
rizu::Hsla gray_alpha(const Theme& theme, std::size_t n) { return gray_scale(theme).alpha(n); }
rizu::Hsla black_alpha(const Theme& theme, std::size_t n) { return theme.radix.black_alpha.step(n); }
rizu::Hsla white_alpha(const Theme& theme, std::size_t n) { return theme.radix.white_alpha.step(n); }
rizu::Hsla panel(const Theme& theme) { return theme.radix.panel_color(); }
rizu::Hsla mode_surface(const Theme& theme) { return palette::translucent_surface_color(theme.is_dark); }

std::vector<rizu::BoxShadow> shadow_level(const Theme& theme, std::size_t n)
{
    // Levels count from 1, so level 6 reads index 5. Without the check, level 0 would wrap to a
    // huge unsigned index.
    if (n < 1 || n > 6)
        xstd::panic("a shadow level is out of range");
    return theme.radix.shadow()[n - 1];
}

} // namespace radix_themes
