/*
 * Tests how an AnyElement is driven through measure, prepaint and paint: when a layout is reused,
 * which ids are on the window's stack, which offset and focus handle result, and what wrapping
 * adds. The tests build a WindowFixture, whose constructor draws a first frame, and let callbacks
 * inside the elements write what they saw into local variables. The checks then run on those
 * records after the frame, or directly inside the callback when they need the live window.
 */
#include <gtest/gtest.h>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

// A leaf whose size comes from a measure callback, counting how often the
// layout engine asks it (once per layout computation).
struct MeasuredLeaf : PlainElement {
    // Not owned: the counter has to outlive the element and the measure callback, which keeps its
    // own copy of this pointer.
    int* measured;
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        return {window.request_measured_layout(Style{},
                                               [m = measured](Size<std::optional<Pixels>>, Size<AvailableSpace> space,
                                                              Window&, App&) {
                                                   ++*m;
                                                   // A definite width is taken whole and anything else
                                                   // gives 7, while the height is 3 regardless. With
                                                   // definite(40, 10) the leaf measures 40 by 3, so the
                                                   // returned width tells which space was used.
                                                   Pixels w = space.width.kind == AvailableSpace::Kind::Definite
                                                                  ? space.width.value
                                                                  : Pixels(7);
                                                   return Size<Pixels>{w, Pixels(3)};
                                               }),
                {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&)
    {
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&)
    {
    }
};

Size<AvailableSpace> definite(float w, float h)
{
    return {AvailableSpace::definite(Pixels(w)), AvailableSpace::definite(Pixels(h))};
}

// Runs `body` once inside the prepaint of a root element of a drawn frame.
void inside_frame(std::function<void(Window&, App&)> body)
{
    // The frame is drawn inside the constructor, so `body` has finished when this function returns
    // and may safely refer to the caller's locals.
    WindowFixture f([body](Window&, App&) {
        return AnyElement::from(HookElement(sized(10, 10), [body](Bounds<Pixels>, Window& w, App& cx) { body(w, cx); }));
    });
}

TEST(DrawableTest, MeasureLaysOutOnceForTheSameSpaceAndAgainForAnother)
{
    inside_frame([](Window& w, App& cx) {
        int measured = 0;
        auto leaf = AnyElement::from(MeasuredLeaf{{}, &measured});
        // Measuring may push ids while it requests the layout, so the depth is compared afterwards
        // to show that the pushes and pops balance.
        std::size_t depth = w.element_id_stack().size();
        EXPECT_EQ(leaf.measure(definite(40, 10), w, cx).width, Pixels(40)) << "requests its layout first";
        EXPECT_EQ(w.element_id_stack().size(), depth);
        // Later checks compare the counter with an earlier reading instead of a fixed number, so
        // they don't depend on how often one computation calls the callback.
        int after_first = measured;
        EXPECT_GT(after_first, 0);
        leaf.measure(definite(40, 10), w, cx);
        EXPECT_EQ(measured, after_first);
        EXPECT_EQ(leaf.measure(definite(25, 10), w, cx).width, Pixels(25));
        EXPECT_GT(measured, after_first);
        int after_second = measured;
        leaf.measure(definite(25, 10), w, cx);
        EXPECT_EQ(measured, after_second) << "the new space was stored";
        // NaN compares unequal even to itself, so a check for "same space as last time" fails and
        // the layout is computed again on the second identical call.
        float nan = std::numeric_limits<float>::quiet_NaN();
        leaf.measure(definite(nan, 10), w, cx);
        int after_nan = measured;
        leaf.measure(definite(nan, 10), w, cx);
        EXPECT_GT(measured, after_nan) << "a NaN space never equals the stored one";
    });
}

TEST(DrawableTest, AnIdIsOnTheStackDuringEachOwnStepAndTheUniqueIdIsBuiltOnce)
{
    // The stack is copied because the window goes on pushing and popping after the step that was
    // recorded.
    struct Seen {
        std::optional<UniqueElementId> id;
        std::vector<ElementId> stack;
    };
    std::vector<Seen> with_id, without_id;
    auto record = [](std::vector<Seen>& into) {
        // The returned hook holds a reference to the vector, which is why both vectors are
        // declared before the fixture that runs the hooks.
        return [&into](const std::optional<UniqueElementId>& id, Window& w) {
            const auto& stack = w.element_id_stack();
            into.push_back({id, std::vector<ElementId>(stack.begin(), stack.end())});
        };
    };
    WindowFixture f([&](Window&, App&) {
        std::vector<AnyElement> children;
        children.push_back(AnyElement::from(HookElement(sized(5, 5), {}).with_id("leaf", record(with_id))));
        children.push_back(AnyElement::from(HookElement(sized(5, 5), {}).on_step(record(without_id))));
        return AnyElement::from(StackElement(std::move(children), {}, ElementId("outer")));
    });
    // The root view's own id is at the bottom of the stack.
    auto tail = [](const std::vector<ElementId>& stack, std::size_t n) {
        // Needs n to be no larger than the stack, so the size is asserted before each call.
        return std::vector<ElementId>(stack.end() - static_cast<std::ptrdiff_t>(n), stack.end());
    };
    // One record for each of request_layout, prepaint and paint. It is an ASSERT because the code
    // below indexes up to 2.
    ASSERT_EQ(with_id.size(), 3u);
    for (const Seen& seen : with_id) {
        ASSERT_TRUE(seen.id);
        // The three entries are the root view's id, "outer" and "leaf".
        ASSERT_EQ(seen.stack.size(), 3u);
        EXPECT_EQ(tail(seen.stack, 2), (std::vector<ElementId>{"outer", "leaf"}));
        EXPECT_EQ(*seen.id, UniqueElementId(seen.stack));
    }
    // The records hold copies of the id, so equal data addresses mean that the copies share one
    // path and that it was not rebuilt for a later step.
    EXPECT_EQ(with_id[0].id->path().data(), with_id[2].id->path().data()) << "one shared list for all steps";
    ASSERT_EQ(without_id.size(), 3u);
    for (const Seen& seen : without_id) {
        EXPECT_FALSE(seen.id);
        // An element without an id pushes nothing, leaving just the root view's id and "outer".
        ASSERT_EQ(seen.stack.size(), 2u);
        EXPECT_EQ(tail(seen.stack, 1), (std::vector<ElementId>{"outer"}));
    }
}

TEST(DrawableTest, PrepaintAtUsesTheOriginAsAnAbsoluteOffset)
{
    inside_frame([](Window& w, App& cx) {
        std::vector<Bounds<Pixels>> seen;
        // The surrounding offset of (100, 100) is there to be ignored: if prepaint_at added to it,
        // the leaf would land at (110, 120) instead of (10, 20).
        w.with_absolute_element_offset({Pixels(100), Pixels(100)}, [&] {
            auto leaf = AnyElement::from(HookElement(sized(5, 6), [&](Bounds<Pixels> bounds, Window&, App&) {
                seen.push_back(bounds);
            }));
            leaf.measure(definite(50, 50), w, cx);
            (void)leaf.prepaint_at({Pixels(10), Pixels(20)}, w, cx);
            // The offset set for the leaf is undone once prepaint_at returns.
            EXPECT_EQ(w.element_offset(), (Point<Pixels>{Pixels(100), Pixels(100)}));
        });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], rect(10, 20, 5, 6));
    });
}

