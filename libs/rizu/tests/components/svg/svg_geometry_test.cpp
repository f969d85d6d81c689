/*
 * Checks the arithmetic that places an SVG icon: the size it is rastered at, the device rectangle
 * it is drawn into and the matrix that turns it. The render size is worked out first and handed on
 * to the sprite bounds, so the first test takes both steps in that order. All inputs are literal
 * rectangles, with no window or renderer involved.
 */
#include <rizu/components/svg/svg_geometry.hpp>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "test_geometry.hpp"

namespace rizu {
namespace {


TEST(SvgGeometryTest, RastersAtTwiceTheDeviceSizeAndDrawsAtHalf)
{
    struct Case {
        Bounds<Pixels> bounds;
        float scale;
        int raster_w, raster_h;
        Bounds<DevicePixels> sprite;
    } cases[] = {
        {rect(10, 20, 16, 16), 1.5f, 48, 48, {{device_px(15), device_px(30)}, {device_px(24), device_px(24)}}},
        {rect(0, 0, 10.3f, 10), 1.f, 21, 20, {{device_px(0), device_px(0)}, {device_px(11), device_px(10)}}},
        {rect(0, 0, 16, 16), 2.f, 64, 64, {{device_px(0), device_px(0)}, {device_px(32), device_px(32)}}},
    };
    for (const Case& c : cases) {
        auto size = svg_render_size(c.bounds, c.scale);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width.value, c.raster_w);
        EXPECT_EQ(size->height.value, c.raster_h);
        EXPECT_EQ(svg_sprite_bounds(c.bounds, c.scale, *size), c.sprite) << c.bounds.size.width.value;
    }
}

TEST(SvgGeometryTest, ZeroSizeCannotRender)
{
    // A NaN size must be refused too, though a plain "<= 0" test is false for it.
    for (Bounds<Pixels> b : {rect(0, 0, 16, 0), rect(0, 0, 0, 16), rect(0, 0, NAN, 16)}) {
        auto size = svg_render_size(b, 1.f);
        ASSERT_FALSE(size.has_value());
        EXPECT_EQ(size.error().to_string(), "can't render at a zero size");
    }
}

TEST(SvgGeometryTest, RotatesAboutTheCentreInsideTheOuterTransform)
{
    SvgTransformation quarter{{1, 1}, {}, std::numbers::pi_v<float> / 2};
    TransformationMatrix outer = translate(TransformationMatrix::identity(), 100, 0);
    TransformationMatrix m = svg_matrix(rect(0, 0, 20, 20), 1.f, &quarter, outer);
    auto apply = [&](float x, float y) {
        return std::array<float, 2>{m.rotation_scale[0][0] * x + m.rotation_scale[0][1] * y + m.translation[0],
                                    m.rotation_scale[1][0] * x + m.rotation_scale[1][1] * y + m.translation[1]};
    };
    auto centre = apply(10, 10);
    EXPECT_NEAR(centre[0], 110, 1e-4);
    EXPECT_NEAR(centre[1], 10, 1e-4);
    // (20, 10) lies 10 right of the centre, turns to (10, 20), then the outer shift of 100 gives
    // (110, 20).
    auto corner = apply(20, 10); // right of centre turns to below it
    EXPECT_NEAR(corner[0], 110, 1e-4);
    EXPECT_NEAR(corner[1], 20, 1e-4);
    EXPECT_EQ(svg_matrix(rect(0, 0, 20, 20), 1.f, nullptr, outer), outer);
}

} // namespace
} // namespace rizu
