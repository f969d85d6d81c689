/*
 * Pins how a gamma value picks its row of ratios and how the ratios are scaled.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "rizu-linux/font_rendering_params.hpp"

namespace rizu_linux {
namespace {

TEST(FontRenderingParams, PicksTheGammaRowAndScalesIt)
{
    const auto linear = font_rendering_params_for(1.0f, 1, 0.5f);
    EXPECT_EQ(linear.gamma_ratios, (std::array<float, 4>{0, 0, 0, 0}));
    const auto g22 = font_rendering_params_for(2.2f, 1, 0.5f);
    EXPECT_NEAR(g22.gamma_ratios[0], 0.2031f / 4 * 4.031434f, 1e-6);
    EXPECT_NEAR(g22.gamma_ratios[1], -1.3864f / 4 * 4.0156865f, 1e-6);
    struct Case {
        float gamma;
        float same_as;
    };
    // Values past either end take the end row, so 3.0 acts as 2.2 and -1 as 1.0, and NaN acts as
    // 1.0 too. Between rows the nearest tenth wins: 1.84 gives 1.8, 1.85 gives 1.9.
    for (Case c : {Case{3.0f, 2.2f}, Case{0.5f, 1.0f}, Case{-1.0f, 1.0f}, Case{NAN, 1.0f}, Case{1.84f, 1.8f},
                   Case{1.85f, 1.9f}}) {
        EXPECT_EQ(font_rendering_params_for(c.gamma, 1, 0.5f), font_rendering_params_for(c.same_as, 1, 0.5f))
            << c.gamma;
    }
    EXPECT_EQ(font_rendering_params(), font_rendering_params_for(1.8f, 1.0f, 0.5f));
}

} // namespace
} // namespace rizu_linux
