/*
 * Checks the iterator over an enum's variants, taken from the front, from the back and in a
 * range-for loop, and the names that fmt prints for the two theme enums.
 */
#include <gtest/gtest.h>

#include <vector>

#include "xstd/theme_mode.hpp"

namespace {

using xstd::AppThemeMode;

TEST(EnumIter, YieldsVariantsInOrderThenKeepsReportingTheEnd)
{
    auto iter = xstd::enum_iter<AppThemeMode>();
    EXPECT_EQ(iter.remaining(), 3u);
    EXPECT_EQ(iter.next(), AppThemeMode::Light);
    EXPECT_EQ(iter.next(), AppThemeMode::Dark);
    EXPECT_EQ(iter.next(), AppThemeMode::System);
    EXPECT_EQ(iter.next(), std::nullopt);
    // The front index rests at the variant count once the end is reached, and further calls still
    // give nothing.
    EXPECT_EQ(iter.front_index(), 3u);
    EXPECT_EQ(iter.next(), std::nullopt);
    EXPECT_EQ(iter.next_back(), std::nullopt);
}

TEST(EnumIter, FrontAndBackMeet)
{
    auto iter = xstd::enum_iter<AppThemeMode>();
    EXPECT_EQ(iter.next_back(), AppThemeMode::System);
    EXPECT_EQ(iter.next(), AppThemeMode::Light);
    EXPECT_EQ(iter.next_back(), AppThemeMode::Dark);
    // One variant from the front and two from the back use up all three, so neither end may hand
    // one out again.
    EXPECT_EQ(iter.next(), std::nullopt);
    EXPECT_EQ(iter.next_back(), std::nullopt);

    std::vector<std::string> names;
    for (AppThemeMode mode : xstd::enum_iter<AppThemeMode>())
        names.push_back(fmt::format("{}", mode));
    EXPECT_EQ(names, (std::vector<std::string>{"Light", "Dark", "System"}));
}

TEST(ThemeModes, DisplayNames)
{
    EXPECT_EQ(fmt::format("{} {}", xstd::LightDarkMode::Light, xstd::LightDarkMode::Dark), "Light Dark");
    EXPECT_EQ(xstd::EnumIter<xstd::LightDarkMode>::count, 2u);
}

} // namespace
