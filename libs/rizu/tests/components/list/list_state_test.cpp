/*
 * Checks a list that learns the heights of its items only by rendering them: first the table of
 * entries, sought by index or y and spliced, then the state that lays out, scrolls and follows the
 * end. The layout tests pass the callback of an Items to layout_items, then read the returned
 * layout, the indices the callback recorded, and the content height and anchor left in the state.
 * An entry not measured yet counts as zero high, so the content height covers only what was
 * rendered so far. Tests that scroll or use the scrollbar lay out first and then hand bounds to
 * set_last_layout.
 */
#include <rizu/components/list/list_state.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace rizu {
namespace {

// Items of fixed heights; records which were rendered and which were kept.
struct Items {
    std::vector<float> heights;
    std::vector<std::uint64_t> rendered;
    std::vector<std::uint64_t> kept;

    // The callback holds a pointer to this Items, which must outlive it. Heights are read at each
    // call, so a test may change them between layouts.
    auto measure()
    {
        return [this](std::uint64_t ix, Size<AvailableSpace>, AnyElement* keep) {
            rendered.push_back(ix);
            if (keep)
                kept.push_back(ix);
            // at() throws for an index without a height, so heights must cover every item the list
            // may ask for.
            return Size<Pixels>{px(50), px(heights.at(ix))};
        };
    }
};

std::vector<std::uint64_t> indices(const ItemLayoutResult& r)
{
    std::vector<std::uint64_t> out;
    for (const LaidOutItem& item : r.items)
        out.push_back(item.index);
    return out;
}

// Entry 1 is left unmeasured and is zero high, so it starts at 10 together with entry 2. Seeking y
// = 10 passes over it and lands on 2. A y at or beyond the total of 15 gives the index one past
// the last entry, with the total as its start.
TEST(ListEntriesTest, SeeksByIndexAndY)
{
    ListEntries entries;
    entries.splice(0, 0, 3);
    entries.set(0, ListEntry::measured_as({px(1), px(10)}));
    entries.set(2, ListEntry::measured_as({px(1), px(5)}));
    struct Case {
        float y;
        std::size_t index;
        float start;
    } cases[] = {{0, 0, 0}, {9.99f, 0, 0}, {10, 2, 10}, {14.9f, 2, 10}, {15, 3, 15}, {99, 3, 15}};
    for (const Case& c : cases) {
        auto at = entries.seek_y(c.y);
        EXPECT_EQ(at.index, c.index) << c.y;
        EXPECT_EQ(at.y, c.start) << c.y;
    }
    EXPECT_EQ(entries.seek_index(2).y, 10);
    // An index beyond the end is clamped to the count, 3.
    EXPECT_EQ(entries.seek_index(7).index, 3u);
    EXPECT_EQ(entries.height(), 15);
}

TEST(ListEntriesTest, SplicesAcrossChunksLikeAPlainVector)
{
    ListEntries entries;
    std::vector<float> model;
    // Applies one splice to the entries and to a plain vector. New entries are unmeasured, hence 0
    // in the model. The ranges refer to the list as the calls before left it: its count goes 1000,
    // 403, 401, 701, 731.
    auto splice = [&](std::size_t start, std::size_t end, std::size_t count) {
        entries.splice(start, end, count);
        model.erase(model.begin() + start, model.begin() + end);
        model.insert(model.begin() + start, count, 0.f);
    };
    splice(0, 0, 1000);
    for (std::size_t i = 0; i < model.size(); ++i) {
        // Heights cycle through 1 to 7, so a shifted entry shows up. Small whole numbers add up
        // exactly in float, which lets the sums below be compared with ==.
        model[i] = static_cast<float>(i % 7 + 1);
        entries.set(i, ListEntry::measured_as({px(1), px(model[i])}));
    }
    splice(100, 700, 3);
    splice(0, 2, 0);
    splice(model.size(), model.size(), 300);
    splice(250, 260, 40);
    ASSERT_EQ(entries.count(), model.size());
    float y = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(entries.at(i).height(), model[i]) << i;
        ASSERT_EQ(entries.seek_index(i).y, y) << i;
        y += model[i];
    }
    EXPECT_EQ(entries.height(), y);
}

