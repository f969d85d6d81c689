/*
 * Checks how a scroll offset is kept in range and how requests to scroll are carried out.
 * clamp_scroll_position corrects the offset in place and leaves the greatest offset and the view's
 * bounds in the handle. Requests made on the handle wait: scroll_to_bottom for the next clamp,
 * scroll_to_item for child bounds that include the item. Offsets are zero or negative, down to
 * minus the greatest offset.
 */
#include <rizu/components/scroll/scroll_handle.hpp>

#include <gtest/gtest.h>

#include "test_geometry.hpp"

namespace rizu {
namespace {


// The greatest offset is content plus padding less the view of 100, and never below zero. With
// padding, 100 + 10 + 10 - 100 = 20, so an offset of -50 becomes -20.
TEST(ScrollHandleTest, ClampsTheOffsetAtPrepaint)
{
    struct Case {
        const char* name;
        Point<Pixels> offset;
        Size<Pixels> content;
        Edges<Pixels> padding;
        Point<Pixels> expected;
        Size<Pixels> max;
    } cases[] = {
        {"content smaller than the element", {px(-5), px(-5)}, {px(50), px(50)}, {}, {}, {}},
        {"padding counts", {px(0), px(-50)}, {px(100), px(100)}, Edges<Pixels>::all(px(10)),
         {px(0), px(-20)}, {px(20), px(20)}},
        {"tiny overflow rounds away", {px(0), px(-1)}, {px(100), px(100.004f)}, {}, {}, {}},
        {"positive offset", {px(7), px(3)}, {px(300), px(300)}, {}, {}, {px(200), px(200)}},
        {"stale offset beyond a shrunk content", {px(0), px(-500)}, {px(100), px(150)}, {},
         {px(0), px(-50)}, {px(0), px(50)}},
    };
    for (const Case& c : cases) {
        ScrollHandle handle;
        Point<Pixels> offset = c.offset;
        clamp_scroll_position(offset, &handle, rect(0, 0, 100, 100), c.padding, c.content,
                              {Overflow::Scroll, Overflow::Scroll});
        EXPECT_EQ(offset, c.expected) << c.name;
        EXPECT_EQ(handle.max_offset(), c.max) << c.name;
    }
}

TEST(ScrollHandleTest, ScrollToBottomAppliesOnce)
{
    ScrollHandle handle;
    Point<Pixels> offset{px(0), px(-10)};
    handle.scroll_to_bottom();
    clamp_scroll_position(offset, &handle, rect(0, 0, 100, 100), {}, {px(100), px(400)},
                          {Overflow::Visible, Overflow::Scroll});
    // 400 px of content in a view of 100 end at -300. The second clamp keeps -10, as the request
    // was used up by the first.
    EXPECT_EQ(offset.y, px(-300));
    offset.y = px(-10);
    clamp_scroll_position(offset, &handle, rect(0, 0, 100, 100), {}, {px(100), px(400)},
                          {Overflow::Visible, Overflow::Scroll});
    EXPECT_EQ(offset.y, px(-10));
}

TEST(ScrollHandleTest, BringsAChildIntoView)
{
    // The clamp comes first because it is what tells the handle its view, 100 to 200 in y; the
    // calls made later pass only offsets, indices and children.
    auto prepared = [] {
        ScrollHandle handle;
        Point<Pixels> offset{};
        clamp_scroll_position(offset, &handle, rect(0, 100, 100, 100), {}, {px(100), px(1000)},
                              {Overflow::Visible, Overflow::Scroll});
        return handle;
    };
    // Child bounds are given as if nothing were scrolled, so child i starts at 100 + 50 * i
    // whatever the offset. Child 4 spans 300 to 350: its bottom meets 200 at -150, its top meets
    // 100 at -200.
    std::vector<Bounds<Pixels>> children;
    for (int i = 0; i < 10; ++i)
        children.push_back(rect(0, 100 + 50.f * i, 100, i == 8 ? 300 : 50));

    struct Case {
        std::size_t index;
        bool align_top;
        float start_y;
        float expected_y;
    } cases[] = {
        {1, false, 0, 0},        // already visible
        {4, false, 0, -150},     // below: its bottom meets the bottom edge
        {1, false, -200, -50},   // above: its top meets the top edge
        {4, true, 0, -200},      // aligned to the top
        {8, false, 0, -400},     // taller than the view: top edge
    };
    for (const Case& c : cases) {
        ScrollHandle handle = prepared();
        handle.set_offset({px(0), px(c.start_y)});
        handle.scroll_to_item(c.index, c.align_top);
        handle.set_child_bounds(children);
        EXPECT_EQ(handle.offset().y, px(c.expected_y)) << c.index;
    }

    // A request beyond the children stays pending until they exist.
    ScrollHandle handle = prepared();
    handle.scroll_to_item(5);
    handle.set_child_bounds({children.begin(), children.begin() + 3});
    EXPECT_EQ(handle.offset().y, px(0));
    handle.set_child_bounds(children);
    // Child 5 ends at 400 and the view at 200. The default aligns the nearest edge; aligning the
    // top would give -250.
    EXPECT_EQ(handle.offset().y, px(-200));
}

} // namespace
} // namespace rizu
