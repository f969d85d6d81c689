/*
 * Checks bounds arithmetic, the text form of a size and the scaling to device pixels.
 */
#include <gtest/gtest.h>

#include "rizu/geometry.hpp"

using namespace rizu;

TEST(Geometry, BoundsEdgesAreHalfOpenAndIntersectionsClampToEmpty)
{
    Bounds<Pixels> a{{px(0), px(0)}, {px(10), px(10)}};
    Bounds<Pixels> b{{px(5), px(5)}, {px(10), px(10)}};
    Bounds<Pixels> far{{px(20), px(20)}, {px(1), px(1)}};
    EXPECT_TRUE(a.contains({px(0), px(0)}));
    // x 10 is the right edge and already outside, although y 5 is within.
    EXPECT_FALSE(a.contains({px(10), px(5)}));
    // 0 to 10 and 5 to 15 overlap from 5 to 10: origin 5, size 5.
    EXPECT_EQ(a.intersect(b), (Bounds<Pixels>{{px(5), px(5)}, {px(5), px(5)}}));
    EXPECT_TRUE(a.intersect(far).is_empty());
    EXPECT_FALSE(a.intersects(far));
    EXPECT_EQ(a.union_with(b).bottom_right(), (Point<Pixels>{px(15), px(15)}));
}

TEST(Geometry, TextForms)
{
    EXPECT_EQ(fmt::format("{}", Size<Pixels>{px(3), px(4.5f)}), "Size { 3px × 4.5px }");
    EXPECT_EQ(to_device(px(2.5f), 2.0f).value, 5);
}
