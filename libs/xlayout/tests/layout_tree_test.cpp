/*
 * Checks the layout tree from the outside: tests build nodes with styles, call compute_layout on a
 * root and compare the stored sizes and locations with worked-out numbers. They cover ids and
 * their reuse, memory given back after large uses, measure functions, caching and dirty marks,
 * rounding, very deep trees and odd style values. Layouts are read from the tree after a compute,
 * and a child's location is relative to its parent. Two column fixtures serve the relayout tests:
 * CountingColumn records which leaves are measured, and FractionalColumn is compared with a tree
 * built anew. Memory tests read the resident size of the whole process.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>
#include <xlayout/layout_tree.hpp>

#include "text_measure.hpp"

namespace xlayout {
namespace {

// A style with a fixed size in points and defaults elsewhere, which tests also use as a base to
// change one or two fields.
Style sized(float w, float h)
{
    Style s;
    s.size = {Dimension::points(w), Dimension::points(h)};
    return s;
}

// The room offered to a root, not a size forced on it: a 5 x 5 leaf computed in 100 x 100 stays 5
// x 5.
Size<AvailableSpace> definite(float w, float h)
{
    return {AvailableSpace::definite(w), AvailableSpace::definite(h)};
}

// An id pairs a slot index with a version. Removing the node makes the id stale, and the next node
// takes the same index under another version, which is how an old id is told from a new one. The
// size counts live nodes, so it is 1 after the reuse.
TEST(LayoutTree, IdsCarryAnOddVersionAndSlotsAreReused)
{
    LayoutTree tree;
    NodeId a = tree.new_leaf({});
    EXPECT_EQ(a.index(), 0u);
    EXPECT_EQ(a.version() % 2, 1u);
    tree.remove(a);
    EXPECT_FALSE(tree.contains(a));
    NodeId b = tree.new_leaf({});
    EXPECT_EQ(b.index(), a.index());
    EXPECT_NE(b.version(), a.version());
    EXPECT_TRUE(tree.contains(b));
    EXPECT_EQ(tree.size(), 1u);
}

// EXPECT_DEATH runs its statement in a child process, so the parent's tree is still usable for the
// second check.
TEST(LayoutTreeDeathTest, StaleIdsStopTheProcess)
{
    LayoutTree tree;
    NodeId a = tree.new_leaf({});
    tree.clear();
    EXPECT_DEATH(tree.layout(a), "invalid slot map key");
    NodeId b = tree.new_leaf({});
    // Adds two to the upper 32 bits of the key and leaves the lower ones alone. An odd number
    // there stays odd, so the id looks like that of a live node yet matches none.
    NodeId stale{b.key + (2ull << 32)};
    EXPECT_DEATH(tree.new_with_children({}, std::vector<NodeId>{stale}), "invalid slot map key");
}

// After clear the tree must work like a new one: the count is zero, and a leaf added later gets
// its own size.
TEST(LayoutTree, ClearKeepsNothingButStorage)
{
    LayoutTree tree(16);
    for (int i = 0; i < 10; ++i)
        tree.new_leaf({});
    tree.clear();
    EXPECT_EQ(tree.size(), 0u);
    NodeId n = tree.new_leaf(sized(5, 5));
    tree.compute_layout(n, definite(100, 100));
    EXPECT_EQ(tree.layout(n).size, (Size<float>{5, 5}));
}

// Reads the resident memory of this process from Linux's status file, in KiB. atol starts after
// the six characters of "VmRSS:", skips the blanks and stops before the unit. Returns 0 when the
// file or the line cannot be read.
long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Between the two readings lies just a use of one leaf and the clear after it, so the drop has to
// come from those. malloc_trim is not called here, unlike in the next test.
TEST(LayoutTree, AUseFarSmallerThanTheOneBeforeGivesItsRoomBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine";
#endif
    LayoutTree tree;
    for (int i = 0; i < 60'000; ++i)
        tree.new_leaf(sized(1, 1));
    tree.clear();
    // Read after the first clear, so memory that this clear itself returns does not count towards
    // the drop.
    const long large = resident_kib();
    NodeId n = tree.new_leaf(sized(5, 5));
    tree.clear();
    // The drop must exceed 16 MiB, which is about 280 bytes for each of the 60,000 leaves.
    EXPECT_LT(resident_kib(), large - 16 * 1024);
    // Slots given back still never match an old id, and grow again.
    EXPECT_FALSE(tree.contains(n));
    // Grows the tree again after the shrink. The leaves stack to 20,000 points in a root offered
    // 100, and the last one still keeps its 2 x 2 size.
    std::vector<NodeId> many;
    for (int i = 0; i < 10'000; ++i)
        many.push_back(tree.new_leaf(sized(2, 2)));
    NodeId parent = tree.new_with_children({}, many);
    tree.compute_layout(parent, definite(100, 100));
    EXPECT_EQ(tree.layout(many.back()).size, (Size<float>{2, 2}));
}

// The slots themselves go too, not only their styles and caches: a tree
// that laid out a long reply whole once holds about what a tree that never
// did holds. Ids of slots given back never match a node made later at
// their index.
TEST(LayoutTree, AfterAFarSmallerUseTheLargeUsesSlotsAreGivenBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator does not give pages back on malloc_trim";
#endif
    // A small tree is used and cleared first, so its ordinary costs are part of the baseline
    // rather than charged to the large tree.
    LayoutTree small;
    for (int i = 0; i < 100; ++i)
        small.new_leaf(sized(1, 1));
    small.clear();
    // Hands back heap memory freed by earlier work before the baseline is read; otherwise that
    // slack would raise the baseline and loosen the final limit.
    malloc_trim(0);
    const long before = resident_kib();
    LayoutTree tree;
    std::vector<NodeId> old;
    for (int i = 0; i < 100'000; ++i)
        old.push_back(tree.new_leaf(sized(1, 1)));
    // A second use of the same slots: their versions move on.
    tree.clear();
    // Overwrites the ids of the first use, so the later checks are made with ids from the second
    // one.
    for (int i = 0; i < 100'000; ++i)
        old[i] = tree.new_leaf(sized(1, 1));
    tree.clear();
    const long large = resident_kib();
    // Guards the test itself: unless the large use grew the process by more than 8 MiB, the limit
    // below would prove nothing.
    ASSERT_GT(large, before + 8 * 1024);
    tree.new_leaf(sized(5, 5));
    tree.clear();
    // As a window does when idle: freed heap memory handed back.
    malloc_trim(0);
    // The allowance of 5 MiB also has to cover the list of old ids, which is still alive here.
    EXPECT_LT(resident_kib(), before + 5 * 1024);
    // Grown again past the old ids' indexes, none of them matches.
    std::vector<NodeId> again;
    for (int i = 0; i < 100'000; ++i)
        again.push_back(tree.new_leaf(sized(3, 3)));
    // Samples an early, a middle and the last position. Each old id must be refused while the new
    // id at the same position is accepted.
    for (std::size_t i : {std::size_t{5000}, std::size_t{50'000}, std::size_t{99'999}}) {
        EXPECT_FALSE(tree.contains(old[i])) << i;
        EXPECT_TRUE(tree.contains(again[i])) << i;
    }
    NodeId parent = tree.new_with_children({}, again);
    tree.compute_layout(parent, definite(100, 100));
    EXPECT_EQ(tree.layout(again.back()).size, (Size<float>{3, 3}));
}

// The move happens through new_with_children: naming a child that already has a parent takes it
// out of that parent's list. Removing a parent leaves the child in the tree, with no parent.
TEST(LayoutTree, SetChildrenMovesAChildFromItsOldParent)
{
    LayoutTree tree;
    NodeId child = tree.new_leaf(sized(10, 10));
    NodeId first = tree.new_with_children({}, std::vector<NodeId>{child});
    NodeId second = tree.new_with_children({}, std::vector<NodeId>{child});
    EXPECT_TRUE(tree.children(first).empty());
    ASSERT_EQ(tree.children(second).size(), 1u);
    EXPECT_EQ(tree.parent(child), second);
    tree.remove(second);
    EXPECT_FALSE(tree.parent(child).has_value());
}

// With no size, children or measure function, just the padding is left: 3 + 4 across and 5 + 6
// down give 7 x 11. Rect lists left, right, top, bottom.
TEST(LayoutTree, EmptyLeafIsGovernedByItsStyleAlone)
{
    LayoutTree tree;
    Style s;
    s.padding = {LengthPercentage::points(3), LengthPercentage::points(4), LengthPercentage::points(5),
                 LengthPercentage::points(6)};
    NodeId leaf = tree.new_leaf(s);
    tree.compute_layout(leaf, {AvailableSpace::max_content(), AvailableSpace::max_content()});
    EXPECT_EQ(tree.layout(leaf).size, (Size<float>{7, 11}));
}

// Padding of 5 and a border of 1 on each side take 12 points across. The function must see sizes
// without them, and the tree adds them back: the measured 20 x 8 becomes a box of 32 x 8.
TEST(LayoutTree, MeasureSeesTheContentBoxAndItsRoom)
{
    LayoutTree tree;
    std::vector<std::pair<Size<OptionalFloat>, Size<AvailableSpace>>> calls;
    Style s;
    s.padding = {LengthPercentage::points(5), LengthPercentage::points(5), LengthPercentage::points(0),
                 LengthPercentage::points(0)};
    s.border = {LengthPercentage::points(1), LengthPercentage::points(1), LengthPercentage::points(0),
                LengthPercentage::points(0)};
    NodeId leaf = tree.new_leaf_with_measure(s, [&](Size<OptionalFloat> known, Size<AvailableSpace> avail) {
        calls.push_back({known, avail});
        return Size<float>{20, 8};
    });
    Style column;
    column.display = Display::Flex;
    column.flex_direction = FlexDirection::Column;
    // Keeps the leaf at its fit-content width; the default could stretch it over the column, and
    // 32 would not be the result.
    column.align_items = AlignItems::FlexStart;
    NodeId root = tree.new_with_children(column, std::vector<NodeId>{leaf});
    tree.compute_layout(root, definite(200, 100));
    // Without a recorded call the loop below would check nothing and pass.
    ASSERT_FALSE(calls.empty());
    for (const auto& [known, avail] : calls) {
        if (known.width) {
            EXPECT_EQ(*known.width, 20) << "the fit-content width, less padding and border";
        } else if (avail.width.is_definite()) {
            // Of the 200 points offered, 188 remain for the content.
            EXPECT_EQ(avail.width.value, 200 - 12);
        }
    }
    EXPECT_EQ(tree.layout(leaf).size, (Size<float>{32, 8}));
}

// Leaves made for measuring but given no function use the one passed to compute_layout, which
// tells them apart by id. With widths 10 and 30 in a row, the second leaf starts at x = 10.
TEST(LayoutTree, ComputeTimeMeasureServesMeasuredNodesWithoutTheirOwn)
{
    LayoutTree tree;
    NodeId a = tree.new_leaf_with_measure({});
    NodeId b = tree.new_leaf_with_measure({});
    Style row;
    row.display = Display::Flex;
    NodeId root = tree.new_with_children(row, std::vector<NodeId>{a, b});
    tree.compute_layout(root, definite(100, 100), [&](NodeId id, Size<OptionalFloat>, Size<AvailableSpace>) {
        return id == a ? Size<float>{10, 4} : Size<float>{30, 6};
    });
    EXPECT_EQ(tree.layout(a).size.width, 10);
    EXPECT_EQ(tree.layout(b).location.x, 10);
    EXPECT_EQ(tree.layout(b).size.width, 30);
    // Without a function a measured node is an empty box.
    tree.mark_dirty(a);
    // The measure function is not part of the nodes, so the tree cannot notice that it is gone.
    // Both leaves are marked to keep the sizes of the first pass from being served out of the
    // cache.
    tree.mark_dirty(b);
    tree.compute_layout(root, definite(100, 100));
    EXPECT_EQ(tree.layout(b).size.width, 0);
}

// The width of 50 comes from the room offered, so the NaN must not reach the result, and the
// negative height ends as 0.
TEST(LayoutTree, BrokenMeasureResultsCountAsEmpty)
{
    LayoutTree tree;
    NodeId leaf = tree.new_leaf_with_measure({}, [](Size<OptionalFloat>, Size<AvailableSpace>) {
        return Size<float>{NAN, -5};
    });
    tree.compute_layout(leaf, definite(50, 50));
    EXPECT_EQ(tree.layout(leaf).size, (Size<float>{50, 0}));
}

// A chat-like column whose rows count their measurements.
struct CountingColumn {
    LayoutTree tree;
    NodeId root;
    std::vector<NodeId> texts;
    std::vector<NodeId> rows;
    // Words per row, read at the time of measuring. A change shows after mark_dirty on that row's
    // text, since the tree does not see this list.
    std::vector<int> words;
    int calls = 0;
    std::vector<int> measured; // leaves measured, by row

    explicit CountingColumn(int count)
    {
        Style column;
        column.display = Display::Flex;
        column.flex_direction = FlexDirection::Column;
        Style row;
        row.display = Display::Flex;
        row.gap.width = LengthPercentage::points(4);
        Style text;
        text.flex_grow = 1;
        text.flex_shrink = 1;
        words.assign(count, 6);
        for (int i = 0; i < count; ++i) {
            NodeId t = tree.new_leaf_with_measure(text, [this, i](Size<OptionalFloat> k, Size<AvailableSpace> a) {
                ++calls;
                measured.push_back(i);
                return testing::TextMeasure{words[i], 20, 10}(k, a);
            });
            texts.push_back(t);
            rows.push_back(tree.new_with_children(row, std::vector<NodeId>{tree.new_leaf(sized(16, 16)), t}));
        }
        root = tree.new_with_children(column, rows);
    }
};

// At 120 wide the text has 120 - 16 - 4 = 100 points, which fits five words, so six words take two
// lines and a row is 20 high. Row 10 thus starts at 200.
TEST(LayoutTree, RelayoutAfterOneLeafChangesOnlyRemeasuresThatLeaf)
{
    CountingColumn c(50);
    c.tree.compute_layout(c.root, definite(120, 1000));
    // A lower bound, because one pass may measure a leaf more than once.
    EXPECT_GE(c.calls, 50);
    EXPECT_EQ(c.tree.layout(c.rows[10]).location.y, 200);

    c.calls = 0;
    c.tree.compute_layout(c.root, definite(120, 1000));
    EXPECT_EQ(c.calls, 0) << "an unchanged tree is served from the cache";

    c.words[3] = 25; // five lines at 100 px
    c.tree.mark_dirty(c.texts[3]);
    // The mark climbs to the ancestors, or the root would answer from its cache; leaves in other
    // rows stay unmarked.
    EXPECT_TRUE(c.tree.is_dirty(c.root));
    EXPECT_FALSE(c.tree.is_dirty(c.texts[4]));
    c.measured.clear();
    c.tree.compute_layout(c.root, definite(120, 1000));
    ASSERT_FALSE(c.measured.empty());
    for (int row : c.measured)
        EXPECT_EQ(row, 3) << "only the changed leaf is measured again";
    EXPECT_EQ(c.tree.layout(c.rows[3]).size.height, 50);
    // Row 3 grew from 20 to 50, which pushes the rows below it down by 30.
    EXPECT_EQ(c.tree.layout(c.rows[10]).location.y, 230);
}

// At 120 the text wraps to two lines, so the row is 20 high. At 300 it has 280 points, six words
// fit on one line of 10, and the box of 16 sets the height. No node is marked dirty between the
// passes.
TEST(LayoutTree, ChangedAvailableSpaceRecomputes)
{
    CountingColumn c(3);
    c.tree.compute_layout(c.root, definite(120, 1000));
    EXPECT_EQ(c.tree.layout(c.rows[0]).size.height, 20);
    c.tree.compute_layout(c.root, definite(300, 1000));
    EXPECT_EQ(c.tree.layout(c.rows[0]).size.height, 16);
    EXPECT_EQ(c.tree.layout(c.texts[0]).size.width, 280);
}

// Computing a row as a root overwrites the layouts below it, and computing the real root again
// must restore them, including the row's offset of 20.
TEST(LayoutTree, AnyNodeComputesAsARootRepeatedly)
{
    CountingColumn c(3);
    c.tree.compute_layout(c.root, definite(120, 1000));
    Layout before = c.tree.layout(c.texts[1]);

    // A row laid out on its own under min-content: the text takes its widest word.
    c.tree.compute_layout(c.rows[1], {AvailableSpace::min_content(), AvailableSpace::min_content()});
    EXPECT_EQ(c.tree.layout(c.rows[1]).location, (Point<float>{0, 0}));
    EXPECT_EQ(c.tree.layout(c.texts[1]).size.width, 20);
    // 16 for the box, 4 for the gap and 20 for one word. Six words on a line each make the height
    // of 60.
    EXPECT_EQ(c.tree.layout(c.rows[1]).size.width, 40);
    EXPECT_EQ(c.tree.layout(c.rows[1]).size.height, 60);

    c.tree.compute_layout(c.root, definite(120, 1000));
    EXPECT_EQ(c.tree.layout(c.texts[1]), before);
    EXPECT_EQ(c.tree.layout(c.rows[1]).location.y, 20);
}

// Edges are rounded, not heights. They lie at 0, 10.4, 20.8 and 31.2 and snap to 0, 10, 21 and 31,
// so the heights are 10, 11 and 10. Rounding each height alone would give 10 three times, and the
// sum would miss the root's 31.
TEST(LayoutTree, RoundingSnapsAccumulatedEdges)
{
    LayoutTree tree;
    std::vector<NodeId> kids;
    for (int i = 0; i < 3; ++i)
        kids.push_back(tree.new_leaf(sized(10, 10.4f)));
    NodeId root = tree.new_with_children({}, kids);
    tree.compute_layout(root, definite(100, 100));
    float y = 0;
    std::vector<float> heights;
    for (NodeId k : kids) {
        EXPECT_EQ(tree.layout(k).location.y, y) << "no gap and no overlap between neighbours";
        y += tree.layout(k).size.height;
        heights.push_back(tree.layout(k).size.height);
    }
    EXPECT_EQ(heights, (std::vector<float>{10, 11, 10}));
    EXPECT_EQ(tree.layout(root).size.height, 31);
    // The exact values stay readable beside the rounded ones.
    EXPECT_FLOAT_EQ(tree.unrounded_layout(kids[2]).location.y, 20.8f);

    tree.set_rounding(false);
    tree.compute_layout(root, definite(100, 100));
    EXPECT_FLOAT_EQ(tree.layout(kids[1]).size.height, 10.4f);
}

// A hidden node and its descendants get an empty layout and take no room, so the next sibling
// moves to y = 0. Showing the node again needs no mark_dirty call: set_style is enough for the
// relayout to pick it up.
TEST(LayoutTree, DisplayNoneHidesTheWholeSubtree)
{
    LayoutTree tree;
    NodeId inner = tree.new_leaf(sized(10, 10));
    Style hidden = sized(50, 50);
    hidden.display = Display::None;
    NodeId middle = tree.new_with_children(hidden, std::vector<NodeId>{inner});
    NodeId after = tree.new_leaf(sized(10, 10));
    NodeId root = tree.new_with_children({}, std::vector<NodeId>{middle, after});
    tree.compute_layout(root, definite(100, 100));
    EXPECT_EQ(tree.layout(middle), Layout{});
    EXPECT_EQ(tree.layout(inner), Layout{});
    EXPECT_EQ(tree.layout(after).location.y, 0);
    EXPECT_EQ(tree.layout(root).size.height, 10);

    // Shown again after a style change.
    tree.set_style(middle, sized(50, 50));
    tree.compute_layout(root, definite(100, 100));
    EXPECT_EQ(tree.layout(inner).size, (Size<float>{10, 10}));
    EXPECT_EQ(tree.layout(after).location.y, 50);
}

TEST(LayoutTree, GridPlacementsOutsideTheExplicitGridAddTracks)
{
    LayoutTree tree;
    Style grid;
    grid.display = Display::Grid;
    grid.grid_template_columns = GridTemplate{2, GridTrackMin::Zero};
    Style before = sized(10, 10);
    before.grid_column = {GridPlacement::line(-4), GridPlacement::automatic()};
    Style far = sized(10, 10);
    far.grid_column = {GridPlacement::line(5), GridPlacement::span(1)};
    NodeId a = tree.new_leaf(before);
    NodeId b = tree.new_leaf(far);
    NodeId root = tree.new_with_children(grid, std::vector<NodeId>{a, b});
    tree.compute_layout(root, definite(200, 100));
    // Columns: one implicit before, two 1fr, two implicit after; auto tracks
    // take their content, the fr columns the rest.
    EXPECT_EQ(tree.layout(a).location.x, 0);
    // The last column is as wide as its 10-point item, so it starts at 200 - 10.
    EXPECT_EQ(tree.layout(b).location.x, 190);
}

} // namespace
} // namespace xlayout

namespace xlayout {
namespace {

// A column of wrapping rows with fractional sizes, rebuilt from `words`.
struct FractionalColumn {
    LayoutTree tree;
    NodeId root;
    // `all` lists row, box and text for each row and the root last. Trees built from equally long
    // word lists thus hold matching nodes at the same index.
    std::vector<NodeId> texts, all;

    explicit FractionalColumn(const std::vector<int>& words)
    {
        Style column;
        column.display = Display::Flex;
        column.flex_direction = FlexDirection::Column;
        column.padding.top = LengthPercentage::points(0.3f);
        column.gap.height = LengthPercentage::points(1.45f);
        Style row;
        row.display = Display::Flex;
        row.gap.width = LengthPercentage::points(2.2f);
        Style grow;
        grow.flex_grow = 1;
        std::vector<NodeId> rows;
        for (int n : words) {
            // The measure object holds its own word count, so changing the text later means
            // calling set_measure.
            NodeId t = tree.new_leaf_with_measure(grow, testing::TextMeasure{n, 7.3f, 10.7f});
            texts.push_back(t);
            NodeId icon = tree.new_leaf(sized(13.5f, 9.25f));
            rows.push_back(tree.new_with_children(row, std::vector<NodeId>{icon, t}));
            all.insert(all.end(), {rows.back(), icon, t});
        }
        root = tree.new_with_children(column, rows);
        all.push_back(root);
    }
};

// A tree changed step by step must agree with one built from the same words, in both rounded and
// exact layouts. The comparison has no tolerance, so a stale cache entry or a different order of
// float sums would show.
TEST(LayoutTree, IncrementalRelayoutMatchesAFreshTree)
{
    std::vector<int> words = {3, 14, 1, 27, 8, 5, 19, 2};
    FractionalColumn live(words);
    live.tree.compute_layout(live.root, definite(97.5f, 500));
    for (int step = 0; step < 12; ++step) {
        // Steps of five around eight rows reach each row once in the first eight steps: 0, 5, 2,
        // 7, 4, 1, 6, 3. The next line keeps the count between 1 and 31.
        std::size_t at = static_cast<std::size_t>(step * 5) % words.size();
        words[at] = 1 + (words[at] * 7 + step) % 31;
        live.tree.set_measure(live.texts[at], testing::TextMeasure{words[at], 7.3f, 10.7f});
        // Each fourth step is laid out at another width, so the cache also meets a change of room
        // together with a change of text.
        float width = step % 4 == 3 ? 120.25f : 97.5f;
        live.tree.compute_layout(live.root, definite(width, 500));

        FractionalColumn fresh(words);
        fresh.tree.compute_layout(fresh.root, definite(width, 500));
        for (std::size_t i = 0; i < live.all.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(step) + " node " + std::to_string(i));
            EXPECT_EQ(live.tree.layout(live.all[i]), fresh.tree.layout(fresh.all[i]));
            EXPECT_EQ(live.tree.unrounded_layout(live.all[i]), fresh.tree.unrounded_layout(fresh.all[i]));
        }
    }
}

} // namespace
} // namespace xlayout

namespace xlayout {
namespace {

// Left padding of 10 percent refers to the parent's width, so the leaf sits at 20 in 200 and at 40
// in 400. Nine pairs of display modes are tried, since each mode may store results in its own way.
TEST(LayoutTree, PercentagesFollowTheParentAfterARelayoutAtAnotherSize)
{
    for (Display outer : {Display::Block, Display::Flex, Display::Grid}) {
        for (Display inner : {Display::Block, Display::Flex, Display::Grid}) {
            SCOPED_TRACE(::testing::Message() << "root " << int(outer) << ", child " << int(inner));
            LayoutTree tree;
            NodeId leaf = tree.new_leaf(sized(10, 10));
            Style boxed = sized(100, 10);
            boxed.display = inner;
            boxed.padding.left = LengthPercentage::percent(0.1f);
            NodeId child = tree.new_with_children(boxed, std::vector<NodeId>{leaf});
            Style full;
            full.display = outer;
            full.size.width = Dimension::percent(1.0f);
            NodeId root = tree.new_with_children(full, std::vector<NodeId>{child});

            tree.compute_layout(root, definite(200, 100));
            EXPECT_EQ(tree.layout(leaf).location.x, 20);
            // The child's own size is the same at 400: only its padding changes.
            tree.compute_layout(root, definite(400, 100));
            EXPECT_EQ(tree.layout(root).size.width, 400);
            EXPECT_EQ(tree.layout(leaf).location.x, 40);
            // Going back to the first width checks that results stored for 400 are not reused.
            tree.compute_layout(root, definite(200, 100));
            EXPECT_EQ(tree.layout(leaf).location.x, 20);
        }
    }
}

// Every size and location below `node` is a finite number, not negative.
void expect_sound_layouts(const LayoutTree& tree, NodeId node)
{
    const Layout& l = tree.layout(node);
    for (float v : {l.location.x, l.location.y, l.size.width, l.size.height})
        EXPECT_TRUE(std::isfinite(v) && v >= 0) << v;
    // The recursion goes as deep as the tree, which suits the three-level trees it is used on
    // here.
    for (NodeId child : tree.children(node))
        expect_sound_layouts(tree, child);
}

// Runs `fn` on a thread of its own with a small stack, as a worker might have.
void on_small_stack(const std::function<void()>& fn)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Set explicitly, because the usual default for a thread is far larger and would not put the
    // depth to the test.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and gets `fn`
    // through the void pointer. The const removed for the call is put back here before use.
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
    // `fn` is passed by address, so the caller must wait here until the thread has finished with
    // it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A stack of 256 KiB leaves about 13 bytes for each of 20,000 levels, so the layout cannot keep a
// call frame per level on it. Just compute_layout runs on the small stack; building and checking
// happen on the test's own thread.
TEST(LayoutTree, TreesFarDeeperThanTheStackLayOutWhole)
{
    // Block, flex and grid containers in turn, each one point of padding
    // above its only child, around a 10 x 10 leaf.
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer keeps one call stack of at most 65,536 frames across
    // the grown stacks; this many levels still pass the small stack far.
    constexpr int depth = 4000;
#else
    constexpr int depth = 20000;
#endif
    LayoutTree tree;
    NodeId leaf = tree.new_leaf(sized(10, 10));
    NodeId top = leaf;
    const Display kinds[] = {Display::Block, Display::Flex, Display::Grid};
    // Builds from the inside out: each new container takes the previous top as its child.
    for (int level = 0; level < depth; ++level) {
        Style s;
        s.display = kinds[level % 3];
        s.padding.top = LengthPercentage::points(1);
        top = tree.new_with_children(s, std::vector<NodeId>{top});
    }
    NodeId root = tree.new_with_children({}, std::vector<NodeId>{top});
    on_small_stack([&] { tree.compute_layout(root, definite(100, 100000)); });
    // One point of padding for each level plus the leaf's 10.
    EXPECT_EQ(tree.layout(root).size.height, depth + 10);
    EXPECT_EQ(tree.layout(leaf).size, (Size<float>{10, 10}));
    EXPECT_EQ(tree.layout(leaf).location.y, 1);
    EXPECT_EQ(tree.layout(*tree.parent(leaf)).size.height, 11);

    // Hidden whole, every level down to the leaf.
    Style hidden;
    hidden.display = Display::None;
    // Replaces the outermost container's whole style. Hiding has to reach the leaf through the
    // same number of levels, so it runs on the small stack too.
    tree.set_style(top, hidden);
    on_small_stack([&] { tree.compute_layout(root, definite(100, 100000)); });
    EXPECT_EQ(tree.layout(root).size.height, 0);
    EXPECT_EQ(tree.layout(leaf), Layout{});
}

// The exact layouts are left open; the rule is that computing finishes and yields finite sizes and
// locations that are not negative. Each odd style is put on a leaf, its parent and the root at
// once.
TEST(LayoutTree, OddStylesLayOutWithoutFailing)
{
    struct Case {
        const char* name;
        Style style;
    };
    std::vector<Case> cases;
    {
        Style s;
        s.size = {Dimension::points(-20), Dimension::points(NAN)};
        cases.push_back({"negative and NaN sizes", s});
    }
    {
        Style s;
        s.display = Display::Grid;
        s.grid_template_columns = GridTemplate{0, GridTrackMin::Zero};
        s.grid_row = {GridPlacement::line(-32000), GridPlacement::span(0)};
        cases.push_back({"empty template and far negative line", s});
    }
    {
        Style s;
        s.display = Display::Flex;
        s.flex_wrap = FlexWrap::Wrap;
        s.flex_grow = -3;
        s.flex_shrink = -1;
        // The minimum is above the maximum on purpose, so the two limits cannot both be met.
        s.min_size.width = Dimension::points(500);
        s.max_size.width = Dimension::points(100);
        cases.push_back({"negative factors and crossed limits", s});
    }
    {
        Style s;
        s.aspect_ratio = 0.0f;
        s.size.width = Dimension::points(10);
        cases.push_back({"zero aspect ratio", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutTree tree;
        std::vector<NodeId> kids;
        for (int i = 0; i < 3; ++i)
            kids.push_back(tree.new_with_children(c.style, std::vector<NodeId>{tree.new_leaf(c.style)}));
        Style container = c.style;
        for (Display d : {Display::Block, Display::Flex, Display::Grid}) {
            // Only the display mode changes; the container keeps the rest of the odd style.
            container.display = d;
            NodeId root = tree.new_with_children(container, kids);
            tree.compute_layout(root, definite(200, 200));
            expect_sound_layouts(tree, root);
            // Repeats the check with no definite room, where sizes have to come from the content.
            tree.compute_layout(root, {AvailableSpace::min_content(), AvailableSpace::max_content()});
            expect_sound_layouts(tree, root);
            // Removing the root leaves its children in the tree, ready to go under the container
            // of the next mode.
            tree.remove(root);
        }
    }
}

} // namespace
} // namespace xlayout
