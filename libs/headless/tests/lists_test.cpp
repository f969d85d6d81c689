/*
 * Checks which rows a uniform list and a virtual list ask for, where they paint them, and how
 * scroll offsets are limited. Two fixtures hold the inputs as members and install a build closure
 * that makes a new list when a frame is drawn, so a test changes a member or the shared scroll
 * handle, draws, and then reads the recorded ranges and painted quads. A change has no effect on
 * the results until the next draw. The offset and range arithmetic is also tested directly,
 * without a window.
 */
#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/components/uniform_list/uniform_list.hpp"
#include "headless/components/virtual_list/virtual_list.hpp"

namespace headless_test {
namespace {

using headless::ItemElements;
using headless::ScrollStrategy;

// The opaque background makes a row paint exactly one quad, which lets the tests count drawn rows
// through quads().
AnyElement row_block(float height, float width = 50)
{
    Div d;
    d.style().size.width = Length(Pixels(width));
    d.style().size.height = Length(Pixels(height));
    d.style().background = Background(Hsla{0, 0, 0, 1});
    return d.into_any_element();
}

// A uniform list of `count` 20 px rows in a 200 px viewport; records the
// ranges it is asked to render (the measured item included).
struct UniformFixture : ComponentFixture {
    headless::UniformListScrollHandle handle;
    // Read again when the list is built, so a test can grow or shrink the list between two frames.
    std::size_t count;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<std::size_t> drawn;
    std::vector<headless::UniformListDecoration> decorations;

