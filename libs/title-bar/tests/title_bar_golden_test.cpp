// The bar drawn by the real renderer with the embedded fonts and icons,
// compared with its golden picture.

#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "bar_fixture.hpp"
#include "title-bar/title_bar.hpp"
#include "xstd/fx_hash.hpp"

namespace title_bar_test {
namespace {

// Restored and maximised bars, the close button hovered in the second.
TEST(TitleBarGolden, MatchesItsGoldenImage)
{
    auto renderer = rizu_linux::testing::headless_renderer();
    const std::uint32_t width = 480, height = 34;
    std::vector<std::uint8_t> pixels;
    for (bool maximized : {false, true}) {
        BarWindow w({.caller_style = [](StyleRefinement& s) {
                        s.text.font_family = SharedString::from_static("IBM Plex Sans");
                        s.text.color = Hsla::black();
                        s.background = Background(hsla(0, 0, 0.96f, 1));
                    }},
                    rizu_linux::testing::embedded_text_system(), std::make_unique<rizu_linux::testing::AtlasSurface>(renderer->sprite_atlas()),
                    static_cast<float>(width), static_cast<float>(height));
        if (maximized) {
            w.test_window->bounds.kind = WindowBounds::Kind::Maximized;
            w.move(width - 10, 17);
        }
        const Scene& scene = w.draw();
        rizu_linux::testing::append_opaque_frame(*renderer, scene, width, height, pixels);
    }
    rizu_linux::testing::Image image{width, height * 2, std::move(pixels)};
    rizu_linux::testing::expect_matches_golden(image, "title_bar");
}

} // namespace
} // namespace title_bar_test
