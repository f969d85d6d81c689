/*
 * Checks how an action travels through the dispatch tree: down from the root to the target in the
 * capture phase, then back up in the bubble phase. `NodeElement` registers listeners and an
 * optional focus during prepaint, so a frame has to be drawn before an action can be delivered to
 * a node in it. The fixture's listeners write their name and phase to a log, whose order the tests
 * compare.
 */
#include <gtest/gtest.h>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

struct Ping : rizu::ActionBase<Ping> {
    static constexpr std::string_view action_name = "test::Ping";
};
// No element listens for this one, so it shows that listeners are picked by action type.
struct Pong : rizu::ActionBase<Pong> {
    static constexpr std::string_view action_name = "test::Pong";
};

// One dispatch node with listeners around its children.
class NodeElement final : public PlainElement {
public:
    using Register = std::function<void(Window&)>;
    NodeElement(Register add, std::vector<AnyElement> children, std::optional<FocusId> focus = {})
        : m_add(std::move(add)), m_children(std::move(children)), m_focus(focus)
    {
    }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                       App& app)
    {
        std::vector<LayoutId> ids;
        for (auto& child : m_children)
            ids.push_back(child.request_layout(window, app));
        // The element has a fixed size of 10 by 10; the children are handed over only to be part
        // of the layout tree.
        return {window.request_layout(sized(10, 10), ids), {}};
    }
    // The drawable gives the element its dispatch node.
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                            App& app)
    {
        // Neither call names a node: the focus id and the listeners go to the node that is current
        // during this element's prepaint.
        if (m_focus)
            window.set_focus_id(*m_focus);
        m_add(window);
        for (auto& child : m_children)
            (void)child.prepaint(window, app);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
               Window& window, App& app)
    {
        for (auto& child : m_children)
            child.paint(window, app);
    }

private:
    Register m_add;
    std::vector<AnyElement> m_children;
    std::optional<FocusId> m_focus;
};

struct ActionDispatchTest : ::testing::Test {
    std::vector<std::string> log;
    // Builds a listener that logs each phase it is run in. With `stop` set it ends the dispatch at
    // its first call; otherwise it has to call `propagate` while bubbling, because a bubble
    // listener ends the dispatch by default.
    std::function<void(Window&, std::string, bool stop)> listen = [this](Window& w, std::string name, bool stop) {
        // `name` and `stop` are copied, as the listener runs long after this call has returned.
        w.on_action<Ping>([this, name, stop](const Ping&, DispatchPhase phase, Window& window, App&) {
            log.push_back(name + (phase == DispatchPhase::Capture ? " capture" : " bubble"));
            if (stop)
                window.stop_propagation();
            else if (phase == DispatchPhase::Bubble)
                window.propagate();
        });
    };
};

TEST_F(ActionDispatchTest, CaptureRunsRootFirstThenBubbleBack)
{
    std::optional<FocusHandle> focus;
    WindowFixture f([&](Window&, App& app) {
        if (!focus)
            focus.emplace(app.focus_table());
        auto inner = AnyElement::from(NodeElement([&](Window& w) { listen(w, "inner", false); }, {}, focus->id()));
        return AnyElement::from(NodeElement([&](Window& w) { listen(w, "root", false); }, {std::move(inner)}));
    });
    f.with_window([&](Window& w, App& app) {
        // The focus is set first and the frame drawn after it, so that the delivery below finds
        // the focused node in the rendered frame.
        w.focus(focus->id());
        w.draw(app);
    });
    f.with_window([&](Window& w, App& app) { w.deliver_action(w.rendered_focus_node(w.focused()), Ping{}, app); });
    EXPECT_EQ(log, (std::vector<std::string>{"root capture", "inner capture", "inner bubble", "root bubble"}));

    log.clear();
    // The same path with another action type: the `Ping` listeners on it stay silent.
    f.with_window([&](Window& w, App& app) { w.deliver_action(w.rendered_focus_node(w.focused()), Pong{}, app); });
    EXPECT_TRUE(log.empty());

    // Without a focus the window's root node is the target: no element is on its path.
    f.with_window([&](Window& w, App& app) { w.deliver_action(w.rendered_focus_node(std::nullopt), Ping{}, app); });
    EXPECT_TRUE(log.empty());
}

// Both listeners sit on the same node and neither calls `propagate`, so the first one ends the
// dispatch even for its neighbour.
TEST_F(ActionDispatchTest, BubbleListenerEndsTheDispatchUnlessItPropagates)
{
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(NodeElement(
            [&](Window& w) {
                w.on_action<Ping>([this](const Ping&, DispatchPhase phase, Window&, App&) {
                    if (phase == DispatchPhase::Bubble)
                        log.push_back("first");
                });
                w.on_action<Ping>([this](const Ping&, DispatchPhase phase, Window&, App&) {
                    if (phase == DispatchPhase::Bubble)
                        log.push_back("second");
                });
            },
            {}));
    });
    f.with_window([&](Window& w, App& app) {
        w.draw(app);
        // The element is the only one drawn and its node was pushed last, so the last index is its
        // node.
        w.deliver_action(w.rendered_frame().dispatch_tree.len() - 1, Ping{}, app);
    });
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

// The root's listener stops the dispatch on the way down. The focused inner node, though it is the
// target, sees neither phase, and the root itself gets no bubble call.
TEST_F(ActionDispatchTest, CaptureStopEndsBeforeAnyBubble)
{
    std::optional<FocusHandle> focus;
    WindowFixture f([&](Window&, App& app) {
        if (!focus)
            focus.emplace(app.focus_table());
        auto inner = AnyElement::from(NodeElement([&](Window& w) { listen(w, "inner", false); }, {}, focus->id()));
        return AnyElement::from(NodeElement([&](Window& w) { listen(w, "root", true); }, {std::move(inner)}));
    });
    f.with_window([&](Window& w, App& app) {
        w.focus(focus->id());
        w.draw(app);
        w.deliver_action(w.rendered_focus_node(w.focused()), Ping{}, app);
    });
    EXPECT_EQ(log, std::vector<std::string>{"root capture"});
}

TEST(DispatchTree, PathRunsFromTheRoot)
{
    DispatchTree tree;
    auto root = tree.push_node();
    auto a = tree.push_node();
    // Closes `a`, so `b` becomes its sibling under the root; `b` is left open and `c` becomes its
    // child.
    tree.pop_node();
    auto b = tree.push_node();
    auto c = tree.push_node();
    EXPECT_EQ(tree.dispatch_path(root).size(), 1u);
    auto path = tree.dispatch_path(c);
    // The path holds only the ancestors and the node itself, so the sibling `a` is missing from
    // it.
    EXPECT_EQ(std::vector(path.begin(), path.end()), (std::vector<DispatchNodeId>{root, b, c}));
    EXPECT_NE(a, b);
    // The tree has four nodes; an id outside it still gives a path of one node, not an empty one.
    EXPECT_EQ(tree.dispatch_path(99).size(), 1u);
}

} // namespace