    explicit UniformFixture(std::size_t items = 1000) : count(items)
    {
        // The closure captures this, so the fixture has to stay where it was constructed; a copy
        // would still build from the original's members.
        build = [this](Window&, App&) {
            headless::UniformList list(ElementId("rows"), count, [this](std::size_t s, std::size_t e, Window&, App&) {
                ranges.emplace_back(s, e);
                ItemElements out;
                for (std::size_t i = s; i < e; ++i)
                    out.push_back(row_block(20));
                return out;
            });
            list.style().size.width = Length(Pixels(100));
            list.style().size.height = Length(Pixels(200));
            list.style().overflow.y = Overflow::Scroll;
            list.scroll_handle = handle;
            list.decorations = decorations;
            (void)std::move(list).track_scroll(handle.base_handle());
            return div().child(std::move(list)).into_any_element();
        };
    }
    // The ranges of the last frame's rows (the measured item left out).
    std::pair<std::size_t, std::size_t> rendered()
    {
        // Clearing first makes back() belong to this frame. At least one range must be recorded,
        // so the empty list case draws by hand instead of calling this.
        ranges.clear();
        draw();
        return ranges.back();
    }
    // Scroll offsets are zero or negative: -200 means that the content has moved up by 200 px.
    float y() { return handle.base_handle().offset().y.value; }
};

TEST(UniformList, RendersOnlyTheRowsInTheViewport)
{
    UniformFixture f;
    // 200 px of viewport over 20 px rows gives rows 0 to 9; the end of a range is exclusive.
    EXPECT_EQ(f.rendered(), (std::pair<std::size_t, std::size_t>{0, 10}));
    EXPECT_EQ(f.quads().size(), 10u);
    // The viewport now covers 1005 to 1205 px of the content: 1005 / 20 = 50.25 starts at row 50,
    // and 1205 / 20 = 60.25 needs row 60 too, so the end is 61.
    f.handle.base_handle().set_offset({Pixels(0), Pixels(-1005)});
    EXPECT_EQ(f.rendered(), (std::pair<std::size_t, std::size_t>{50, 61})) << "partly shown rows at both edges";
    // Row 50 starts at 50 * 20 = 1000 px, 5 px above the viewport's top.
    EXPECT_FLOAT_EQ(f.quads().front().bounds.origin.y.value, -5);
    ASSERT_TRUE(f.handle.last_sizes());
    EXPECT_FLOAT_EQ(f.handle.last_sizes()->content.height.value, 20000);
}

TEST(UniformList, DecorationsSeeTheVisibleRangeAndDrawOverTheItems)
{
    UniformFixture f;
    std::optional<headless::UniformListDecorationInput> seen;
    // The decoration both records its input for the checks below and returns an element that fills
    // the space it is given, so its quad shows the size it was laid out in.
    f.decorations.push_back([&](const headless::UniformListDecorationInput& input, Window&, App&) {
        seen = input;
        Div cover;
        cover.style().size.width = Length(DefiniteLength::fraction(1.0f));
        cover.style().size.height = Length(DefiniteLength::fraction(1.0f));
        cover.style().background = Background(Hsla{0, 1, 0.5f, 1});
        return cover.into_any_element();
    });
    f.draw();
    // Ten visible rows and the one cover.
    ASSERT_EQ(f.quads().size(), 11u);
    // A reference into the current frame's quads, so it is used only before the next draw.
    const Quad& cover = f.quads().back();
    EXPECT_EQ(cover.fill.color, (Hsla{0, 1, 0.5f, 1})) << "painted after the rows";
    EXPECT_FLOAT_EQ(cover.bounds.size.width.value, 100);
    EXPECT_FLOAT_EQ(cover.bounds.size.height.value, 200) << "laid out in the list's inner size";

    f.handle.base_handle().set_offset({Pixels(0), Pixels(-1005)});
    f.draw();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->start, 50u);
    EXPECT_EQ(seen->end, 61u);
    EXPECT_FLOAT_EQ(seen->offset.y.value, -1005);
    // The bounds' origin moves with the scroll offset while their height stays that of the
    // viewport.
    EXPECT_FLOAT_EQ(seen->bounds.origin.y.value, -1005);
    EXPECT_FLOAT_EQ(seen->bounds.size.height.value, 200);
    EXPECT_FLOAT_EQ(seen->item_height.value, 20);
    EXPECT_EQ(seen->item_count, 1000u);
}

TEST(UniformList, ScrollRequestsTakeEachStrategy)
{
    struct Case {
        ScrollStrategy strategy;
        std::size_t item;
        // Rows kept free before the item: with 2 reserved rows of 20 px, an item at 100 px is
        // brought to 40 px below the viewport's top.
        std::size_t reserve;
        // Without strict, a Top request leaves an item that is already in view where it is.
        bool strict;
        float start_y;
        // No value means that the list need not move, which differs from a request to move to 0.
        std::optional<float> expected;
    };
    // Offsets follow from 20 px rows and a 200 px viewport. Center on item 10 puts its middle,
    // 210, at 100, so -110. Bottom on item 30 puts its end, 620, at 200, so -420. Top on item 1
    // with 2 reserved rows would give 20 - 40, above the start, and is held at 0. Item 999 starts
    // at 19980 but the last possible offset is 20000 - 200 = 19800. Nearest ignores strict when
    // item 7 is in view.
    const Case cases[] = {
        {ScrollStrategy::Center, 10, 0, false, 0, -110},
        {ScrollStrategy::Top, 5, 0, false, 0, std::nullopt},
        {ScrollStrategy::Top, 5, 0, true, 0, -100},
        {ScrollStrategy::Top, 5, 2, false, 0, std::nullopt},
        {ScrollStrategy::Top, 1, 2, false, 0, -0.0f},
        {ScrollStrategy::Top, 5, 2, false, -80, -60},
        {ScrollStrategy::Bottom, 30, 0, false, 0, -420},
        {ScrollStrategy::Nearest, 30, 0, false, 0, -420},
        {ScrollStrategy::Nearest, 2, 0, false, -100, -40},
        {ScrollStrategy::Nearest, 7, 0, true, 0, std::nullopt},
        {ScrollStrategy::Top, 999, 0, false, 0, -19800},
    };
    for (const Case& c : cases) {
        auto got = headless::scroll_to_item_offset({c.item, c.reserve, c.strategy, c.strict}, false, 1000, 20, 200,
                                                   20000, c.start_y);
        // Presence is compared apart from the value, so a case that should not move fails cleanly
        // instead of reading an empty optional.
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.item << " " << static_cast<int>(c.strategy);
        if (got && c.expected) {
            EXPECT_FLOAT_EQ(*got, *c.expected) << c.item << " " << static_cast<int>(c.strategy);
        }
    }
    EXPECT_FLOAT_EQ(*headless::scroll_to_item_offset({10, 0, ScrollStrategy::Top, true}, false, 5, 20, 200, 100, 0), 0)
        << "content shorter than the viewport keeps the offset at 0";

    UniformFixture f;
    f.draw();
    // The request is only stored in the handle here; the offset changes in the draw that follows,
    // which also clears the pending mark.
    f.handle.scroll_to_item(10, ScrollStrategy::Center);
    f.draw();
    EXPECT_FLOAT_EQ(f.y(), -110) << "the next prepaint carries the request out";
    EXPECT_FALSE(f.handle.pending());
}

TEST(UniformList, FlippedListsDrawItemZeroAtTheBottom)
{
    UniformFixture f(5);
    f.handle.set_flipped(true);
    f.draw();
    EXPECT_EQ(f.ranges.back(), (std::pair<std::size_t, std::size_t>{0, 5}));
    // With 12 rows, rows 0 to 9 show; they are items 11 down to 2.
    UniformFixture g(12);
    g.handle.set_flipped(true);
    g.draw();
    // Ranges are given in item numbers, not row numbers: rows 0 to 9 of 12 become items 12 - 10 =
    // 2 up to, but not including, 12.
    EXPECT_EQ(g.ranges.back(), (std::pair<std::size_t, std::size_t>{2, 12}));
    // Item 0 sits in row 11, which ends at 240 px; the nearest offset that shows all of it is 200
    // - 240 = -40.
    g.handle.scroll_to_item(0, ScrollStrategy::Nearest);
    g.draw();
    EXPECT_FLOAT_EQ(g.y(), -40) << "item 0 is the last row";
}

TEST(UniformList, AListScrolledPastItsEndSnapsToIt)
{
    UniformFixture f(100);
    f.draw();
    // -1800 is the furthest offset for 100 rows: 2000 px of content less the 200 px viewport.
    f.handle.base_handle().set_offset({Pixels(0), Pixels(-1800)});
    f.draw();
    // Twenty rows make 400 px, so the old offset lies far past the end and the limit becomes 200 -
    // 400 = -200.
    f.count = 20;
    f.draw();
    EXPECT_FLOAT_EQ(f.y(), -200) << "the last row touches the bottom";
    f.count = 0;
    // Earlier frames left ranges behind; without the clear the check below could not tell whether
    // the empty list asked for items.
    f.ranges.clear();
    f.draw();
    EXPECT_TRUE(f.ranges.empty()) << "an empty list renders nothing, not even a measured item";
}

// A horizontal virtual list of five items of widths 30, 40, 50, 60, 70 with
// a gap of 10 in a 100 px viewport.
struct VirtualFixture : ComponentFixture {
    rizu::ScrollHandle handle;
    std::vector<Size<Pixels>> widths{{Pixels(30), Pixels(10)}, {Pixels(40), Pixels(12)}, {Pixels(50), Pixels(10)},
                                     {Pixels(60), Pixels(10)}, {Pixels(70), Pixels(10)}};
    // Built from a copy of widths, so widths must be declared first. Later edits to widths reach
    // the list only when a test stores a new vector here.
    headless::ItemSizes sizes = std::make_shared<const std::vector<Size<Pixels>>>(widths);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    float gap = 10;

