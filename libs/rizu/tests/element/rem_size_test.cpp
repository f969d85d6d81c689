/*
 * Checks that WithRemSize changes what rem lengths resolve to for the elements inside it, and that
 * the window reports the override only while they are drawn. One test reads the resolved lengths
 * back from the painted quads, the other asks the window during paint.
 */
#include <cmath>
#include <limits>

#include <rizu/div.hpp>
#include <rizu/elements/callback_element.hpp>
#include <rizu/elements/rem_size.hpp>

#include <gtest/gtest.h>

#include "../window/window_fixture.hpp"

namespace rizu {
namespace {

using rizu_test::WindowFixture;

// A 2 × 1 rem box with a 0.25 rem left border, under a rem size of `rem`.
float painted_width_at(float rem, float* border = nullptr)
{
    WindowFixture f([rem](Window&, App&) {
        Div box = div().bg(Hsla{0, 1, 0.5f, 1});
        box.style().size.width = Length(rems(2));
        box.style().size.height = Length(rems(1));
        box.style().border_widths.left = AbsoluteLength(rems(0.25f));
        box.style().border_color = Hsla{0.66f, 1, 0.5f, 1};
        return AnyElement::from(WithRemSize(Pixels(rem), div().child(std::move(box)).into_any_element()));
    });
    f.draw();
    const auto& quads = f.window().rendered_frame().scene.quads();
    // A width of 0 matches none of the expected values, so a frame without quads fails the test.
    if (quads.empty())
        return 0;
    // `border` is left untouched when no quad has a left border, so the caller sets it to 0
    // beforehand.
    for (const Quad& q : quads)
        if (border && q.border_widths.left.value > 0)
            *border = q.border_widths.left.value;
    return quads.front().bounds.size.width.value;
}

TEST(WithRemSizeTest, RemLengthsInsideResolveAgainstItAndABadSizeIsIgnored)
{
    struct Case {
        float rem;
        float width;
        float border;
    };
    // Width is 2 rem and border 0.25 rem: 20 gives 40 and 5, while a rejected size falls back to
    // 16 and gives 32 and 4.
    const Case cases[] = {
        {20, 40, 5},
        {32, 64, 8},
        {0, 32, 4}, // not a size: the window's 16 px stays
        {-8, 32, 4},
        {std::numeric_limits<float>::quiet_NaN(), 32, 4},
    };
    for (const Case& c : cases) {
        float border = 0;
        EXPECT_EQ(painted_width_at(c.rem, &border), c.width) << c.rem;
        EXPECT_EQ(border, c.border) << c.rem;
    }
}

// Elements that read the window's rem size (lists, scrollbars, inputs) see
// the override around them, and the base stays readable.
TEST(WithRemSizeTest, TheWindowReportsTheInnermostRemSizeWhileDrawing)
{
    std::optional<Pixels> inside;
    std::optional<Pixels> base;
    WindowFixture f([&](Window&, App&) {
        StyleRefinement style;
        style.size.width = Length(Pixels(10));
        style.size.height = Length(Pixels(10));
        // The prepaint callback has to return some value, because the paint callback is skipped
        // without one; the 0 itself is unused.
        auto probe = callback_element<int>(
            style, [](Bounds<Pixels>, Window&, App&) { return 0; },
            [&](Bounds<Pixels>, int, Window& w, App&) {
                inside = w.rem_size();
                base = w.base_rem_size();
            });
        return AnyElement::from(WithRemSize(Pixels(24), div().child(std::move(probe)).into_any_element()));
    });
    f.draw();
    EXPECT_EQ(inside, Pixels(24));
    EXPECT_EQ(base, Pixels(16));
    EXPECT_EQ(f.window().rem_size(), Pixels(16)) << "between frames";
}

} // namespace
} // namespace rizu
