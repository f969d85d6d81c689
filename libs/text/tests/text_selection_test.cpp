#include <gtest/gtest.h>

#include "text/text_selection.hpp"

namespace text {
namespace {

using selection_impl::Rect;

SelectedRow row(float x, float y, float w, float h)
{
    return {{Pixels(x), Pixels(y)}, Pixels(w), Pixels(h)};
}

Point<Pixels> at(float x, float y) { return {Pixels(x), Pixels(y)}; }

TEST(TextSelectionOutline, RowsAreClippedAtTheEndsAndEmptyRowsWidened)
{
    // Partial first line, full middle line, empty line, partial last line.
    const std::vector<SelectedRow> rows{row(0, 0, 100, 20), row(0, 20, 120, 20), row(0, 40, 0, 20),
                                        row(0, 60, 80, 20)};
    auto rects = selection_impl::selection_rects(rows, at(30, 0), at(50, 60), false);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], (Rect{30, 100, 0, 20}));
    EXPECT_EQ(rects[1], (Rect{0, 120, 20, 40}));
    EXPECT_EQ(rects[2], (Rect{0, 6, 40, 60}));
    EXPECT_EQ(rects[3], (Rect{0, 50, 60, 80}));
    // Right-aligned text widens an empty row leftwards.
    auto right = selection_impl::selection_rects({row(200, 0, 0, 20)}, at(0, 100), at(0, 100), true);
    EXPECT_EQ(right[0], (Rect{194, 200, 0, 20}));
}

TEST(TextSelectionOutline, TouchingRowsFormOneOutlineAndGapsStartAnother)
{
    const std::vector<Rect> touching{{30, 100, 0, 20}, {0, 120, 20, 40}, {0, 50, 40, 60}};
    ASSERT_EQ(selection_impl::runs(touching).size(), 1u);
    // The outline: top middle, the right edges down, then the left edges up
    // with the steps of the indented first line.
    auto points = selection_impl::outline_points(touching);
    const std::vector<Point<Pixels>> expected{at(65, 0),  at(100, 0), at(100, 20), at(120, 20), at(120, 40),
                                              at(50, 40), at(50, 60), at(0, 60),   at(0, 40),   at(0, 20),
                                              at(30, 20), at(30, 0)};
    EXPECT_EQ(points, expected);

    const std::vector<Rect> apart{{0, 50, 0, 20}, {0, 50, 30, 50}};
    EXPECT_EQ(selection_impl::runs(apart).size(), 2u);
    const std::vector<Rect> gap_on_line{{0, 20, 0, 20}, {40, 60, 0, 20}};
    EXPECT_EQ(selection_impl::runs(gap_on_line).size(), 2u);
}

} // namespace
} // namespace text
