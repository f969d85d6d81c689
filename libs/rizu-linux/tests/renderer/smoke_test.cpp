/*
 * Draws one opaque red quad and checks that a pixel inside it is red and opaque while the image's
 * corner, outside the quad, stays transparent.
 */
#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {
namespace {

TEST(GlRendererSmoke, OpaqueQuadCentreIsItsColour)
{
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(2, 2, 6, 6), rizu::hsla(0, 1, 0.5f, 1)));
    Image image = render(scene, 10, 10);
    auto c = pixel(image, 4, 4);
    EXPECT_NEAR(c.r, 1, 1e-3);
    EXPECT_NEAR(c.g, 0, 1e-3);
    EXPECT_NEAR(c.a, 1, 1e-3);
    EXPECT_EQ(pixel(image, 0, 0).a, 0);
}

} // namespace
} // namespace rizu_linux::testing
