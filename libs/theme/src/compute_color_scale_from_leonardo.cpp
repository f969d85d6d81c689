/*
 * Derives twelve-step colour scales from one key colour. The key is placed on a ramp between white
 * and black, and for each contrast target a halving search finds the ramp position whose contrast
 * against the mode's background gray comes close enough. The contrast carries a sign for the side
 * of the background a colour lies on, which gives the search a direction. The alpha scale runs the
 * solid one first and then rewrites each step as a translucent colour that looks the same over
 * that background.
 */
#include "theme/compute_color_scale_from_leonardo.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "xlog/log.hpp"

namespace theme {

namespace leonardo_cpp {

constexpr std::string_view leonardo_log_target = "theme::compute_color_scale_from_leonardo";
constexpr float epsilon = FLT_EPSILON;
// Positions run from 0 at white to this value at black. The search starts at 1500 with a step of
// 1500, half of this length, so the three numbers must change together.
constexpr float swatches = 3000;

// A lightness ramp from white through the key colour to black, positioned by
// the key's OKLab lightness.
struct LeonardoScale {
    std::array<float, 3> domains;
    std::array<rizu::Rgba, 3> colors;

    // Finds the segment holding x and blends linearly inside it. With the key at 1200, x = 2100
    // falls in the second segment at t = 900 / 1800 = 0.5, halfway from the key to black.
    rizu::Rgba color_at(float x) const
    {
        x = std::clamp(x, 0.0f, swatches);
        std::size_t i = 0;
        for (std::size_t k = 0; k + 1 < domains.size(); ++k)
            if (x >= domains[k])
                i = k;
        i = std::min(i, colors.size() - 2);
        float span = domains[i + 1] - domains[i];
        // A black key puts the last two stops at 3000, leaving a segment of no length. Taking t as
        // 0 there avoids a division by zero.
        float t = std::fabs(span) < epsilon ? 0.0f : std::clamp((x - domains[i]) / span, 0.0f, 1.0f);
        const rizu::Rgba& a = colors[i];
        const rizu::Rgba& b = colors[i + 1];
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    }
};

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Computes just the lightness part of OKLab. White gives about 1 and black gives 0, which ramp_for
// relies on to keep the key between the two ends. Alpha plays no part.
float oklab_lightness(rizu::Rgba c)
{
    float r = srgb_to_linear(c.r);
    float g = srgb_to_linear(c.g);
    float b = srgb_to_linear(c.b);
    float l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
    float m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
    float s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;
    constexpr float third = 1.0f / 3.0f;
    return 0.2104542553f * std::pow(l, third) + 0.7936177850f * std::pow(m, third)
        - 0.0040720468f * std::pow(s, third);
}

// Lighter keys sit nearer the white end: a lightness of 0.6 gives 3000 - 1800 = 1200.
LeonardoScale ramp_for(rizu::Rgba key)
{
    float position = swatches - swatches * oklab_lightness(key);
    return {{0.0f, position, swatches}, {rizu::Rgba{1, 1, 1, 1}, key, rizu::Rgba{0, 0, 0, 1}}};
}

// Uses the 0.03928 threshold of WCAG 2 rather than the 0.04045 of srgb_to_linear, so the two
// functions are not interchangeable for very dark channels.
float relative_luminance(float r, float g, float b)
{
    auto channel = [](float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * channel(r) + 0.7152f * channel(g) + 0.0722f * channel(b);
}

// The least alpha at which a channel lighter than the background can be reached with a colour of
// at most 1. Over 0.067, a channel of 0.5335 needs 0.4665 / 0.933 = 0.5. A darker channel clamps
// to 0, and a white background returns early because the divisor would vanish.
float lift_alpha(float c, float bg)
{
    if (std::fabs(1.0f - bg) < epsilon)
        return 0.0f;
    return std::clamp((c - bg) / (1.0f - bg), 0.0f, 1.0f);
}

// The least alpha at which a channel darker than the background is reached
// with a non-negative colour.
float cover_alpha(float c, float bg)
{
    if (bg < epsilon)
        return 0.0f;
    return std::clamp((bg - c) / bg, 0.0f, 1.0f);
}

} // namespace leonardo_cpp

float background_gray(xscale::ThemeMode mode) { return xscale::is_dark(mode) ? 0.067f : 1.0f; }

// The size is the usual ratio of at least 1, and the sign is positive for colours lighter than a
// dark base or darker than a light one. Black on white gives 1.05 / 0.05 = 21, while black on the
// dark gray gives about -1.1.
float wcag_contrast(rizu::Rgba color, rizu::Rgba background, float base)
{
    float lc = leonardo_cpp::relative_luminance(color.r, color.g, color.b);
    float lb = leonardo_cpp::relative_luminance(background.r, background.g, background.b);
    float cr1 = (lc + 0.05f) / (lb + 0.05f);
    float cr2 = (lb + 0.05f) / (lc + 0.05f);
    if (base < 0.5f)
        return cr1 >= 1.0f ? cr1 : -cr2;
    if (cr1 < 1.0f)
        return cr2;
    // Equal colours on a light base count as +1, not -1, so the contrast starts on the positive
    // side at the white end of the ramp.
    if (std::fabs(cr1 - 1.0f) < leonardo_cpp::epsilon)
        return cr1;
    return -cr1;
}

rizu::ColorScale compute_color_scale_from_leonardo(rizu::Hsla key, xscale::ThemeMode mode)
{
    using namespace leonardo_cpp;
    float g = background_gray(mode);
    rizu::Rgba background{g, g, g, 1};
    LeonardoScale ramp = ramp_for(rizu::hsla_to_rgba(key));
    XLOG_DEBUG(leonardo_log_target, "input_color={}", rizu::record_form(key));
    XLOG_DEBUG(leonardo_log_target, "theme_mode={}", mode);
    XLOG_DEBUG(leonardo_log_target, "bg_rgba={}", background);
    XLOG_DEBUG(leonardo_log_target, "base_v={}", g);

    auto contrast_at = [&](float x) { return wcag_contrast(ramp.color_at(x), background, g); };
    rizu::ColorScale out;
    for (std::size_t k = 0; k < contrast_targets.size(); ++k) {
        float target = contrast_targets[k];
        float first = contrast_at(0);
        float last = contrast_at(swatches);
        // On white the contrast grows toward black, from 1 to 21, so raising it means moving up.
        // On the dark gray it falls from about 18.9 to about -1.1, so the direction flips.
        float direction = first < last ? 1.0f : -1.0f;
        float sign = target > 0 ? 1.0f : target < 0 ? -1.0f : 0.0f;
        // Aims slightly past the target, away from zero. A target of 3 becomes 3.005, and the
        // tolerance of 0.01 then accepts 2.995 to 3.015.
        float goal = std::isnan(target) ? target : target + 0.005f * sign;

        float position = 1500;
        float step = 1500;
        float c = contrast_at(position);
        // A NaN difference compares false and ends the search.
        for (int halvings = 0; std::fabs(c - goal) > 0.01f && halvings < 100; ++halvings) {
            // On white, a midpoint contrast below the goal moves the position from 1500 to 2250,
            // and the next move is 375. A goal beyond the ramp's reach drifts to one end until the
            // limit of 100 halvings stops it.
            step /= 2;
            position = c < goal ? position + step * direction : position - step * direction;
            position = std::clamp(position, 0.0f, swatches);
            c = contrast_at(position);
        }
        rizu::Rgba rgba = ramp.color_at(position);
        out.steps[k] = rizu::rgba_to_hsla(rgba);
        out.steps[k].a = 1;
        XLOG_DEBUG(leonardo_log_target, "target_ratio={}", target);
        XLOG_DEBUG(leonardo_log_target, "achieved_contrast={}", c);
        XLOG_DEBUG(leonardo_log_target, "scale_position={}", position);
        XLOG_DEBUG(leonardo_log_target, "ratio={}", target);
        XLOG_DEBUG(leonardo_log_target, "hsla={}", rizu::record_form(out.steps[k]));
    }
    return out;
}

rizu::ColorScale compute_alpha_scale_from_leonardo(rizu::Hsla key, xscale::ThemeMode mode)
{
    using namespace leonardo_cpp;
    rizu::ColorScale solid = compute_color_scale_from_leonardo(key, mode);
    float g = background_gray(mode);
    bool dark = g < 0.5f;
    XLOG_DEBUG(leonardo_log_target, "input_color={}", rizu::record_form(key));
    XLOG_DEBUG(leonardo_log_target, "theme_mode={}", mode);
    XLOG_DEBUG(leonardo_log_target, "background={}", rizu::Rgba{g, g, g, 1});

    rizu::ColorScale out;
    for (std::size_t k = 0; k < 12; ++k) {
        // The largest alpha needed by a single channel must serve all three. On white, (0.8, 0.9,
        // 1) needs 0.2, and undoing the blend gives the channels 0, 0.5 and 1.
        rizu::Rgba c = rizu::hsla_to_rgba(solid.steps[k]);
        // Over a dark gray a channel below the gray needs opacity too: a
        // translucent colour can only darken the background by covering it.
        float a = dark ? std::max({lift_alpha(c.r, g), lift_alpha(c.g, g), lift_alpha(c.b, g), cover_alpha(c.r, g),
                                   cover_alpha(c.g, g), cover_alpha(c.b, g)})
                       : std::max({1.0f - c.r, 1.0f - c.g, 1.0f - c.b});
        a = std::clamp(a, 0.0f, 1.0f);
        rizu::Rgba lifted{0, 0, 0, 0};
        // A step equal to the background needs no opacity. It stays fully transparent black, since
        // the formula below divides by alpha.
        if (a >= epsilon) {
            auto channel = [&](float v) { return std::clamp((v - g * (1.0f - a)) / a, 0.0f, 1.0f); };
            lifted = {channel(c.r), channel(c.g), channel(c.b), a};
        }
        out.steps[k] = rizu::rgba_to_hsla(lifted);
        XLOG_DEBUG(leonardo_log_target, "alpha={}", a);
        XLOG_DEBUG(leonardo_log_target, "step_ix={}", k + 1);
        XLOG_DEBUG(leonardo_log_target, "rgba={}", c);
        XLOG_DEBUG(leonardo_log_target, "rgba_alpha={}", lifted);
        XLOG_DEBUG(leonardo_log_target, "hsla={}", rizu::record_form(out.steps[k]));
    }
    return out;
}

} // namespace theme
