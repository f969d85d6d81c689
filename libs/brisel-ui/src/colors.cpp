/*
 * Turns a theme and a colour variant into the concrete colours, shadows and corner radii that the
 * components draw with. Most lookups go through the theme's polychromy, picking a step of a
 * variant's or the neutral scale. The functions keep no state, so a changed theme shows as soon as
 * a caller asks again.
 */
#include "brisel-ui/colors.hpp"

#include <cfloat>
#include <cmath>

#include "kit-common/kit.hpp"
#include "palette/radix_theme.hpp"

namespace brisel_ui {

const theme::BriselUIPolychromy& polychromy(const Theme& theme) { return theme.polychromy(); }

VariantColors variant_colors(const Theme& theme, ColorVariant variant)
{
    const auto& p = polychromy(theme);
    VariantColors c;
    c.base = p.variant_color(variant);
    c.text = p.variant_text_color(variant);
    c.outline = p.variant_outline_color(variant);
    c.hover = p.hover_color(variant);
    c.pressed = p.active_color(variant);
    c.soft = p.soft_color(variant);
    c.soft_hover = p.soft_hover_color(variant);
    c.soft_pressed = p.soft_active_color(variant);
    // The foregrounds don't pair up by name: Secondary reads accent_foreground and Muted reads
    // secondary_foreground. There is no default, so a new variant needs its own case to get a
    // foreground.
    switch (variant) {
    case ColorVariant::Primary:
    case ColorVariant::Link: c.foreground = p.base.primary_foreground; break;
    case ColorVariant::Secondary: c.foreground = p.base.accent_foreground; break;
    case ColorVariant::Muted: c.foreground = p.base.secondary_foreground; break;
    case ColorVariant::Success: c.foreground = p.base.success_foreground; break;
    case ColorVariant::Warning: c.foreground = p.base.warning_foreground; break;
    case ColorVariant::Danger: c.foreground = p.base.danger_foreground; break;
    }
    return c;
}

rizu::Hsla solid(const Theme& theme, ColorVariant variant, std::size_t n)
{
    return polychromy(theme).scale(variant).solid.step(n);
}
rizu::Hsla alpha(const Theme& theme, ColorVariant variant, std::size_t n)
{
    return polychromy(theme).scale(variant).alpha.step(n);
}
rizu::Hsla neutral_solid(const Theme& theme, std::size_t n) { return polychromy(theme).neutral_scales.solid.step(n); }
rizu::Hsla neutral_alpha(const Theme& theme, std::size_t n) { return polychromy(theme).neutral_scales.alpha.step(n); }

// Index 4 is the fifth shadow level, counted from 0.
std::vector<rizu::BoxShadow> floating_shadow(const Theme& theme) { return polychromy(theme).shadow()[4]; }

rizu::Hsla mode_surface(const Theme& theme) { return palette::translucent_surface_color(theme.is_dark); }

rizu::Hsla shift_selected(const Theme& theme, rizu::Hsla color) { return polychromy(theme).shift_emphasis(color); }

rizu::Hsla surface_tint(rizu::Hsla color) { return color.shift_lightness(0.1f); }

// Averages two colours, taking the hue the short way round the circle. For hues 0.875 and 0.25, d
// is -0.625 and becomes 0.375; half of it added to 0.875 gives 1.0625, which wraps to 0.0625. A
// plain average would give 0.5625, on the opposite side.
rizu::Hsla midpoint(rizu::Hsla a, rizu::Hsla b)
{
    // Hue is a fraction of a turn.
    float d = b.h - a.h;
    if (d > 0.5f)
        d -= 1;
    else if (d < -0.5f)
        d += 1;
    float h = a.h + d / 2;
    // With both hues in 0 to 1, d is now within half a turn and h within -0.25 to 1.25, so one
    // correction is enough.
    if (h < 0)
        h += 1;
    else if (h >= 1)
        h -= 1;
    return {h, (a.s + b.s) / 2, (a.l + b.l) / 2, (a.a + b.a) / 2};
}

float radius_px(const Theme& theme, Radius radius, std::size_t step)
{
    const float factor = Theme::radius_factor(theme.radius, theme::ThemeVariant::BriselUI, radius);
    // FLT_MAX is passed on unscaled: a step above 1 would overflow it to infinity, and one below 1
    // would make it an ordinary number.
    if (factor >= FLT_MAX)
        return FLT_MAX;
    return factor * kit_common::radius_step(theme, step);
}

} // namespace brisel_ui
