/*
 * Tests the contrast function and the solid and alpha scales built on it. Some cases recompute the
 * contrast of finished steps, some compare steps with stored reference colours, and others feed in
 * extreme keys. The embedded themes are then checked against general rules that tie solid, alpha
 * and background together. Colours are converted back from HSLA before they are measured, so the
 * conversion is covered as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "theme/brisel_ui_polychromy.hpp"
#include "theme/compute_color_scale_from_leonardo.hpp"

namespace {

using theme::compute_alpha_scale_from_leonardo;
using theme::compute_color_scale_from_leonardo;
using xscale::ThemeMode;

// Dereferences the parse result unchecked, so it is meant for valid hex literals.
rizu::Rgba rgba(std::string_view hex) { return *rizu::Rgba::parse_hex(hex); }

// Passes the gray as the base too, so the sign tells which side of that background the colour lies
// on.
float contrast_to(rizu::Hsla c, float gray)
{
    return theme::wcag_contrast(rizu::hsla_to_rgba(c), {gray, gray, gray, 1}, gray);
}

TEST(WcagContrast, SignMarksTheWrongSideOfTheBackground)
{
    const rizu::Rgba white{1, 1, 1, 1};
    // Exact equality holds here because a number divided by itself is exactly 1, and the function
    // gives equal colours a positive sign.
    EXPECT_EQ(theme::wcag_contrast(white, white, 1.0f), 1.0f);
    EXPECT_NEAR(theme::wcag_contrast({0, 0, 0, 1}, white, 1.0f), 21.0f, 1e-4f);
    const rizu::Rgba dark_bg{0.067f, 0.067f, 0.067f, 1};
    EXPECT_GT(theme::wcag_contrast(white, dark_bg, 0.067f), 1.0f);
    // Black is darker than the dark gray, the side with too little room, so its ratio of about
    // 1.11 comes back negative.
    EXPECT_LT(theme::wcag_contrast({0, 0, 0, 1}, dark_bg, 0.067f), -1.0f);
}

TEST(ContrastScale, ConvergedStepsMeetTheirTargetsOnTheContrastingSide)
{
    auto light = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba("#0060de")), ThemeMode::Light);
    // The search aims 0.005 past its target and stops within 0.01, so the expected values carry
    // that offset and the tolerance matches the stopping rule.
    EXPECT_NEAR(contrast_to(light.step(1), 1.0f), 1.045f, 0.01f);
    EXPECT_NEAR(contrast_to(light.step(12), 1.0f), 16.005f, 0.01f);
    // Neighbouring steps may tie but not fall back, which keeps the scale ordered from faint to
    // strong.
    for (std::size_t k = 1; k < 12; ++k)
        EXPECT_LE(contrast_to(light.step(k), 1.0f), contrast_to(light.step(k + 1), 1.0f)) << k;
    auto dark = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba("#077cfd")), ThemeMode::Dark);
    for (std::size_t k = 1; k <= 12; ++k) {
        // Slightly wider than the search tolerance of 0.01, leaving room for rounding in the trip
        // through HSLA.
        EXPECT_NEAR(contrast_to(dark.step(k), 0.067f), theme::contrast_targets[k - 1] + 0.005f, 0.011f) << k;
        EXPECT_EQ(dark.step(k).a, 1.0f);
    }
}

// Reference steps from an independent double-precision run of the same ramp
// search; they catch a wrong luminance weight or channel order, which the
// self-consistent contrast checks above cannot.
TEST(ContrastScale, StepsOfPaletteColoursMatchReferenceValues)
{
    // Pure channels isolate the luminance weights. Red gives 1.05 / (0.2126 + 0.05) = 3.998, and
    // swapping two weights would move at least two of these three results.
    EXPECT_NEAR(theme::wcag_contrast({1, 0, 0, 1}, {1, 1, 1, 1}, 1.0f), 3.998f, 1e-3f);
    EXPECT_NEAR(theme::wcag_contrast({0, 1, 0, 1}, {1, 1, 1, 1}, 1.0f), 1.372f, 1e-3f);
    EXPECT_NEAR(theme::wcag_contrast({0, 0, 1, 1}, {1, 1, 1, 1}, 1.0f), 8.592f, 1e-3f);
    // Steps are red, green and blue from 0 to 1, with index 0 holding step 1. The failure text
    // adds 1 for that reason.
    struct Case {
        const char* key;
        ThemeMode mode;
        std::array<std::array<float, 3>, 12> steps;
    };
    // Two keys per mode, of different hues, so a mistake in a single channel or in one mode's
    // direction shows up.
    const Case cases[] = {
        {"#0060de", ThemeMode::Light,
         {{{0.9672f, 0.9795f, 0.9958f},
          {0.9508f, 0.9693f, 0.9936f},
          {0.9098f, 0.9438f, 0.9883f},
          {0.8360f, 0.8977f, 0.9788f},
          {0.7130f, 0.8210f, 0.9629f},
          {0.5367f, 0.7111f, 0.9400f},
          {0.3255f, 0.5794f, 0.9127f},
          {0.1758f, 0.4861f, 0.8933f},
          {0.0672f, 0.4183f, 0.8793f},
          {0.0000f, 0.3426f, 0.7923f},
          {0.0000f, 0.2812f, 0.6502f},
          {0.0000f, 0.1271f, 0.2939f}}}},
        {"#e5484d", ThemeMode::Dark,
         {{{0.1570f, 0.0494f, 0.0528f},
          {0.1794f, 0.0564f, 0.0603f},
          {0.2243f, 0.0705f, 0.0754f},
          {0.2916f, 0.0917f, 0.0980f},
          {0.3813f, 0.1199f, 0.1282f},
          {0.5159f, 0.1622f, 0.1735f},
          {0.6897f, 0.2169f, 0.2319f},
          {0.8187f, 0.2574f, 0.2753f},
          {0.9013f, 0.3056f, 0.3246f},
          {0.9218f, 0.4497f, 0.4648f},
          {0.9410f, 0.5845f, 0.5958f},
          {0.9870f, 0.9088f, 0.9112f}}}},
        {"#30a46c", ThemeMode::Light,
         {{{0.9647f, 0.9845f, 0.9749f},
          {0.9471f, 0.9767f, 0.9624f},
          {0.8941f, 0.9535f, 0.9248f},
          {0.8059f, 0.9147f, 0.8622f},
          {0.6647f, 0.8526f, 0.7619f},
          {0.4574f, 0.7615f, 0.6147f},
          {0.1971f, 0.6470f, 0.4298f},
          {0.1630f, 0.5569f, 0.3667f},
          {0.1446f, 0.4941f, 0.3254f},
          {0.1222f, 0.4177f, 0.2750f},
          {0.1000f, 0.3417f, 0.2250f},
          {0.0442f, 0.1510f, 0.0994f}}}},
        {"#ffc53d", ThemeMode::Dark,
         {{{0.1098f, 0.0848f, 0.0263f},
          {0.1190f, 0.0919f, 0.0285f},
          {0.1510f, 0.1167f, 0.0361f},
          {0.1968f, 0.1520f, 0.0471f},
          {0.2608f, 0.2015f, 0.0624f},
          {0.3569f, 0.2757f, 0.0854f},
          {0.4782f, 0.3694f, 0.1144f},
          {0.5697f, 0.4401f, 0.1363f},
          {0.6395f, 0.4940f, 0.1530f},
          {0.7367f, 0.5691f, 0.1762f},
          {0.8465f, 0.6540f, 0.2025f},
          {1.0000f, 0.9203f, 0.7334f}}}},
    };
    for (const Case& c : cases) {
        const auto scale = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba(c.key)), c.mode);
        for (std::size_t k = 0; k < 12; ++k) {
            // Compared as RGB and not HSLA, where a tiny change in a near-gray colour can swing
            // the hue. The tolerance of 0.003 is below one 8-bit level, about 0.0039.
            const rizu::Rgba got = rizu::hsla_to_rgba(scale.steps[k]);
            EXPECT_NEAR(got.r, c.steps[k][0], 3e-3f) << c.key << " step " << k + 1;
            EXPECT_NEAR(got.g, c.steps[k][1], 3e-3f) << c.key << " step " << k + 1;
            EXPECT_NEAR(got.b, c.steps[k][2], 3e-3f) << c.key << " step " << k + 1;
        }
    }
}

TEST(ContrastScale, ExtremeKeysStillGiveTwelveSteps)
{
    // White and black keys sit on a ramp end, where two stops share a position.
    for (const char* key : {"#ffffff", "#000000", "#808080"})
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            auto scale = compute_color_scale_from_leonardo(rizu::rgba_to_hsla(rgba(key)), mode);
            // A division by the empty segment between two equal stops would surface here as NaN.
            for (const auto& step : scale.steps)
                EXPECT_FALSE(std::isnan(step.l)) << key;
        }
    // A NaN key must not hang the search.
    auto nan = compute_color_scale_from_leonardo({NAN, NAN, NAN, 1}, ThemeMode::Light);
    // Reaching this line is the real check. A NaN contrast makes the loop condition false at once,
    // so the search takes no steps.
    EXPECT_EQ(nan.steps.size(), 12u);
}

// Checked on every embedded theme: the invariants of the solid scales, the
// alpha scales composited over the background, and the fixed neutral grays.
TEST(ContrastScale, InvariantsHoldOnEveryEmbeddedTheme)
{
    for (const auto& p : theme::all_polychromies()) {
        // Taken from the same function the scales use, so a changed background gray moves the test
        // along with the code.
        float g = theme::background_gray(p.theme_mode());
        // The neutral scales are left out of this list because they are fixed values, compared
        // with constants further down.
        for (auto variant : {theme::ColorVariant::Primary, theme::ColorVariant::Secondary, theme::ColorVariant::Muted,
                             theme::ColorVariant::Link, theme::ColorVariant::Success, theme::ColorVariant::Warning,
                             theme::ColorVariant::Danger}) {
            const auto& pair = p.scale(variant);
            for (std::size_t k = 1; k <= 12; ++k) {
                rizu::Rgba solid = rizu::hsla_to_rgba(pair.solid.step(k));
                // Weights the encoded channels without linearising them. That is enough here,
                // since the light check asks merely that a step be darker than pure white.
                float lum = 0.2126f * solid.r + 0.7152f * solid.g + 0.0722f * solid.b;
                if (p.is_dark())
                    EXPECT_GT(contrast_to(pair.solid.step(k), g), 1.0f) << p.name().view() << " step " << k;
                else
                    EXPECT_LT(lum, 1.0f) << p.name().view() << " step " << k;
                rizu::Rgba a = rizu::hsla_to_rgba(pair.alpha.step(k));
                // Composites the translucent channel over the opaque gray: 0.5 at alpha 0.2 over
                // white gives 0.1 + 0.8 = 0.9. The result may differ from the solid step by one
                // 8-bit level.
                auto over = [&](float c) { return c * a.a + g * (1 - a.a); };
                EXPECT_NEAR(over(a.r), solid.r, 1.0f / 255) << p.name().view() << " step " << k;
                EXPECT_NEAR(over(a.g), solid.g, 1.0f / 255) << p.name().view() << " step " << k;
                EXPECT_NEAR(over(a.b), solid.b, 1.0f / 255) << p.name().view() << " step " << k;
            }
        }
        const auto& neutral = p.neutral_scales;
        auto hex = [](std::string_view text) { return rizu::rgba_to_hsla(rgba(text)); };
        // Compared exactly, so the neutral scales must hold these very colours and not a computed
        // approximation.
        EXPECT_EQ(neutral.solid.step(1), hex(p.is_dark() ? "#111111ff" : "#fcfcfcff"));
        EXPECT_EQ(neutral.alpha.step(1), hex(p.is_dark() ? "#00000000" : "#00000003"));
    }
}

TEST(ContrastScale, ExpandingTwiceGivesBitIdenticalScales)
{
    // Needs at least eight embedded themes.
    const auto& p = theme::all_polychromies()[7];
    // Expands from the base alone. Exact equality then shows that the scales depend on nothing
    // else, such as state left by an earlier expansion.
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
    // The alpha scale runs the solid search internally with the same key and mode, so its steps
    // line up one for one with the solid scale computed beside it.
    auto light = compute_alpha_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Light);
    auto dark_solid = compute_color_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Dark);
    auto dark = compute_alpha_scale_from_leonardo({0, 0, 0.5f, 1}, ThemeMode::Dark);
    for (std::size_t k = 1; k <= 12; ++k) {
        EXPECT_NEAR(light.step(k).l, 0.0f, 1e-5f);
        // Over white the alpha is one minus the gray: a solid lightness of 0.4 needs black at 0.6.
        EXPECT_NEAR(light.step(k).a, 1 - light_solid.step(k).l, 1e-5f);
        EXPECT_NEAR(dark.step(k).l, 1.0f, 1e-5f);
        // Over the dark gray the alpha is the share of the way up to white: a lightness of 0.5335
        // gives 0.4665 / 0.933 = 0.5. This holds because the solid steps here are lighter than the
        // background, so no covering is needed.
        EXPECT_NEAR(dark.step(k).a, (dark_solid.step(k).l - 0.067f) / 0.933f, 1e-5f);
    }
}

} // namespace
