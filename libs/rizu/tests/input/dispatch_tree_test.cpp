/*
 * Exercises DispatchTree, which holds the nodes that key input travels through. A push adds a node
 * under the active one and makes it active, the setters and listener calls write to the active
 * node, and a pop goes back to its parent. The tests build small trees this way, then jump between
 * nodes, move ranges into another tree, cut off the tail and measure the memory kept after a
 * clear.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <rizu/frame.hpp>

namespace {

using namespace rizu;

FocusId focus_id(std::uint32_t index)
{
    return FocusId{index, 1};
}

EntityId view_id(std::uint32_t index)
{
    return EntityId{index, 1};
}

KeyContext context(std::string_view text)
{
    return KeyContext::parse(text);
}

// Reads only the first entry of each context, so every context passed in must hold at least one.
std::vector<std::string> names(const std::vector<KeyContext>& contexts)
{
    std::vector<std::string> out;
    for (const auto& c : contexts)
        out.emplace_back(c.entries().at(0).key.view());
    return out;
}

// root(A) { left(B) { leaf(C) }, right }
struct Tree : ::testing::Test {
    DispatchTree tree;
    DispatchNodeId root = 0, left = 0, leaf = 0, right = 0;

    // Ids follow push order: root 0, left 1, leaf 2, right 3. The range tests rely on this, as
    // left to right + 1 covers exactly the last three. Every node is popped again, so a test
    // begins with no active node.
    Tree()
    {
        root = tree.push_node();
        tree.set_key_context(context("A"));
        left = tree.push_node();
        tree.set_key_context(context("B"));
        tree.set_view_id(view_id(1));
        leaf = tree.push_node();
        tree.set_key_context(context("C"));
        tree.set_focus_id(focus_id(3));
        tree.pop_node();
        tree.pop_node();
        right = tree.push_node();
        tree.set_focus_id(focus_id(4));
        tree.pop_node();
        tree.pop_node();
    }
};

TEST_F(Tree, SetActiveNodeReturnsToANodeWithItsPath)
{
    // Active at the leaf, then its parent's sibling: pops to the root.
    tree.set_active_node(leaf);
    tree.set_active_node(right);
    EXPECT_EQ(tree.node(tree.push_node()).parent, right);
    // The stack holds root, right and the new node, so three pops empty it.
    tree.pop_node();
    tree.pop_node();
    tree.pop_node();
    EXPECT_FALSE(tree.active_node());

    // From an empty stack the whole path is rebuilt, contexts root first.
    tree.set_active_node(leaf);
    DispatchNodeId child = tree.push_node();
    EXPECT_EQ(tree.node(child).parent, leaf);
    EXPECT_EQ(names(tree.context_stack(child)), (std::vector<std::string>{"A", "B", "C"}));
    tree.set_view_id(view_id(1));
    // The view of `left` is still the innermost one: nothing recorded.
    EXPECT_FALSE(tree.node(child).view_id);
    EXPECT_EQ(tree.view_node(view_id(1)), left);
}

TEST_F(Tree, PathsAndFocusContainment)
{
    EXPECT_EQ(tree.dispatch_path(root).size(), 1u);
    auto path = tree.dispatch_path(leaf);
    EXPECT_EQ(std::vector(path.begin(), path.end()), (std::vector<DispatchNodeId>{root, left, leaf}));
    // No node has id 99, yet the path has one entry instead of being empty.
    EXPECT_EQ(tree.dispatch_path(99).size(), 1u);

    // The two nodes pushed next are nested, so focus 5 contains focus 6 but not the reverse.
    tree.set_active_node(root);
    tree.push_node();
    tree.set_focus_id(focus_id(5));
    tree.push_node();
    tree.set_focus_id(focus_id(6));
    EXPECT_TRUE(tree.focus_contains(focus_id(5), focus_id(6)));
    EXPECT_FALSE(tree.focus_contains(focus_id(6), focus_id(5)));
    EXPECT_FALSE(tree.focus_contains(focus_id(3), focus_id(4)));
    // An id that no node holds still contains itself, but not a focus that has a node.
    EXPECT_TRUE(tree.focus_contains(focus_id(42), focus_id(42)));
    EXPECT_FALSE(tree.focus_contains(focus_id(42), focus_id(6)));

    // The same focus id on a later node moves the mapping there.
    DispatchNodeId later = tree.push_node();
    tree.set_focus_id(focus_id(3));
    EXPECT_EQ(tree.node_for_focus(focus_id(3)), later);
}

TEST_F(Tree, TransferMovesARangeWithItsShapeAndListeners)
{
    // The leaf must be active while the listeners are added. Its whole path is on the stack, hence
    // the three pops after them.
    tree.set_active_node(leaf);
    tree.on_key_event([](const AnyInputEvent&, DispatchPhase, Window&, App&) {});
    tree.on_modifiers_changed([](const ModifiersChangedEvent&, Window&, App&) {});
    tree.on_action(type_id_of<int>(), [](const Action&, DispatchPhase, Window&, App&) {});
    tree.pop_node();
    tree.pop_node();
    tree.pop_node();

    DispatchTree next;
    DispatchNodeId host = next.push_node();
    next.set_key_context(context("Host"));
    // Nodes left..right: left's parent (the root) is outside the range.
    EXPECT_FALSE(next.transfer_range(tree, left, right + 1, std::nullopt));
    ASSERT_EQ(next.len(), 4u);
    // Host fills id 0, so the moved nodes get 1, 2 and 3. Left and right hang under host, the
    // active node, while leaf stays under left.
    EXPECT_EQ(next.node(1).parent, host);
    EXPECT_EQ(next.node(2).parent, 1u);
    EXPECT_EQ(next.node(3).parent, host);
    EXPECT_EQ(names(next.context_stack(2)), (std::vector<std::string>{"Host", "B", "C"}));
    EXPECT_EQ(next.node(2).key_listeners.size(), 1u);
    EXPECT_EQ(next.node(2).modifiers_changed_listeners.size(), 1u);
    EXPECT_EQ(next.node(2).action_listeners.size(), 1u);
    // The listeners are moved, not copied, so the source node is left without them.
    EXPECT_TRUE(tree.node(leaf).key_listeners.empty());
    EXPECT_TRUE(tree.node(leaf).action_listeners.empty());
    EXPECT_EQ(next.node_for_focus(focus_id(3)), 2u);
    EXPECT_EQ(next.view_node(view_id(1)), 1u);
    EXPECT_EQ(next.active_node(), host);

    DispatchTree again;
    again.push_node();
    // The result says whether the moved range holds the given focus: leaf has focus 3, right has
    // focus 4.
    EXPECT_TRUE(again.transfer_range(tree, leaf, leaf + 1, focus_id(3)));
    // A range past the end stops at the end.
    EXPECT_FALSE(again.transfer_range(tree, right, right + 10, focus_id(3)));
}

TEST(DispatchTreeTruncate, DroppedNodesLeaveNoViewOrContextBehind)
{
    DispatchTree tree;
    tree.push_node();
    tree.set_view_id(view_id(1));
    // A failed step left its node pushed.
    tree.push_node();
    tree.set_view_id(view_id(2));
    tree.set_focus_id(focus_id(2));
    // Keeps one node. The second is cut while still on the stack, so node 0 becomes active again
    // and focus 2 no longer finds a node.
    tree.truncate(1);
    EXPECT_EQ(tree.len(), 1u);
    EXPECT_EQ(tree.active_node(), 0u);
    EXPECT_FALSE(tree.node_for_focus(focus_id(2)));

    DispatchNodeId again = tree.push_node();
    // If view 2 of the dropped node still counted as the innermost view, this call would record
    // nothing.
    tree.set_view_id(view_id(2));
    EXPECT_EQ(tree.view_node(view_id(2)), again);
    tree.pop_node();
    tree.pop_node();
    EXPECT_FALSE(tree.active_node());
}

} // namespace

namespace {

long resident_kib_of_test()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

TEST(DispatchTreeStorage, AFrameFarSmallerThanTheOneBeforeGivesItsRoomBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine";
#endif
    rizu::DispatchTree tree;
    auto fill = [&](std::size_t nodes) {
        for (std::size_t i = 0; i < nodes; ++i) {
            tree.push_node();
            tree.pop_node();
        }
    };
    fill(400'000);
    tree.clear();
    const long large = resident_kib_of_test();
    fill(100);
    tree.clear();
    // Both readings follow a clear. The first comes after the frame of 400,000 nodes, the second
    // after one of 100, and more than 16 MiB (the figures are in KiB) must be returned in between.
    EXPECT_LT(resident_kib_of_test(), large - 16 * 1024);
    // A frame of the usual size keeps its room from clear to clear.
    fill(100);
    EXPECT_EQ(tree.len(), 100u);
}
