#pragma once

// The process-wide parameters the text shaders use to correct glyph coverage
// for the display gamma and to enhance contrast. Computed once.

#include <array>

namespace rizu_linux {

struct FontRenderingParams {
    std::array<float, 4> gamma_ratios{};
    float grayscale_enhanced_contrast = 0;
    float subpixel_enhanced_contrast = 0;

    bool operator==(const FontRenderingParams&) const = default;
};

// For a display gamma (1.0 to 2.2 in steps of 0.1; others are clamped) and
// the two contrasts.
FontRenderingParams font_rendering_params_for(float gamma, float grayscale_contrast, float subpixel_contrast);

// The process's parameters: gamma 1.8, grayscale contrast 1.0, subpixel
// contrast 0.5, the usual values of desktop text rendering.
const FontRenderingParams& font_rendering_params();

} // namespace rizu_linux
