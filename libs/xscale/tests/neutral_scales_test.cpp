/*
 * Pins the first step of two neutral scales and the low-bit rule for dark modes.
 */
#include <gtest/gtest.h>

#include "xscale/scales.hpp"

namespace {

TEST(NeutralScales, StepOneOfEachMode)
{
    const auto& light = xscale::neutral_scales(xscale::ThemeMode::Light);
    const auto& dark = xscale::neutral_scales(xscale::ThemeMode::Dark);
    // Steps count from one, so this is the list's first entry.
    EXPECT_EQ(light.solid.step(1), rizu::rgba_to_hsla({0xfc / 255.0f, 0xfc / 255.0f, 0xfc / 255.0f, 1}));
    EXPECT_EQ(dark.alpha.step(1), rizu::rgba_to_hsla({0, 0, 0, 0}));
}

TEST(ThemeMode, LowBitMeansDark)
{
    EXPECT_FALSE(xscale::is_dark(xscale::ThemeMode::Light));
    // 3 & 1 is 1.
    EXPECT_TRUE(xscale::is_dark(static_cast<xscale::ThemeMode>(3)));
    EXPECT_EQ(fmt::format("{}", xscale::ThemeMode::Dark), "Dark");
}

} // namespace
