/*
 * Checks which hitboxes a point reaches and how nested content masks combine. Hitboxes are listed
 * from bottom to top and the result from top to bottom, with separate counts for hovering and for
 * scrolling on each axis. Masks are compared as whole values, covering both the clipped area and
 * the rounded shape that survives.
 */
#include <rizu/content_mask.hpp>
#include <rizu/frame.hpp>

#include <gtest/gtest.h>

#include "test_geometry.hpp"

namespace rizu {
namespace {


// The mask is far larger than the default bounds and the transform is the identity, so neither
// limits the hit area unless a test replaces it.
Hitbox box(std::uint64_t id, HitboxBehavior behavior, Bounds<Pixels> bounds = rect(0, 0, 100, 100))
{
    return {HitboxId{id}, bounds, TransformationMatrix::identity(), ContentMask<Pixels>::covering(rect(0, 0, 1000, 1000)),
            behavior};
}

// Three stacked hitboxes under the point, the middle one with each behaviour.
TEST(HitboxBehaviourTest, BehaviourOfTheMiddleHitbox)
{
    struct Case {
        HitboxBehavior behavior;
        std::size_t ids, hover, scroll_x, scroll_y;
    } cases[] = {
        {HitboxBehavior::Normal, 3, 3, 3, 3},
        {HitboxBehavior::BlockMouse, 2, 2, 2, 2},
        {HitboxBehavior::BlockMouseExceptScroll, 3, 2, 3, 3},
        {HitboxBehavior::BlockScroll, 3, 3, 2, 2},
        {HitboxBehavior::BlockScrollX, 3, 3, 2, 3},
        {HitboxBehavior::BlockScrollY, 3, 3, 3, 2},
    };
    // Box 3 lies on top and is always first in the result. BlockMouse removes box 1 altogether,
    // while the other blocking kinds keep it listed and lower only the counts they concern. Box 1
    // is last, so it is hovered only when the hover count is 3.
    for (const Case& c : cases) {
        std::vector<Hitbox> boxes{box(1, HitboxBehavior::Normal), box(2, c.behavior), box(3, HitboxBehavior::Normal)};
        HitTest hit = hit_test(boxes, {px(50), px(50)});
        SCOPED_TRACE(static_cast<int>(c.behavior));
        ASSERT_EQ(hit.ids.size(), c.ids);
        EXPECT_EQ(hit.ids[0], HitboxId{3});
        EXPECT_EQ(hit.hover_count, c.hover);
        EXPECT_EQ(hit.scroll_x_count, c.scroll_x);
        EXPECT_EQ(hit.scroll_y_count, c.scroll_y);
        EXPECT_EQ(hit.is_hovered(HitboxId{1}), c.hover == 3);
    }
}

TEST(HitboxBehaviourTest, ContentMaskAndTransformLimitTheArea)
{
    Hitbox masked = box(1, HitboxBehavior::Normal);
    masked.content_mask = ContentMask<Pixels>::covering(rect(0, 0, 50, 50));
    // The point at x 60 is inside the 100-wide bounds but outside the 50-wide mask, so it misses.
    EXPECT_EQ(hit_test({masked}, {px(60), px(10)}).ids.size(), 0u);
    EXPECT_EQ(hit_test({masked}, {px(40), px(10)}).ids.size(), 1u);

    Hitbox moved = box(1, HitboxBehavior::Normal, rect(0, 0, 10, 10));
    // The 10-wide box now covers x from 100 to 110, and its original place no longer responds.
    moved.transform.translation = {100, 0};
    EXPECT_EQ(hit_test({moved}, {px(105), px(5)}).ids.size(), 1u);
    EXPECT_EQ(hit_test({moved}, {px(5), px(5)}).ids.size(), 0u);
}

// The clipped area is the plain overlap: 10 to 210 against 0 to 100 leaves 10 to 100, a width of
// 90. A single rounded shape is carried over with its own bounds. With two, the one with the 12
// pixel corner supplies the shape, and each corner takes the larger radius, giving 12, 8, 8, 8.
TEST(ContentMaskTest, IntersectionKeepsTheRoundedShape)
{
    using Mask = ContentMask<Pixels>;
    Mask plain = Mask::covering(rect(0, 0, 100, 100));
    Mask rounded{rect(10, 10, 200, 200), rect(10, 10, 200, 200), Corners<Pixels>::all(px(8)), 0};
    Mask rounder{rect(20, 20, 50, 50), rect(20, 20, 50, 50), {px(12), px(0), px(0), px(0)}, 2};

    struct Case {
        const char* name;
        Mask inner, outer;
        Mask expected;
    } cases[] = {
        {"plain in plain", Mask::covering(rect(50, 50, 100, 100)), plain,
         Mask::covering(rect(50, 50, 50, 50))},
        {"rounded in plain", rounded, plain,
         {rect(10, 10, 90, 90), rounded.sdf_bounds, rounded.corner_radii, 0}},
        {"plain in rounded", plain, rounded,
         {rect(10, 10, 90, 90), rounded.sdf_bounds, rounded.corner_radii, 0}},
        {"larger corners win", rounded, rounder,
         {rect(20, 20, 50, 50), rounder.sdf_bounds, {px(12), px(8), px(8), px(8)}, 2}},
        {"a tie keeps the inner shape", rounded, Mask{rect(0, 0, 50, 50), rect(0, 0, 50, 50), Corners<Pixels>::all(px(8)), 0},
         {rect(10, 10, 40, 40), rounded.sdf_bounds, rounded.corner_radii, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inner.intersect(c.outer), c.expected) << c.name;
}

} // namespace
} // namespace rizu
