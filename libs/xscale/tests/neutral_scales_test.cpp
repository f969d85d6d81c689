#include <gtest/gtest.h>

#include "palette/radix_palette.hpp"
#include "xscale/scales.hpp"

namespace {

TEST(NeutralScales, AreThePaletteGrayOfEachMode)
{
    const auto* gray = palette::radix_palette().find("Gray");
    ASSERT_NE(gray, nullptr);
    const auto& light = xscale::neutral_scales(xscale::ThemeMode::Light);
    const auto& dark = xscale::neutral_scales(xscale::ThemeMode::Dark);
    EXPECT_EQ(light.solid.steps, gray->light.steps);
    EXPECT_EQ(light.alpha.steps, gray->light_alpha.steps);
    EXPECT_EQ(dark.solid.steps, gray->dark.steps);
    EXPECT_EQ(dark.alpha.steps, gray->dark_alpha.steps);
}

TEST(ThemeMode, LowBitMeansDark)
{
    EXPECT_FALSE(xscale::is_dark(xscale::ThemeMode::Light));
    EXPECT_TRUE(xscale::is_dark(static_cast<xscale::ThemeMode>(3)));
    EXPECT_EQ(fmt::format("{}", xscale::ThemeMode::Dark), "Dark");
}

} // namespace
