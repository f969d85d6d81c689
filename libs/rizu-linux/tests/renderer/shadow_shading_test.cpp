/*
 * Renders shadows to small images and checks the pixels in three ways: against the alpha that the
 * reference code computes for each point, against a second render with one setting changed, and
 * against plain zero. The helper shadow() builds the primitives, which go into a scene for
 * render() to turn into an image. Expected colours are black, so the alpha carries the whole
 * result.
 */
#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {
namespace {

using reference::Color;

// Takes the casting element's box and the shadow's own box apart, so a case can offset or resize
// one against the other. Both get the same corner radius.
rizu::Shadow shadow(rizu::ScaledBounds element, rizu::ScaledBounds b, float radius, float blur, bool inset)
{
    rizu::Shadow s;
    s.inset = inset ? 1 : 0;
    s.blur_radius = blur;
    s.element_bounds = element;
    s.element_corner_radii = corners(radius);
    s.bounds = b;
    s.corner_radii = corners(radius);
    s.content_mask = full_mask();
    s.color = rizu::hsla(0, 0, 0, 0.8f);
    return s;
}

TEST(ShadowShading, ShadowsMatchTheReferenceIntegral)
{
    struct Case {
        const char* name;
        rizu::Shadow shadow;
    };
    const Case cases[] = {
        {"sharp outer", shadow(bounds(8, 8, 20, 14), bounds(12, 12, 20, 14), 0, 0, false)},
        {"blurred outer", shadow(bounds(10, 10, 20, 14), bounds(12, 14, 20, 14), 4, 3, false)},
        {"blurred outer, square", shadow(bounds(10, 10, 16, 16), bounds(10, 10, 16, 16), 0, 2, false)},
        {"sharp inset", shadow(bounds(6, 6, 28, 24), bounds(10, 10, 28, 24), 3, 0, true)},
        {"blurred inset", shadow(bounds(6, 6, 28, 24), bounds(9, 8, 22, 18), 5, 3, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rizu::Scene scene;
        scene.insert_primitive(c.shadow);
        Image image = render(scene, 40, 36);
        expect_matches(image, [&](float x, float y) {
            // Outside the drawn rectangle nothing is shaded.
            const rizu::Shadow& s = c.shadow;
            rizu::ScaledBounds drawn = s.inset ? s.element_bounds : s.bounds;
            // An outer shadow spreads past its box by three blur radii; an inset one stays within
            // its element. For "blurred outer", 3 * 3 = 9 widens the x range of 12 to 32 into 3 to
            // 41.
            float grow = s.inset ? 0 : 3 * s.blur_radius;
            bool inside = x > drawn.origin.x.value - grow && x < drawn.right().value + grow &&
                          y > drawn.origin.y.value - grow && y < drawn.bottom().value + grow;
            return Color{0, 0, 0, inside ? 0.8f * reference::shadow_alpha(s, x, y) : 0};
        });
    }
}

TEST(ShadowShading, SuperellipseCornersShowBesideCircularOnesInOneBatch)
{
    // A circular shadow on the left; on the right the same with superellipse
    // corners, which must not be drawn circular because its neighbour is.
    auto draw = [](float superellipse) {
        rizu::Scene scene;
        scene.insert_primitive(shadow(bounds(2, 2, 16, 16), bounds(2, 2, 16, 16), 6, 0, false));
        rizu::Shadow s = shadow(bounds(22, 2, 16, 16), bounds(22, 2, 16, 16), 6, 0, false);
        s.corner_superellipse = superellipse;
        scene.insert_primitive(s);
        return render(scene, 40, 20);
    };
    Image circular = draw(0);
    Image squircle = draw(2);
    int left_differs = 0, right_differs = 0;
    // The boxes span x 2 to 18 and 22 to 38, so splitting at 20 credits each changed pixel to the
    // shadow that caused it.
    for (std::uint32_t y = 0; y < 20; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
            (x < 20 ? left_differs : right_differs) += pixel(circular, x, y).a != pixel(squircle, x, y).a;
    EXPECT_EQ(left_differs, 0);
    EXPECT_GT(right_differs, 0);
}

TEST(ShadowShading, SharpOuterShadowUnderItsOwnElementIsCutOut)
{
    rizu::Scene scene;
    // Element and shadow share one box, 4 to 16, so the element hides the whole shadow. The loop
    // reads pixels 5 to 14 and leaves out the outermost ring.
    scene.insert_primitive(shadow(bounds(4, 4, 12, 12), bounds(4, 4, 12, 12), 0, 0, false));
    Image image = render(scene, 20, 20);
    // Only the half-pixel rim of the edge can show.
    for (std::uint32_t y = 5; y < 15; ++y)
        for (std::uint32_t x = 5; x < 15; ++x)
            EXPECT_EQ(pixel(image, x, y).a, 0) << x << "," << y;
}

} // namespace
} // namespace rizu_linux::testing