TEST(ListStateTest, SpliceMovesTheAnchor)
{
    // In order: an anchor inside the replaced range goes to the start of the range and loses its
    // offset; one behind it shifts by the change in count, 7 - 2 + 1 = 6; an insertion right at
    // the anchor pushes it down; a splice behind it leaves it alone.
    struct Case {
        std::size_t start, end, count;
        std::uint64_t anchor;
        ListOffset expected;
    } cases[] = {
        {3, 5, 1, 4, {3, px(0)}},
        {3, 5, 1, 7, {6, px(5)}},
        {0, 0, 2, 0, {2, px(5)}},
        {8, 9, 4, 2, {2, px(5)}},
    };
    for (const Case& c : cases) {
        ListState state(10, ListAlignment::Top, px(0));
        state.set_scroll_anchor(ListOffset{c.anchor, px(5)});
        state.splice(c.start, c.end, c.count);
        EXPECT_EQ(state.scroll_anchor(), c.expected) << c.anchor;
        EXPECT_EQ(state.item_count(), 10 - (c.end - c.start) + c.count);
    }
}

TEST(ListStateTest, TopLayoutRendersTheViewAndMeasuresTheMargin)
{
    Items items{std::vector<float>(100, 10.f)};
    ListState state(100, ListAlignment::Top, px(20));
    ItemLayoutResult r = state.layout_items(px(200), px(35), px(0), px(0), items.measure());
    // Four items of 10 cover the view of 35. Measuring goes on to 35 + 20 = 55, which takes items
    // 4 and 5 as well, but these are not part of the result.
    EXPECT_EQ(indices(r), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(items.rendered, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(state.content_height(), px(60));
    EXPECT_EQ(r.scroll_top, ListOffset{});
    EXPECT_EQ(r.max_item_width, px(50));

    // Measured items in the margin are not rendered again.
    items.rendered.clear();
    state.set_scroll_anchor(ListOffset{2, px(0)});
    r = state.layout_items(px(200), px(35), px(0), px(0), items.measure());
    EXPECT_EQ(indices(r), (std::vector<std::uint64_t>{2, 3, 4, 5}));
    // The view from 20 to 55 renders 2 to 5 again although they are measured. The margin ends at
    // 75, so only 6 and 7 are new.
    EXPECT_EQ(items.rendered, (std::vector<std::uint64_t>{2, 3, 4, 5, 6, 7}));
}

TEST(ListStateTest, ShortContentRestsAtTheStartOrTheEnd)
{
    Items items{{10, 10, 10}};
    ListState top(3, ListAlignment::Top, px(0));
    ItemLayoutResult r = top.layout_items(px(100), px(100), px(0), px(0), items.measure());
    EXPECT_EQ(r.scroll_top, ListOffset{});
    EXPECT_EQ(indices(r), (std::vector<std::uint64_t>{0, 1, 2}));

    ListState bottom(3, ListAlignment::Bottom, px(0));
    r = bottom.layout_items(px(100), px(100), px(0), px(0), items.measure());
    EXPECT_EQ(indices(r), (std::vector<std::uint64_t>{0, 1, 2}));
    // The 30 px of content leave 70 px free above them, expressed as a negative offset into item
    // 0.
    EXPECT_EQ(r.scroll_top, (ListOffset{0, px(-70)}));
    EXPECT_FALSE(bottom.is_anchored());
}

TEST(ListStateTest, EmptyListStaysAtZero)
{
    Items items;
    ListState state(0, ListAlignment::Top, px(10));
    ItemLayoutResult r = state.layout_items(px(100), px(100), px(0), px(0), items.measure());
    EXPECT_TRUE(r.items.empty());
    state.set_last_layout({{}, {px(100), px(100)}}, {});
    // With no item to anchor to, a scroll must still leave the zero offset.
    state.apply_scroll(state.scroll_anchor(), px(100), px(-30));
    EXPECT_EQ(state.scroll_anchor(), ListOffset{});
}

// Without an anchor the layout starts from the end: the last 35 px touch items 16 to 19, the first
// of them partly.
TEST(ListStateTest, BottomAlignedListFollowsTheEnd)
{
    Items items{std::vector<float>(20, 10.f)};
    ListState state(20, ListAlignment::Bottom, px(0));
    ItemLayoutResult r = state.layout_items(px(100), px(35), px(0), px(0), items.measure());
    EXPECT_EQ(indices(r), (std::vector<std::uint64_t>{16, 17, 18, 19}));
    state.set_last_layout({{}, {px(100), px(35)}}, {});

    // Scrolling up anchors, scrolling back to the end follows the end again.
    state.apply_scroll(r.scroll_top, px(35), px(20));
    ASSERT_TRUE(state.is_anchored());
    r = state.layout_items(px(100), px(35), px(0), px(0), items.measure());
    state.apply_scroll(r.scroll_top, px(35), px(-1000));
    EXPECT_FALSE(state.is_anchored());

    // The heights grow before the layout, since the callback looks up the new indices. Being
    // unanchored, the list then shows the new last item, 24.
    items.heights.resize(25, 10.f);
    state.splice(20, 20, 5);
    r = state.layout_items(px(100), px(35), px(0), px(0), items.measure());
    EXPECT_EQ(r.items.back().index, 24u);
}

TEST(ListStateTest, ResettingMeasurementsRendersAgain)
{
    Items items{std::vector<float>(10, 10.f)};
    ListState state(10, ListAlignment::Top, px(0));
    state.layout_items(px(100), px(30), px(0), px(0), items.measure());
    EXPECT_EQ(state.content_height(), px(30));
    state.reset_measurements();
    EXPECT_FALSE(state.entry(0).measured);
    EXPECT_EQ(state.content_height(), px(0));
    items.heights.assign(10, 20.f);
    state.layout_items(px(50), px(30), px(0), px(0), items.measure());
    // Two items of the new height 20 fill the view of 30; a stale height of 10 would give another
    // sum.
    EXPECT_EQ(state.content_height(), px(40));
}

TEST(ListStateTest, ScrollbarDragKeepsTheThumbUnderThePointer)
{
    Items items{std::vector<float>(100, 10.f)};
    ListState state(100, ListAlignment::Top, px(0));
    state.layout_items(px(100), px(50), px(0), px(0), items.measure());
    state.set_last_layout({{}, {px(100), px(50)}}, {});
    // From here until the drag ends, the scrollbar reports the content height of this moment, 50,
    // even as more items get measured.
    state.begin_scrollbar_drag();
    EXPECT_EQ(state.scrollbar_max_offset().height, px(0)); // 50 measured, view 50

    state.set_scroll_anchor(ListOffset{3, px(0)});
    state.layout_items(px(100), px(50), px(0), px(0), items.measure());
    EXPECT_EQ(state.content_height(), px(80));
    EXPECT_EQ(state.scrollbar_max_offset().height, px(0));
    // 30 px are scrolled, less the 30 px by which the content grew from 50 to 80 since the drag
    // began.
    EXPECT_EQ(state.scrollbar_offset().y, px(-(30 - 30)));

    state.end_scrollbar_drag();
    EXPECT_EQ(state.scrollbar_max_offset().height, px(30));
    EXPECT_EQ(state.scrollbar_offset().y, px(-30));
    state.set_scrollbar_offset({px(0), px(-25)});
    // 25 px down is two items of 10 and 5 px into the third.
    EXPECT_EQ(state.scroll_anchor(), (ListOffset{2, px(5)}));
}

TEST(ListStateDeathTest, RendererTouchingItsOwnListAborts)
{
    ListState state(3, ListAlignment::Top, px(0));
    // The callback runs while layout_items holds the state, so the splice must abort. EXPECT_DEATH
    // runs the statement in a child process, and the test itself goes on.
    EXPECT_DEATH(state.layout_items(px(10), px(10), px(0), px(0),
                                    [&](std::uint64_t, Size<AvailableSpace>, AnyElement*) {
                                        state.splice(0, 0, 1);
                                        return Size<Pixels>{px(1), px(1)};
                                    }),
                 "ListState is already borrowed");
}

} // namespace
} // namespace rizu
