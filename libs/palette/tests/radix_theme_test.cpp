/*
 * Checks the palette against known hex values, then checks that themes built from it hand out the
 * right hues. Expected colours are either parsed from hex text or read from the shared palette by
 * name, so a mistake in the slot tables shows up as a mismatch with the named hue. Address
 * comparisons are used where two lookups must reach the same stored hue. The last test ties the
 * separately written neutral scales to the palette's Gray.
 */
#include <gtest/gtest.h>

#include "palette/radix_theme.hpp"
#include "xscale/scales.hpp"

namespace {

using palette::AccentColor;
using palette::ColorVariant;
using palette::GrayColor;
using palette::RadixTheme;

// The colour a published hex value reads as.
rizu::Hsla hex(std::string_view text) { return rizu::rgba_to_hsla(*rizu::Rgba::parse_hex(text)); }

TEST(RadixPalette, PublishedValuesInPaletteOrder)
{
    const auto& p = palette::radix_palette();
    EXPECT_EQ(p.hues.front().name.view(), "Gray");
    EXPECT_EQ(p.hues.back().name.view(), "Sky");
    struct Case {
        const char* hue;
        // A pointer to member lets one table cover the light, dark and alpha scales; it is applied
        // to the found hue with ->*.
        const rizu::ColorScale palette::PaletteHue::*scale;
        std::size_t step;
        const char* hex;
    };
    const Case cases[] = {
        {"Gray", &palette::PaletteHue::light, 1, "#fcfcfcff"},
        {"Gray", &palette::PaletteHue::light, 12, "#202020ff"},
        {"Tomato", &palette::PaletteHue::light, 9, "#e54d2eff"},
        {"Tomato", &palette::PaletteHue::light_alpha, 1, "#ff000003"},
        {"Blue", &palette::PaletteHue::dark, 9, "#0090ffff"},
        {"Amber", &palette::PaletteHue::dark, 12, "#ffe7b3ff"},
        {"Indigo", &palette::PaletteHue::light, 9, "#3e63ddff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((p.find(c.hue)->*c.scale).step(c.step), hex(c.hex)) << c.hue << " " << c.step;
    // Both ends of the scales are checked: 0x0d is 13/255, about 5%, and 0xf2 is 242/255, about
    // 95%. Black and white share these alphas.
    EXPECT_EQ(p.black_alpha.step(1), hex("#0000000d"));
    EXPECT_EQ(p.black_alpha.step(12), hex("#000000f2"));
    EXPECT_EQ(p.white_alpha.step(1), hex("#ffffff0d"));
    EXPECT_EQ(p.white_alpha.step(12), hex("#fffffff2"));
}

TEST(RadixTheme, VariantsPickTheirHues)
{
    // These three choices differ from each other and from the fixed hues of the other four
    // variants, so a variant that picks a wrong slot cannot match by accident.
    auto t = RadixTheme::create(false, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
    const auto& palette = palette::radix_palette();
    struct Case {
        ColorVariant variant;
        const char* hue;
    };
    const Case cases[] = {
        {ColorVariant::Primary, "Indigo"}, {ColorVariant::Secondary, "Cyan"}, {ColorVariant::Muted, "Slate"},
        {ColorVariant::Link, "Blue"},      {ColorVariant::Success, "Green"},  {ColorVariant::Warning, "Yellow"},
        {ColorVariant::Danger, "Ruby"},
    };
    for (const auto& c : cases) {
        const auto& hue = t.accent_scale(std::nullopt, c.variant);
        // Compares the whole step list rather than one colour, which tells apart hues that happen
        // to share a step.
        EXPECT_EQ(hue.scales.solid.steps, palette.find(c.hue)->light.steps) << c.hue;
        EXPECT_EQ(hue.scales.alpha.steps, palette.find(c.hue)->light_alpha.steps) << c.hue;
    }
    // An explicit accent wins over the variant.
    EXPECT_EQ(&t.accent_scale(AccentColor::Tomato, ColorVariant::Danger), &t.hues[0]);
    // Six digits mean full opacity, so this equals the #3e63ddff expected for Indigo step 9 in the
    // palette test.
    EXPECT_EQ(t.accent_scale(std::nullopt, ColorVariant::Primary).scales.solid.step(9), hex("#3e63dd"));
}

TEST(RadixTheme, EveryAccentAndGrayReachesItsNamedHue)
{
    // Has to stay in AccentColor order, because the index is cast to the enumeration below. This
    // catches a wrong entry in the accent-to-slot table.
    const char* accents[] = {"Gray", "Gold", "Bronze", "Brown", "Yellow", "Amber", "Orange", "Tomato", "Red",
                             "Ruby", "Crimson", "Pink", "Plum", "Purple", "Violet", "Iris", "Indigo", "Blue",
                             "Cyan", "Teal", "Jade", "Green", "Grass", "Lime", "Mint", "Sky"};
    // In GrayColor order, for the same kind of cast.
    const char* grays[] = {"Gray", "Mauve", "Slate", "Sage", "Olive", "Sand"};
    const auto& palette = palette::radix_palette();
    for (bool dark : {false, true}) {
        auto t = RadixTheme::create(dark, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
        for (std::size_t i = 0; i < std::size(accents); ++i) {
            const auto* hue = palette.find(accents[i]);
            EXPECT_EQ(t.scale_of_accent(static_cast<AccentColor>(i)).scales.solid.steps,
                      (dark ? hue->dark : hue->light).steps)
                << accents[i];
        }
        for (std::size_t i = 0; i < std::size(grays); ++i) {
            // Changing the choice on the existing theme is enough, since gray_scale reads it at
            // each call.
            t.gray_choice = static_cast<GrayColor>(i);
            EXPECT_EQ(t.gray_scale().scales.solid.steps, (dark ? palette.find(grays[i])->dark : palette.find(grays[i])->light).steps);
        }
    }
    auto t = RadixTheme::create(false, AccentColor::Gray, AccentColor::Gray, GrayColor::Gray);
    // Gray is both an accent and a gray, and both routes must end at the same slot, not merely at
    // equal colours.
    EXPECT_EQ(&t.accent_hue(), &t.gray_scale());
}

TEST(RadixTheme, DerivedColoursAndModes)
{
    // The two themes share their choices, so any difference between them comes from the mode.
    auto light = RadixTheme::create(false, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
    auto dark = RadixTheme::create(true, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate);
    for (std::size_t i = 0; i < palette::radix_hue_count; ++i) {
        for (const auto* t : {&light, &dark}) {
            const auto& hue = t->hues[i];
            EXPECT_EQ(hue.indicator, hue.scales.solid.step(9));
            EXPECT_EQ(hue.track, hue.scales.solid.step(9));
            EXPECT_EQ(hue.contrast, rizu::Hsla::white());
        }
        // Surface tints do not depend on the mode.
        EXPECT_EQ(light.hues[i].surface, dark.hues[i].surface);
    }
    // Slots 0 and 30 are the ends of the slot table, Tomato and Sand.
    EXPECT_EQ(light.hues[0].surface, hex("#fff6f5cc"));
    EXPECT_EQ(light.hues[30].surface, hex("#ffffffcc"));
    EXPECT_EQ(light.background_color(), rizu::Hsla::white());
    EXPECT_EQ(light.panel_color(), rizu::Hsla::white());
    // The expected values go through gray_scale, so these two checks pin the step number and leave
    // the choice of hue to the test above.
    EXPECT_EQ(dark.background_color(), dark.gray_scale().scales.solid.step(1));
    EXPECT_EQ(dark.panel_color(), dark.gray_scale().scales.solid.step(2));
    EXPECT_EQ(palette::translucent_surface_color(true), hex("#00000040"));
    EXPECT_EQ(palette::translucent_surface_color(false), hex("#ffffffd9"));
}

// The neutral grays of the colour themes are written out; they must stay the palette's Gray.
TEST(NeutralScales, AreThePaletteGrayOfEachMode)
{
    const auto* gray = palette::radix_palette().find("Gray");
    // Ends the test here if the name is missing, because the checks below dereference the pointer.
    ASSERT_NE(gray, nullptr);
    const auto& light = xscale::neutral_scales(xscale::ThemeMode::Light);
    const auto& dark = xscale::neutral_scales(xscale::ThemeMode::Dark);
    // Solid and alpha scales are compared in both modes, so editing either copy of the gray alone
    // fails here.
    EXPECT_EQ(light.solid.steps, gray->light.steps);
    EXPECT_EQ(light.alpha.steps, gray->light_alpha.steps);
    EXPECT_EQ(dark.solid.steps, gray->dark.steps);
    EXPECT_EQ(dark.alpha.steps, gray->dark_alpha.steps);
}

} // namespace
