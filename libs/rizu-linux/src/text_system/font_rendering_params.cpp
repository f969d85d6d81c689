/*
 * Turns a display gamma and two contrast settings into one set of text rendering parameters. The
 * gamma, rounded to tenths, picks a table row whose entries are scaled into correction ratios,
 * while the contrasts pass through unchanged. A shared set with fixed values is built on first use
 * and handed out by reference.
 */
#include "rizu-linux/font_rendering_params.hpp"

#include <algorithm>
#include <cmath>

namespace rizu_linux {

namespace {

// Gamma correction ratios for display gammas 1.0 to 2.2, each a quarter of
// the published value.
constexpr float kGammaTable[13][4] = {
    {0.0000f / 4, 0.0000f / 4, 0.0000f / 4, 0.0000f / 4},
    {0.0166f / 4, -0.0807f / 4, 0.2227f / 4, -0.0751f / 4},
    {0.0350f / 4, -0.1760f / 4, 0.4325f / 4, -0.1370f / 4},
    {0.0543f / 4, -0.2821f / 4, 0.6302f / 4, -0.1876f / 4},
    {0.0739f / 4, -0.3963f / 4, 0.8167f / 4, -0.2287f / 4},
    {0.0933f / 4, -0.5161f / 4, 0.9926f / 4, -0.2616f / 4},
    {0.1121f / 4, -0.6395f / 4, 1.1588f / 4, -0.2877f / 4},
    {0.1300f / 4, -0.7649f / 4, 1.3159f / 4, -0.3080f / 4},
    {0.1469f / 4, -0.8911f / 4, 1.4644f / 4, -0.3234f / 4},
    {0.1627f / 4, -1.0170f / 4, 1.6051f / 4, -0.3347f / 4},
    {0.1773f / 4, -1.1420f / 4, 1.7385f / 4, -0.3426f / 4},
    {0.1908f / 4, -1.2652f / 4, 1.8650f / 4, -0.3476f / 4},
    {0.2031f / 4, -1.3864f / 4, 1.9851f / 4, -0.3501f / 4},
};

// 65536 / (255 × 255) × 4 and 256 / 255 × 4.
constexpr float kNormalise16 = 65536.0f / (255.0f * 255.0f) * 4.0f;
constexpr float kNormalise8 = 256.0f / 255.0f * 4.0f;

} // namespace

FontRenderingParams font_rendering_params_for(float gamma, float grayscale_contrast, float subpixel_contrast)
{
    const float tenths = std::round(gamma * 10.0f);
    // NaN and negative values are caught before the cast, whose result would be undefined for
    // them, and the cap of 1000 does the same for huge or infinite ones. Gamma 1.8 gives 18 and so
    // row 8; 3.0 gives 30, which the clamp lowers to 22, the last row.
    unsigned g = std::isnan(tenths) || tenths < 0 ? 0u : static_cast<unsigned>(std::min(tenths, 1000.0f));
    g = std::clamp(g, 10u, 22u);
    const float* row = kGammaTable[g - 10];
    return {{row[0] * kNormalise16, row[1] * kNormalise8, row[2] * kNormalise16, row[3] * kNormalise8},
            grayscale_contrast,
            subpixel_contrast};
}

const FontRenderingParams& font_rendering_params()
{
    static const FontRenderingParams params = font_rendering_params_for(1.8f, 1.0f, 0.5f);
    return params;
}

} // namespace rizu_linux
