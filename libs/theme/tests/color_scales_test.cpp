#include <gtest/gtest.h>

#include <cmath>

#include "theme/brisel_ui_polychromy.hpp"
#include "theme/compute_color_scale_from_leonardo.hpp"

namespace {

using theme::compute_alpha_scale_from_leonardo;
using theme::compute_color_scale_from_leonardo;
using xscale::ThemeMode;

rizu::Rgba rgba(std::string_view hex) { return *rizu::Rgba::parse_hex(hex); }

float contrast_to(rizu::Hsla c, float gray)
{
    return theme::wcag_contrast(rizu::hsla_to_rgba(c), {gray, gray, gray, 1}, gray);
}

TEST(WcagContrast, SignMarksTheWrongSideOfTheBackground)
{
    const rizu::Rgba white{1, 1, 1, 1};
    EXPECT_EQ(theme::wcag_contrast(white, white, 1.0f), 1.0f);
    EXPECT_NEAR(theme::wcag_contrast({0, 0, 0, 1}, white, 1.0f), 21.0f, 1e-4f);
    const rizu::Rgba dark_bg{0.067f, 0.067f, 0.067f, 1};
    EXPECT_GT(theme::wcag_contrast(white, dark_bg, 0.067f), 1.0f);
    EXPECT_LT(theme::wcag_contrast({0, 0, 0, 1}, dark_bg, 0.067f), -1.0f);
}

TEST(ContrastScale, ConvergedStepsMeetTheirTargetsOnTheContrastingSide)
{
    auto light = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba("#0060de")), ThemeMode::Light);
    EXPECT_NEAR(contrast_to(light.step(1), 1.0f), 1.045f, 0.01f);
    EXPECT_NEAR(contrast_to(light.step(12), 1.0f), 16.005f, 0.01f);
    for (std::size_t k = 1; k < 12; ++k)
        EXPECT_LE(contrast_to(light.step(k), 1.0f), contrast_to(light.step(k + 1), 1.0f)) << k;
    auto dark = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba("#077cfd")), ThemeMode::Dark);
    for (std::size_t k = 1; k <= 12; ++k) {
        EXPECT_NEAR(contrast_to(dark.step(k), 0.067f), theme::contrast_targets[k - 1] + 0.005f, 0.011f) << k;
        EXPECT_EQ(dark.step(k).a, 1.0f);
    }
}

TEST(ContrastScale, ExtremeKeysStillGiveTwelveSteps)
{
    // White and black keys sit on a ramp end, where two stops share a position.
    for (const char* key : {"#ffffff", "#000000", "#808080"})
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            auto scale = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba(key)), mode);
            for (const auto& step : scale.steps)
                EXPECT_FALSE(std::isnan(step.l)) << key;
        }
    // A NaN key must not hang the search.
    auto nan = compute_color_scale_from_leonardo({NAN, NAN, NAN, 1}, ThemeMode::Light);
    EXPECT_EQ(nan.steps.size(), 12u);
}

// Checked on every embedded theme: the invariants of the solid scales, the
// alpha scales composited over the background, and the fixed neutral grays.
TEST(ContrastScale, InvariantsHoldOnEveryEmbeddedTheme)
{
    for (const auto& p : theme::all_polychromies()) {
        float g = theme::background_gray(p.theme_mode());
        for (auto variant : {theme::ColorVariant::Primary, theme::ColorVariant::Secondary, theme::ColorVariant::Muted,
                             theme::ColorVariant::Link, theme::ColorVariant::Success, theme::ColorVariant::Warning,
                             theme::ColorVariant::Danger}) {
            const auto& pair = p.scale(variant);
            for (std::size_t k = 1; k <= 12; ++k) {
                rizu::Rgba solid = rizu::hsla_to_rgba(pair.solid.step(k));
                float lum = 0.2126f * solid.r + 0.7152f * solid.g + 0.0722f * solid.b;
                if (p.is_dark())
                    EXPECT_GT(contrast_to(pair.solid.step(k), g), 1.0f) << p.name().view() << " step " << k;
                else
                    EXPECT_LT(lum, 1.0f) << p.name().view() << " step " << k;
                rizu::Rgba a = rizu::hsla_to_rgba(pair.alpha.step(k));
                auto over = [&](float c) { return c * a.a + g * (1 - a.a); };
                EXPECT_NEAR(over(a.r), solid.r, 1.0f / 255) << p.name().view() << " step " << k;
                EXPECT_NEAR(over(a.g), solid.g, 1.0f / 255) << p.name().view() << " step " << k;
                EXPECT_NEAR(over(a.b), solid.b, 1.0f / 255) << p.name().view() << " step " << k;
            }
        }
        const auto& neutral = p.neutral_scales;
        auto hex = [](std::string_view text) { return rizu::rgba_to_hsla(rgba(text)); };
        EXPECT_EQ(neutral.solid.step(1), hex(p.is_dark() ? "#111111ff" : "#fcfcfcff"));
        EXPECT_EQ(neutral.alpha.step(1), hex(p.is_dark() ? "#00000000" : "#00000003"));
    }
}

TEST(ContrastScale, ExpandingTwiceGivesBitIdenticalScales)
{
    const auto& p = theme::all_polychromies()[7];
    auto again = theme::expand_polychromy(p.base);
    EXPECT_EQ(again.primary_scales, p.primary_scales);
    EXPECT_EQ(again.secondary_scales, p.secondary_scales);
    EXPECT_EQ(again.danger_scales, p.danger_scales);
    EXPECT_EQ(again.warning_scales, p.warning_scales);
    EXPECT_EQ(again.success_scales, p.success_scales);
    EXPECT_EQ(again.muted_scales, p.muted_scales);
    EXPECT_EQ(again.link_scales, p.link_scales);
    EXPECT_EQ(again.neutral_scales, p.neutral_scales);
}

TEST(AlphaScale, GrayStepsBecomeBlackOrWhiteWithTheRightAlpha)
{
    // A gray key gives gray solid steps, whose alpha steps are pure black over
    // white and pure white over the dark gray.
    auto light_solid = compute_color_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Light);
    auto light = compute_alpha_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Light);
    auto dark_solid = compute_color_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Dark);
    auto dark = compute_alpha_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Dark);
    for (std::size_t k = 1; k <= 12; ++k) {
        EXPECT_NEAR(light.step(k).l, 0.0f, 1e-5f);
        EXPECT_NEAR(light.step(k).a, 1 - light_solid.step(k).l, 1e-5f);
        EXPECT_NEAR(dark.step(k).l, 1.0f, 1e-5f);
        EXPECT_NEAR(dark.step(k).a, (dark_solid.step(k).l - 0.067f) / 0.933f, 1e-5f);
    }
}

} // namespace
