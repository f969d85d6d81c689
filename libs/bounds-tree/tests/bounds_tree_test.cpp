/*
 * Checks the tree through its inspection calls. check_subtree recurses from a node, compares each
 * internal node with its children, and returns the highest order and the number of leaves, which
 * the random test holds against the number of inserts. The fixed cases pin down the numbering, the
 * strictness of overlap and the way a full node takes another leaf.
 */
#include <gtest/gtest.h>

#include <random>

#include "bounds-tree/bounds_tree.hpp"

using namespace bounds_tree;

namespace {

struct Summary {
    std::uint32_t max_order = 0;
    std::size_t leaves = 0;
};

// Checks every invariant below `index` and returns the subtree's summary.
Summary check_subtree(const BoundsTree& tree, std::uint32_t index)
{
    const auto& node = tree.nodes()[index];
    if (node.is_leaf())
        return {node.max_order, 1};
    const auto& children = tree.children(node);
    EXPECT_GE(children.count, 2u);
    EXPECT_LE(children.count, BoundsTree::max_children);
    Summary total;
    std::uint32_t last_max = 0;
    for (std::uint8_t i = 0; i < children.count; ++i) {
        const auto& child = tree.nodes()[children.nodes[i]];
        EXPECT_EQ(children.bounds[i], child.bounds) << "the parent's copy of a child's bounds is stale";
        // Far corners are sums of floats, so allow their rounding.
        constexpr float slack = 1e-3f;
        // The near edges are compared exactly because a union takes the smaller of two stored
        // origins unchanged; just the far edges pass through additions and subtractions that can
        // round.
        EXPECT_TRUE(child.bounds.x >= node.bounds.x && child.bounds.y >= node.bounds.y
                    && child.bounds.x + child.bounds.width <= node.bounds.x + node.bounds.width + slack
                    && child.bounds.y + child.bounds.height <= node.bounds.y + node.bounds.height + slack)
            << "a child lies outside its parent";
        Summary s = check_subtree(tree, children.nodes[i]);
        total.max_order = std::max(total.max_order, s.max_order);
        total.leaves += s.leaves;
        // Taken from the recursion rather than from the child's stored order, so a wrong stored
        // value cannot hide a misplaced child.
        if (i + 1 == children.count)
            last_max = s.max_order;
    }
    EXPECT_EQ(node.max_order, total.max_order);
    EXPECT_EQ(last_max, total.max_order) << "the highest child must sit in the last slot";
    return total;
}

} // namespace

TEST(BoundsTree, OrdersCountUpFromOneAndRestartAfterClear)
{
    BoundsTree tree;
    EXPECT_EQ(tree.insert({0, 0, 10, 10}), 1u);
    EXPECT_EQ(tree.insert({100, 100, 10, 10}), 2u);
    // This rectangle overlaps the first and not the second, yet still gets 3: the order depends on
    // the count of inserts, not on overlap.
    EXPECT_EQ(tree.insert({5, 5, 10, 10}), 3u);
    tree.clear();
    EXPECT_FALSE(tree.root());
    EXPECT_EQ(tree.insert({100, 100, 10, 10}), 1u);
}

TEST(BoundsTree, OverlapIsStrict)
{
    struct Case {
        Rect a, b;
        bool overlap;
    };
    // With touching edges the test 10 < 0 + 10 fails. In the last case the empty rectangle lies on
    // the other's left edge, so 0 < 0 + 0 fails.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {0, 10, 10, 10}, false},
        {{0, 0, 10, 10}, {9.5f, 9.5f, 1, 1}, true},
        {{0, 0, 10, 10}, {2, 2, 1, 1}, true},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bounds_intersect(c.a, c.b), c.overlap);
        EXPECT_EQ(bounds_intersect(c.b, c.a), c.overlap);
    }
    // The union spans x from 0 to 6 and y from -2 to 1, hence width 6 and height 3.
    EXPECT_EQ(bounds_union({0, 0, 1, 1}, {5, -2, 1, 1}), (Rect{0, -2, 6, 3}));
}

TEST(BoundsTree, ThirteenthLeafSplitsTheChosenSlot)
{
    BoundsTree tree;
    for (int i = 0; i < 12; ++i)
        tree.insert({static_cast<float>(i * 20), 0, 10, 10});
    const auto& root = tree.nodes()[*tree.root()];
    ASSERT_FALSE(root.is_leaf());
    EXPECT_EQ(tree.children(root).count, 12);
    // Slot 0 costs 10 + 10 = 20 and slot 1 costs 30 + 10 = 40, so slot 0 is chosen. The node is
    // full, so a pair replaces the leaf there, and its order 13 moves it to slot 11.
    EXPECT_EQ(tree.insert({0, 0, 10, 10}), 13u);
    // Looked up again because insert may reallocate the vectors, which would leave `root`
    // dangling.
    const auto& after = tree.children(tree.nodes()[*tree.root()]);
    EXPECT_EQ(after.count, 12);
    const auto& last = tree.nodes()[after.nodes[11]];
    ASSERT_FALSE(last.is_leaf());
    EXPECT_EQ(last.max_order, 13u);
    // The new pair holds the first rectangle's leaf (closest) and the new one.
    EXPECT_EQ(tree.nodes()[tree.children(last).nodes[0]].max_order, 1u);
    EXPECT_EQ(tree.nodes()[tree.children(last).nodes[1]].max_order, 13u);
    check_subtree(tree, *tree.root());
}

TEST(BoundsTree, RandomInsertsKeepEveryInvariant)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(0, 2000);
    std::uniform_real_distribution<float> extent(0, 120);
    BoundsTree tree;
    for (int round = 0; round < 3; ++round) {
        tree.clear();
        // The rounds insert 500, 2000 and 3500 rectangles, so the later ones refill and then
        // outgrow storage kept by clear().
        const std::uint32_t count = 500 + 1500 * round;
        for (std::uint32_t i = 1; i <= count; ++i)
            ASSERT_EQ(tree.insert({pos(rng), pos(rng), extent(rng), extent(rng)}), i);
        Summary s = check_subtree(tree, *tree.root());
        EXPECT_EQ(s.leaves, count);
        EXPECT_EQ(s.max_order, count);
    }
}
