#pragma once

// Golden pictures of kit windows: a test window that lays out with the
// embedded fonts and draws into the headless renderer's atlas, and the
// frames of both looks, light then dark in each, stacked in one picture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit_fixture.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "theme/theme.hpp"

namespace vovud_ui_test {

inline radix_themes_test::KitWindow golden_window(radix_themes_test::KitWindow::Build build, theme::Theme theme,
                                                  std::uint32_t width, std::uint32_t height,
                                                  rizu_linux::GlRenderer& renderer)
{
    return radix_themes_test::KitWindow(std::move(build), std::move(theme), static_cast<float>(width),
                                        static_cast<float>(height), rizu_linux::testing::embedded_text_system(),
                                        std::make_unique<rizu_linux::testing::AtlasSurface>(renderer.sprite_atlas()));
}

// `build` makes the content of a look and darkness; `frame` drives its
// window and returns the scene to keep.
inline void expect_themes_match_golden(
    const std::string& name, std::uint32_t width, std::uint32_t height,
    const std::function<radix_themes_test::KitWindow::Build(theme::ThemeVariant, bool dark)>& build,
    const std::function<const rizu::Scene&(radix_themes_test::KitWindow&)>& frame)
{
    auto renderer = rizu_linux::testing::headless_renderer();
    std::vector<std::uint8_t> pixels;
    for (theme::ThemeVariant look : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI})
        for (bool dark : {false, true}) {
            auto w = golden_window(build(look, dark), theme::Theme::create({.variant = look, .is_dark = dark}), width,
                                   height, *renderer);
            rizu_linux::testing::append_opaque_frame(*renderer, frame(w), width, height, pixels);
        }
    rizu_linux::testing::expect_matches_golden({width, height * 4, std::move(pixels)}, name);
}

} // namespace vovud_ui_test
