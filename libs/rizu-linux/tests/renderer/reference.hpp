/*
 * Works out on the CPU the colour and alpha that a pixel should have, so that tests can hold
 * rendered pixels against them. Signed distances, negative inside a shape, come from
 * rounded_rect_distance and become alpha through coverage or smooth01. Colours start in rgba and
 * may pass through mix_stops, which goes by way of the Oklab pair. The shadow code joins the
 * distances with a numeric blur. The functions keep no state, so call order does not matter.
 */
#pragma once

// The renderer's shading maths in plain C++, evaluated at pixel centres, for
// comparing read-back pixels within 2/255.

#include <algorithm>
#include <array>
#include <cmath>

#include "rizu/scene.hpp"

namespace rizu_linux::reference {

// Straight, not premultiplied; expect_matches multiplies by alpha before it compares.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

// Keeps the sign of x: -0.25 stays -0.25, where fract gives 0.75.
inline float frac_trunc(float x) { return x - std::trunc(x); }
inline float fract(float x) { return x - std::floor(x); }
// An edge through the pixel centre gives 0.5; half a pixel either way reaches 1 or 0.
inline float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }
inline float smooth01(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

inline Color rgba(rizu::Hsla c)
{
    float h = c.h, s = c.s, l = c.l;
    float chroma = (1 - std::abs(2 * l - 1)) * s;
    // For hue 2/3, saturation 1, lightness 0.5: chroma is 1, x and m are 0, and the result is pure
    // blue. Hue 1 falls to the last branch and gives the same red as hue 0.
    float x = chroma * (1 - std::abs(2 * fract(3 * h) - 1));
    float m = l - chroma / 2;
    float r, g, b;
    if (h < 1.0f / 6) r = chroma, g = x, b = 0;
    else if (h < 2.0f / 6) r = x, g = chroma, b = 0;
    else if (h < 3.0f / 6) r = 0, g = chroma, b = x;
    else if (h < 4.0f / 6) r = 0, g = x, b = chroma;
    else if (h < 5.0f / 6) r = x, g = 0, b = chroma;
    else r = chroma, g = 0, b = x;
    return {r + m, g + m, b + m, c.a};
}

inline float rounded_rect_distance(float px, float py, const rizu::ScaledBounds& b, const rizu::ScaledCorners& radii,
                                   float superellipse = 0)
{
    float hw = b.size.width.value / 2, hh = b.size.height.value / 2;
    float x = px - (b.origin.x.value + hw), y = py - (b.origin.y.value + hh);
    float r = x < 0 ? (y < 0 ? radii.top_left.value : radii.bottom_left.value)
                    : (y < 0 ? radii.top_right.value : radii.bottom_right.value);
    // Measured from the centre of the corner's arc. In a 20 x 10 box with radius 4, the middle of
    // the right edge has q = (4, -1), so the distance is 4 + 0 - 4 = 0.
    float qx = std::abs(x) - hw + r, qy = std::abs(y) - hh + r;
    if (superellipse <= 0)
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    if (r != 0) {
        // The exponent grows with the parameter: 0.5 gives 4, 1 gives 8. It would be 2, a circle,
        // at 0, which the branch above handles.
        float n = std::exp2(2 * superellipse + 1);
        return std::pow(std::pow(std::max(qx, 0.0f), n) + std::pow(std::max(qy, 0.0f), n), 1 / n) +
               std::min(std::max(qx, qy), 0.0f) - r;
    }
    // Square corners take the larger axis distance, not the Euclidean one: 3 and 4 outside gives
    // 4, not 5.
    return std::max(std::abs(x) - hw, std::abs(y) - hh);
}

inline std::array<float, 3> to_oklab(std::array<float, 3> c)
{
    float l = std::cbrt(0.4122214708f * c[0] + 0.5363325363f * c[1] + 0.0514459929f * c[2]);
    float m = std::cbrt(0.2119034982f * c[0] + 0.6806995451f * c[1] + 0.1073969566f * c[2]);
    float s = std::cbrt(0.0883024619f * c[0] + 0.2817188376f * c[1] + 0.6299787005f * c[2]);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

inline std::array<float, 3> from_oklab(std::array<float, 3> c)
{
    float l = c[0] + 0.3963377774f * c[1] + 0.2158037573f * c[2];
    float m = c[0] - 0.1055613458f * c[1] - 0.0638541728f * c[2];
    float s = c[0] - 0.0894841775f * c[1] - 1.2914855480f * c[2];
    // Cubing undoes the cube roots taken in to_oklab.
    l = l * l * l, m = m * m * m, s = s * s * s;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

// Two-stop mix at u in the gradient's colour space.
inline Color mix_stops(Color a, Color b, float u, bool oklab)
{
    if (!oklab)
        return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
    // The max keeps pow from returning NaN for a negative channel. The 2.2 power below undoes this
    // one, so u = 0 gives back the first stop; alpha is mixed linearly outside both.
    auto g = [](float v) { return std::pow(std::max(v, 0.0f), 1 / 2.2f); };
    auto la = to_oklab({g(a.r), g(a.g), g(a.b)});
    auto lb = to_oklab({g(b.r), g(b.g), g(b.b)});
    auto rgb = from_oklab({la[0] + (lb[0] - la[0]) * u, la[1] + (lb[1] - la[1]) * u, la[2] + (lb[2] - la[2]) * u});
    auto e = [](float v) { return std::pow(std::max(v, 0.0f), 2.2f); };
    return {e(rgb[0]), e(rgb[1]), e(rgb[2]), a.a + (b.a - a.a) * u};
}

inline float mono_alpha(float a, Color color, const std::array<float, 4>& gamma, float contrast)
{
    float y = 0.30f * color.r + 0.59f * color.g + 0.11f * color.b;
    // Full contrast up to luminance 0.5, none from 0.75.
    float k = std::clamp((0.75f - y) * 4, 0.0f, 1.0f) * contrast;
    // Raises partial alpha but keeps 0 and 1 fixed: with k = 1, 0.5 becomes 0.667.
    float a1 = a * (k + 1) / (a * k + 1);
    float g = (gamma[0] * y + gamma[1]) * a1 + (gamma[2] * y + gamma[3]);
    return a1 + a1 * (1 - a1) * g;
}

inline float erf_approx(float x)
{
    float a = std::abs(x);
    float d = 1 + 0.278393f * a + 0.230389f * a * a + 0.000972f * a * a * a + 0.078108f * a * a * a * a;
    return std::copysign(1 - 1 / (d * d * d * d), x);
}
inline float phi(float v) { return (1 + erf_approx(v / std::sqrt(2.0f))) / 2; }

// Alpha of a shadow record at a pixel centre.
inline float shadow_alpha(const rizu::Shadow& s, float px, float py)
{
    float se = s.corner_superellipse;
    float de = rounded_rect_distance(px, py, s.element_bounds, s.element_corner_radii, se);
    float ds = rounded_rect_distance(px, py, s.bounds, s.corner_radii, se);
    float sigma = s.blur_radius;
    bool inset = s.inset != 0;
    // Handled apart because the blur divides by sigma. The edge is a two-pixel ramp, and the
    // element's distance keeps an outer shadow outside the element and an inset one within it.
    if (sigma == 0)
        return inset ? std::min(smooth01((1 - de) / 2), smooth01((ds + 1) / 2))
                     : std::min(smooth01((1 - ds) / 2), smooth01((de + 1) / 2));
    float hw = s.bounds.size.width.value / 2, hh = s.bounds.size.height.value / 2;
    float x = px - (s.bounds.origin.x.value + hw), y = py - (s.bounds.origin.y.value + hh);
    const auto& radii = s.corner_radii;
    float r = x < 0 ? (y < 0 ? radii.top_left.value : radii.bottom_left.value)
                    : (y < 0 ? radii.top_right.value : radii.bottom_right.value);
    // Row offsets from the pixel, cut to three sigma and to the shape's height. For a pixel
    // farther away than that, both ends meet, the step is 0 and so is the sum.
    float low = std::min(std::max(y - hh, -3 * sigma), y + hh);
    float high = std::min(std::max(y - hh, 3 * sigma), y + hh);
    float step = (high - low) / 4;
    float sum = 0;
    // Midpoint sum over four rows: a Gaussian weight in y times the blurred row in x. The outer
    // case uses 0.6 sigma in y (2 * 0.36 = 0.72) and 0.5 sigma in x.
    for (int i = 0; i < 4; ++i) {
        float sy = low + (i + 0.5f) * step;
        float dy = std::min(hh - r - std::abs(y - sy), 0.0f);
        // Half width of the row: hw in the straight part, down to hw - r at the top and bottom
        // edges.
        float ex = (hw - r) + std::sqrt(std::max(r * r - dy * dy, 0.0f));
        if (inset)
            sum += (phi((x + ex) / sigma) - phi((x - ex) / sigma)) * 1.2f * std::exp(-sy * sy / (2 * sigma * sigma)) /
                   (2.50662827f * sigma) * step;
        else
            sum += (phi((x + ex) / (0.5f * sigma)) - phi((x - ex) / (0.5f * sigma))) *
                   std::exp(-sy * sy / (0.72f * sigma * sigma)) / (1.50397706f * sigma) * step;
    }
    return inset ? std::min(smooth01((1 - de) / 2), 1 - sum) : std::min(sum, smooth01((de + 1) / 2));
}

} // namespace rizu_linux::reference