    VirtualFixture()
    {
        build = [this](Window&, App&) {
            headless::VirtualList list(ElementId("cells"), headless::Axis::Horizontal, 5, sizes,
                                       [this](std::size_t s, std::size_t e, Window&, App&) {
                                           ranges.emplace_back(s, e);
                                           ItemElements out;
                                           for (std::size_t i = s; i < e; ++i)
                                               out.push_back(row_block(10, widths[i].width.value));
                                           return out;
                                       });
            list.style().size.width = Length(Pixels(100));
            list.style().size.height = Length(Pixels(20));
            list.style().overflow.x = Overflow::Scroll;
            list.style().gap.width = DefiniteLength(Pixels(gap));
            list.scroll_handle = handle;
            return div().child(std::move(list)).into_any_element();
        };
        // The first frame is drawn here, so a test finds a recorded range and painted quads as
        // soon as the fixture exists.
        draw();
    }
};

TEST(VirtualList, PlacesItemsByCachedExtentsAndRendersOneBeyondTheEdge)
{
    VirtualFixture f;
    // Extents 40, 50, 60, 70, 70: offsets 0, 40, 90, 150, 220; total 290.
    EXPECT_EQ(f.ranges.back(), (std::pair<std::size_t, std::size_t>{0, 4}));
    // Items 0 to 2 start at 0, 40 and 90, inside the 100 px viewport; item 3 starts at 150 and is
    // the one rendered beyond the edge.
    ASSERT_EQ(f.quads().size(), 3u) << "the fourth is rendered but clipped";
    EXPECT_FLOAT_EQ(f.quads()[2].bounds.origin.x.value, 90);
    // The viewport covers 150 to 250, where items 3 and 4 lie; no item follows them, so the range
    // ends at 5.
    f.handle.set_offset({Pixels(-150), Pixels(0)});
    f.draw();
    EXPECT_EQ(f.ranges.back(), (std::pair<std::size_t, std::size_t>{3, 5}));
    EXPECT_FLOAT_EQ(f.quads()[0].bounds.origin.x.value, 0);
    f.handle.set_offset({Pixels(-1000), Pixels(0)});
    f.draw();
    // The limit is 290 - 100 = 190, and the last item starts at 220.
    EXPECT_FLOAT_EQ(f.quads().back().bounds.origin.x.value, 220 - 190) << "an offset past the end is raised";

    // Equal sizes in a new list keep the cached extents, even with another gap.
    f.handle.set_offset({Pixels(0), Pixels(0)});
    // The new gap is hidden by the cache at first: the third item stays at 90 = 30 + 10 + 40 + 10.
    f.gap = 0;
    f.sizes = std::make_shared<const std::vector<Size<Pixels>>>(f.widths);
    f.draw();
    EXPECT_FLOAT_EQ(f.quads()[2].bounds.origin.x.value, 90);
    // Only the height changes, across the scroll axis, yet that is enough to drop the cached
    // extents. With the gap now 0 the third item starts at 30 + 40 = 70.
    f.widths[1].height = Pixels(13);
    f.sizes = std::make_shared<const std::vector<Size<Pixels>>>(f.widths);
    f.draw();
    EXPECT_FLOAT_EQ(f.quads()[2].bounds.origin.x.value, 70) << "a changed size recomputes, with the new gap";
}

TEST(VirtualList, RangeEdges)
{
    // The state is filled in by hand, so its three fields must agree: offsets are running sums of
    // the extents, and total is the sum of them all.
    headless::VirtualListState s;
    s.extents = {10, 10, 10};
    s.offsets = {0, 10, 20};
    s.total = 30;
    EXPECT_EQ(headless::virtual_range(s, 3, 0, 0, 100), (std::pair<std::size_t, std::size_t>{0, 3}))
        << "all items fit";
    // The 5 px viewport covers 15 to 20, inside item 1 (10 to 20); item 2 is the one rendered
    // beyond the edge, so the end is 3.
    EXPECT_EQ(headless::virtual_range(s, 3, 0, -15, 5), (std::pair<std::size_t, std::size_t>{1, 3}));
}

} // namespace
} // namespace headless_test
