// Draws every colour theme's scales with the real renderer (headless EGL):
// per theme a row of its seven solid scales and the neutral grays, and below
// it the alpha scales over the theme's background, which must look the same.
// VOVUD_THEME_SWATCH=<file.png> also writes the picture.

#include <gtest/gtest.h>

#include <cstdlib>

#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "theme/brisel_ui_polychromy.hpp"
#include "theme/compute_color_scale_from_leonardo.hpp"

namespace {

using namespace rizu_linux::testing;

constexpr float cell = 6;
constexpr int scales_per_theme = 8;
constexpr float theme_width = scales_per_theme * 12 * cell + cell;

TEST(ThemeSwatch, AlphaScalesOverTheBackgroundLookLikeTheSolidScales)
{
    const auto& list = theme::all_polychromies();
    const std::uint32_t width = static_cast<std::uint32_t>(theme_width);
    const std::uint32_t height = static_cast<std::uint32_t>(list.size() * 2 * cell);
    rizu::Scene scene;
    for (std::size_t t = 0; t < list.size(); ++t) {
        const auto& p = list[t];
        const theme::ScalePair* pairs[scales_per_theme] = {
            &p.primary_scales, &p.secondary_scales, &p.danger_scales, &p.warning_scales,
            &p.success_scales, &p.muted_scales,     &p.link_scales,   &p.neutral_scales,
        };
        float g = theme::background_gray(p.theme_mode());
        float y = t * 2 * cell;
        scene.insert_primitive(quad(bounds(0, y, theme_width, 2 * cell), rizu::Hsla{0, 0, g, 1}));
        // A stripe of the theme's own background marks where one theme starts.
        scene.insert_primitive(quad(bounds(0, y, cell, 2 * cell), p.base.background));
        for (int s = 0; s < scales_per_theme; ++s)
            for (std::size_t k = 1; k <= 12; ++k) {
                float x = cell + (s * 12 + (k - 1)) * cell;
                scene.insert_primitive(quad(bounds(x, y, cell, cell), pairs[s]->solid.step(k)));
                scene.insert_primitive(quad(bounds(x, y + cell, cell, cell), pairs[s]->alpha.step(k)));
            }
    }
    Image image = render(scene, width, height, rizu::WindowBackgroundAppearance::Opaque);
    ASSERT_EQ(image.width, width);

    int differing = 0;
    for (std::size_t t = 0; t < list.size(); ++t)
        for (int s = 0; s < scales_per_theme - 1; ++s)
            for (int k = 0; k < 12; ++k) {
                auto x = static_cast<std::uint32_t>(cell + (s * 12 + k) * cell + cell / 2);
                auto y = static_cast<std::uint32_t>(t * 2 * cell + cell / 2);
                const std::uint8_t* solid = image.at(x, y);
                const std::uint8_t* over = image.at(x, y + static_cast<std::uint32_t>(cell));
                for (int c = 0; c < 3; ++c)
                    if (std::abs(solid[c] - over[c]) > 2 && differing++ < 8)
                        ADD_FAILURE() << list[t].name().view() << " scale " << s << " step " << k + 1 << " channel "
                                      << c << ": " << int(solid[c]) << " vs " << int(over[c]);
            }

    if (const char* out = std::getenv("VOVUD_THEME_SWATCH")) {
        EXPECT_TRUE(write_png(out, image));
    }
}

} // namespace