TEST(DrawableTest, PrepaintReportsTheHandleOfTheElementItFocused)
{
    std::optional<FocusId> focus;
    std::vector<std::optional<FocusId>> reported;
    auto prepaint = [&](AnyElement element, Window& w, App& cx) {
        // Prepaint aborts without a requested layout, and measure requests it.
        element.measure(definite(5, 5), w, cx);
        auto handle = element.prepaint(w, cx);
        reported.push_back(handle ? std::optional(handle->id()) : std::nullopt);
    };
    auto focusing = [&] {
        // `focus` is read when the element is prepainted, not when it is built, so it must be set
        // by then.
        return AnyElement::from(
            HookElement(sized(1, 1), [&](Bounds<Pixels>, Window& w, App&) { w.set_focus_id(*focus); }));
    };
    WindowFixture f([&](Window&, App&) {
        return AnyElement::from(HookElement(sized(10, 10), [&](Bounds<Pixels>, Window& w, App& cx) {
            // The fixture's first frame runs before any handle exists, so that frame records
            // nothing.
            if (!focus)
                return;
            prepaint(AnyElement::from(BoxElement(sized(1, 1))), w, cx);
            prepaint(focusing(), w, cx);
            // Focus was set before this one, so it reports nothing.
            prepaint(focusing(), w, cx);
        }));
    });
    // The handle comes from the app's focus table, so it can only be made after the fixture; the
    // explicit draw below is the frame under test.
    FocusHandle handle(f.app->focus_table());
    focus = handle.id();
    f.with_window([&](Window& w, App& cx) {
        w.focus(handle.id());
        w.draw(cx);
    });
    EXPECT_EQ(reported, (std::vector<std::optional<FocusId>>{std::nullopt, handle.id(), std::nullopt}));
}

TEST(DrawableTest, TheWrapperDrawsItsElementOneDispatchNodeDeeper)
{
    std::vector<Bounds<Pixels>> direct, wrapped;
    std::vector<std::size_t> nodes;
    auto leaf = [&](std::vector<Bounds<Pixels>>& into) {
        // The first callback records the bounds, the second the length of the dispatch path to the
        // node active at that moment.
        return AnyElement::from(HookElement(
            sized(7, 8), [&into](Bounds<Pixels> b, Window&, App&) { into.push_back(b); },
            [&nodes](Bounds<Pixels>, Window& w, App&) { nodes.push_back(w.next_dispatch_tree().dispatch_path(*w.next_dispatch_tree().active_node()).size()); }));
    };
    WindowFixture f([&](Window&, App&) {
        std::vector<AnyElement> children;
        children.push_back(leaf(direct));
        // Calling into_any_element on something that is already an AnyElement wraps it once more,
        // which is the extra level being measured.
        children.push_back(leaf(wrapped).into_any_element());
        return AnyElement::from(StackElement(std::move(children)));
    });
    ASSERT_EQ(direct.size(), 1u);
    ASSERT_EQ(wrapped.size(), 1u);
    // Only the sizes are compared, since two siblings need not share an origin.
    EXPECT_EQ(wrapped[0].size, direct[0].size);
    ASSERT_EQ(nodes.size(), 2u);
    // Children are visited in order, so index 0 is the direct leaf and index 1 the wrapped one.
    EXPECT_EQ(nodes[1], nodes[0] + 1);
}

} // namespace
