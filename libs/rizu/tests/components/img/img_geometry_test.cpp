/*
 * Checks the arithmetic behind pictures: fitting one into a box, filling in automatic sizes, and
 * stepping an animation through its frames.
 */
#include <rizu/components/img/img_geometry.hpp>

#include <gtest/gtest.h>

#include "test_geometry.hpp"

namespace rizu {
namespace {

using namespace std::chrono_literals;

Size<DevicePixels> pixels(int w, int h) { return {device_px(w), device_px(h)}; }

// The box is 100 x 100 at (10, 10). Contain halves a 200 x 100 picture to 100 x 50 and centres it,
// so y is 10 + (100 - 50) / 2 = 35. Cover keeps it at 200 x 100, so x is 10 + (100 - 200) / 2 =
// -40. ScaleDown centres a small picture at its own size and treats a large one like Contain,
// while None stays at the box's origin.
TEST(ImgGeometryTest, ObjectFitTable)
{
    struct Case {
        ObjectFit fit;
        Size<DevicePixels> image;
        Bounds<Pixels> expected;
    } cases[] = {
        {ObjectFit::Fill, pixels(200, 100), rect(10, 10, 100, 100)},
        {ObjectFit::Contain, pixels(200, 100), rect(10, 35, 100, 50)},
        {ObjectFit::Contain, pixels(100, 200), rect(35, 10, 50, 100)},
        {ObjectFit::Cover, pixels(200, 100), rect(-40, 10, 200, 100)},
        {ObjectFit::Cover, pixels(100, 200), rect(10, -40, 100, 200)},
        {ObjectFit::ScaleDown, pixels(50, 40), rect(35, 40, 50, 40)},
        {ObjectFit::ScaleDown, pixels(200, 100), rect(10, 35, 100, 50)},
        {ObjectFit::None, pixels(50, 40), rect(10, 10, 50, 40)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object_fit_bounds(c.fit, rect(10, 10, 100, 100), c.image), c.expected)
            << to_string(c.fit) << " " << c.image.width.value;
}

// The missing side follows from the given one and the 2:1 ratio. A height of 2 rems at 16 pixels
// is 32, so the width becomes 64, while the height stays in rems.
TEST(ImgGeometryTest, AutoSizesFollowThePicture)
{
    struct Case {
        Length width, height;
        Size<Pixels> image;
        Length expected_width, expected_height;
    } cases[] = {
        {px(100), Length::auto_(), {px(400), px(200)}, px(100), px(50)},
        {Length::auto_(), Length::auto_(), {px(150), px(75)}, px(150), px(75)},
        {Length::auto_(), px(20), {px(400), px(200)}, px(40), px(20)},
        {Length::auto_(), rems(2), {px(400), px(200)}, px(64), rems(2)},
        // A fraction is no absolute length: the picture's own height.
        {relative(0.5f), Length::auto_(), {px(400), px(200)}, relative(0.5f), px(200)},
    };
    for (const Case& c : cases) {
        Style style;
        style.size = {c.width, c.height};
        size_style_for_image(style, c.image, px(16));
        // One expected ratio serves all cases because each picture is twice as wide as high.
        EXPECT_EQ(style.aspect_ratio, 2.f);
        EXPECT_EQ(style.size.width, c.expected_width) << to_string(c.width) << " " << to_string(c.height);
        EXPECT_EQ(style.size.height, c.expected_height) << to_string(c.width) << " " << to_string(c.height);
    }
}

// The arguments are a fraction of a millisecond count: 1 / 3 is cut to 333,333 ns, and a zero
// denominator gives no delay instead of a division by zero.
TEST(ImgGeometryTest, FrameDelays)
{
    EXPECT_EQ(frame_delay(100, 1), 100ms);
    EXPECT_EQ(frame_delay(1, 3), 333'333ns);
    EXPECT_EQ(frame_delay(7, 2), 3'500'000ns);
    EXPECT_EQ(frame_delay(5, 0), 0ns);
}

TEST(ImgGeometryTest, AnimationAdvancesOncePerFrameAndCarriesTheRemainder)
{
    std::chrono::steady_clock::time_point t0{};
    ImageAnimation a;
    std::vector<std::uint64_t> seen;
    for (int frame = 0; frame <= 14; ++frame) {
        a.advance(t0 + frame * 16ms, 100ms, 3);
        seen.push_back(a.frame_index);
    }
    // 112 ms is the first frame at or after 100 ms: 12 ms carried, so the
    // next step comes at 208 ms rather than 212 ms.
    EXPECT_EQ(seen[6], 0u);
    EXPECT_EQ(seen[7], 1u);
    // The stored time is the due time, 200 ms, not the 208 ms at which frame 13 was drawn.
    EXPECT_EQ(*a.last_frame_time, t0 + 200ms);
    EXPECT_EQ(seen[13], 2u);
    EXPECT_EQ(seen[12], 1u);

    // A long stall still moves on one frame only.
    a.advance(t0 + 10s, 100ms, 3);
    // One step on from index 2 wraps to 0, as there are three frames.
    EXPECT_EQ(a.frame_index, 0u);
}

} // namespace
} // namespace rizu
