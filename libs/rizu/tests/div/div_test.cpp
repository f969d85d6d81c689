/*
 * Checks how a tree of containers is laid out, painted and hit-tested, by drawing it in a test
 * window and reading the rendered frame back: quads in paint order, hitboxes, debug bounds and tab
 * stops. Each window fixture takes a function that builds the tree, so state the test must reach
 * between frames, such as scroll and focus handles, is held outside that function. After a change
 * of pointer or focus the tests draw again before they read the colours. Content size and the
 * forwarding builders are checked directly, without a window.
 */
#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/div.hpp>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include "div_fixture.hpp"

namespace rizu {
namespace {

using rizu_test::WindowFixture;

using rizu_test::blue;
using rizu_test::green;
using rizu_test::quad_colors;
using rizu_test::red;

// Has no fill, id or listener, so on its own it adds neither a quad nor a hitbox.
Div box(float w, float h) { return div().w(Pixels(w)).h(Pixels(h)); }

std::vector<Bounds<Pixels>> hitbox_bounds(WindowFixture& f)
{
    std::vector<Bounds<Pixels>> bounds;
    for (const Hitbox& h : f.window().rendered_frame().hitboxes)
        bounds.push_back(h.bounds);
    return bounds;
}

// Sets the stored pointer position instead of dispatching a move event, so callers draw afterwards
// to see hover styles change.
void move_mouse(WindowFixture& f, float x, float y)
{
    f.with_window([&](Window& w, App&) { w.set_mouse_position({Pixels(x), Pixels(y)}); });
}

TEST(DivTest, LaysOutChildrenAndInsertsHitboxesOnlyWhenInteractive)
{
    WindowFixture f([](Window&, App&) {
        return div()
            .flex()
            .flex_row()
            .child(box(100, 50).bg(red))
            .child(box(60, 40).bg(blue).hover([](StyleBuilder s) { return std::move(s).bg(green); }))
            .into_any_element();
    });
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red, blue}));
    // Only the box with a hover style takes part in hit testing.
    EXPECT_EQ(hitbox_bounds(f), (std::vector<Bounds<Pixels>>{rizu_test::rect(100, 0, 60, 40)}));

    // The second box starts at x = 100, after the first one's width, so 120 is over it.
    move_mouse(f, 120, 10);
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red, green}));
}

TEST(DivTest, DebugSelectorsRecordTheirBounds)
{
    WindowFixture f([](Window&, App&) {
        return div().child(box(10, 10)).child(box(30, 20).debug_selector("target")).into_any_element();
    });
    f.draw();
    const auto& found = f.window().rendered_frame().debug_bounds;
    // An assertion that stops the test, as at() below would throw for a missing key.
    ASSERT_TRUE(found.contains("target"));
    EXPECT_EQ(found.at("target").size, (Size<Pixels>{Pixels(30), Pixels(20)}));
}

TEST(DivTest, FrameStepsLogTheirIdAndTextStyleAtDebugLevel)
{
    WindowFixture f([](Window&, App&) { return box(10, 10).id("logged").text_color(red).into_any_element(); });
    // Started after the fixture has opened its window, so that only the draw below is recorded.
    xlog::LogCapture capture;
    f.draw();
    TextStyleRefinement text;
    text.color = red;
    std::string id = "logged";
    std::vector<std::string> expected{"unique_element_id: " + id, "style.text=" + debug_form(text),
                                      "prepaint, unique_element_id=" + id, "paint, unique_element_id=" + id,
                                      "text_style=" + debug_form(text)};
    std::vector<std::string> logged;
    for (const auto& record : capture.records(xlog::Level::Debug, "rizu::components::interactive::interactivity"))
        logged.push_back(record.message);
    // The window root's view id comes first in the element's unique id.
    ASSERT_EQ(logged.size(), expected.size()) << testing::PrintToString(logged);
    // The part before the id must start the message and the rest may come later, which leaves room
    // for the view id in between. For a line without the id, find() gives npos: the whole line
    // becomes the head and the second check holds trivially.
    for (std::size_t i = 0; i < logged.size(); ++i) {
        std::string_view head = std::string_view(expected[i]).substr(0, expected[i].find(id));
        EXPECT_TRUE(logged[i].starts_with(head)) << logged[i];
        EXPECT_TRUE(logged[i].find(expected[i].substr(head.size())) != std::string::npos) << logged[i];
    }
}

TEST(DivTest, ContentSizeSpansTheChildren)
{
    // Without children the size is the one passed as the second argument.
    EXPECT_EQ(content_size({}, {Pixels(30), Pixels(40)}), (Size<Pixels>{Pixels(30), Pixels(40)}));
    // The near corner of both is (10, 5) and the far corner (60, 50), which gives 50 by 45.
    std::vector<Bounds<Pixels>> children{rizu_test::rect(10, 20, 30, 30), rizu_test::rect(50, 5, 10, 10)};
    EXPECT_EQ(content_size(children, {}), (Size<Pixels>{Pixels(50), Pixels(45)}));
    // Far corners are measured from no less than (0, 0).
    std::vector<Bounds<Pixels>> negative{rizu_test::rect(-50, -50, 10, 10)};
    // The near corner is (-50, -50). The far corner (-40, -40) is raised to (0, 0), so the size is
    // 50 and not 10.
    EXPECT_EQ(content_size(negative, {}), (Size<Pixels>{Pixels(50), Pixels(50)}));
}

TEST(DivTest, ScrollOffsetMovesChildrenAndIsClampedToTheContent)
{
    // Lives outside the build function, so the test and each rebuilt tree share one offset.
    ScrollHandle handle;
    WindowFixture f([&](Window&, App&) {
        return div()
            .id("list")
            .w(Pixels(100))
            .h(Pixels(100))
            .overflow_y_scroll()
            .track_scroll(handle)
            .child(box(100, 80).bg(red))
            .child(box(100, 80).bg(blue))
            .into_any_element();
    });
    f.draw();
    // Two children of 80 make 160, which is 60 more than the height of 100.
    EXPECT_EQ(handle.max_offset(), (Size<Pixels>{Pixels(0), Pixels(60)}));
    handle.set_offset({Pixels(0), Pixels(-500)});
    // The offset was changed through the handle and not by an event, so the test asks for the new
    // frame itself.
    f.with_window([](Window& w, App&) { w.refresh(); });
    f.draw();
    EXPECT_EQ(handle.offset(), (Point<Pixels>{Pixels(0), Pixels(-60)}));
    const auto& quads = f.window().rendered_frame().scene.quads();
    ASSERT_EQ(quads.size(), 2u);
    // The second child is laid out at 80 and moved up by the clamped 60.
    EXPECT_FLOAT_EQ(quads[1].bounds.origin.y.value, 20);
    // The children's bounds are kept before the offset is applied.
    EXPECT_EQ(handle.child_bounds()[1], rizu_test::rect(0, 80, 100, 80));
}

TEST(DivTest, DisplayNoneKeepsTheHitboxButSkipsChildren)
{
    WindowFixture f([](Window&, App&) {
        return div()
            .child(box(50, 50).hidden().cursor_pointer().child(box(10, 10).bg(red)))
            .child(box(50, 50).invisible().bg(blue).child(box(10, 10).bg(red)))
            .into_any_element();
    });
    f.draw();
    EXPECT_TRUE(quad_colors(f).empty());
    // The hitbox belongs to the hidden box, which asks for a pointer cursor. The invisible box has
    // nothing interactive and adds none, and its fill is not painted either.
    EXPECT_EQ(f.window().rendered_frame().hitboxes.size(), 1u);
}

TEST(DivTest, FocusableElementsKeepTheirHandleAndCycleByTabOrder)
{
    // Stops: a (index 0), a group at index 1 holding c (5) and d (0), b (-1),
    // e not a tab stop. Tab order: b, a, d, c.
    WindowFixture f([](Window&, App&) {
        // Each stop has an id, under which the handle it gets from focusable() can be found again
        // when the tree is rebuilt.
        auto stop = [](const char* name, std::int64_t index) {
            return div().id(name).focusable().tab_index(index).w(Pixels(10)).h(Pixels(10));
        };
        return div()
            .child(stop("a", 0))
            .child(div()
                       .id("group")
                       .tab_index(1)
                       .tab_group()
                       .child(stop("c", 5))
                       .child(stop("d", 0)))
            .child(stop("b", -1))
            .child(div().id("e").focusable().w(Pixels(10)).h(Pixels(10)))
            .into_any_element();
    });
    f.draw();
    auto frame_ids = [&] {
        std::vector<FocusId> ids;
        // The group records operations of other kinds as well, so only the inserts are taken.
        for (const TabStopOperation& op : f.window().rendered_frame().tab_stops.operations())
            if (op.kind == TabStopOperation::Kind::Insert)
                ids.push_back(op.focus);
        return ids;
    };
    std::vector<FocusId> first = frame_ids();
    ASSERT_EQ(first.size(), 5u);  // a, c, d, b, e in paint order
    f.with_window([](Window& w, App&) { w.refresh(); });
    f.draw();
    // The tree was built afresh, yet the ids are equal: the elements found their earlier handles
    // instead of making new ones.
    EXPECT_EQ(frame_ids(), first);

    // The fifth id belongs to e, which takes part in the frame's list but is not expected in the
    // tab order.
    FocusId a = first[0], c = first[1], d = first[2], b = first[3];
    std::vector<FocusId> visited;
    // Nothing is focused at first, so the first step lands on the first stop, b. The fifth step
    // wraps round from c to b. The indices 5 and 0 inside the group are compared only with each
    // other: d comes after a although both have index 0.
    for (int i = 0; i < 5; ++i) {
        f.with_window([](Window& w, App& app) { focus_tab::move_focus(TabDirection::Next, w, app); });
        visited.push_back(*f.window().focused());
    }
    EXPECT_EQ(visited, (std::vector<FocusId>{b, a, d, c, b}));
    // Going back from the first stop wraps to the last one, c.
    f.with_window([](Window& w, App& app) { focus_tab::move_focus(TabDirection::Previous, w, app); });
    EXPECT_EQ(f.window().focused(), c);

    // With focus disabled on the window the tab actions change nothing.
    f.with_window([](Window& w, App& app) {
        w.set_accepts_focus(false);
        focus_tab::move_focus(TabDirection::Next, w, app);
    });
    EXPECT_EQ(f.window().focused(), c);
}

TEST(DivTest, FocusStylesFollowTheFocusedElement)
{
    std::optional<FocusHandle> handle;
    WindowFixture f([&](Window&, App& app) {
        // The handle needs the app's focus table, so it is made in the first build and kept; a new
        // one each frame would lose the focus set by its id.
        if (!handle)
            handle.emplace(app.focus_table());
        return div()
            .child(box(20, 20).bg(red).track_focus(*handle).focus([](StyleBuilder s) { return std::move(s).bg(blue); }))
            .into_any_element();
    });
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red}));
    f.with_window([&](Window& w, App& app) { w.focus(handle->id(), app); });
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{blue}));
}

TEST(DivTest, TransformedHitboxesFollowTheElementAtAnyScale)
{
    WindowFixture f([](Window&, App&) {
        return div()
            .child(box(50, 50).bg(red).translate({Pixels(100), Pixels(0)}).hover([](StyleBuilder s) {
                return std::move(s).bg(blue);
            }))
            .into_any_element();
    });
    // Pointer positions stay in logical pixels: at factor 2 the box, moved right by 100, is still
    // hit at x = 120, and its layout position at x = 10 is not.
    f.with_window([](Window& w, App&) { w.set_scale_factor(2); });
    f.draw();
    move_mouse(f, 120, 10);
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{blue}));
    move_mouse(f, 10, 10);
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red}));
}

TEST(DivTest, GroupHoverAndGroupActiveFollowTheGroupElement)
{
    WindowFixture f([](Window&, App&) {
        return div()
            .id("row")
            .group("row")
            .w(Pixels(200))
            .h(Pixels(50))
            .child(div()
                       .id("icon")
                       .w(Pixels(20))
                       .h(Pixels(20))
                       .bg(red)
                       .group_hover("row", [](StyleBuilder s) { return std::move(s).bg(blue); })
                       .group_active("row", [](StyleBuilder s) { return std::move(s).bg(green); }))
            .into_any_element();
    });
    // Starts well off the row, so that the first frame shows the plain fill.
    move_mouse(f, 500, 500);
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{red}));
    // Over the row, away from the icon itself.
    move_mouse(f, 150, 30);
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{blue}));
    // The press is on the row and not on the icon. The group-active style wins although the
    // pointer still hovers the row.
    f.with_window([](Window& w, App& app) {
        w.dispatch_event(MouseDownEvent{MouseButton::left(), {Pixels(150), Pixels(30)}, {}, 1, false}, app);
    });
    f.draw();
    EXPECT_EQ(quad_colors(f), (std::vector<Hsla>{green}));
}

TEST(DivTest, DeepTreesDoNotOverflowTheStack)
{
    WindowFixture f([](Window&, App&) {
        Div inner = box(1, 1).bg(red);
        // Each pass wraps the tree so far in one more container. Building, layout, painting and
        // destruction all have to get through 3000 levels, and the one quad shows that painting
        // reached the innermost box.
        for (int depth = 0; depth < 3000; ++depth)
            inner = div().child(std::move(inner));
        return std::move(inner).into_any_element();
    });
    f.draw();
    EXPECT_EQ(quad_colors(f).size(), 1u);
}

TEST(StatefulElementTest, BuildersForwardToTheWrappedContainer)
{
    StatefulDiv stateful = div().id("root").size_full();
    EXPECT_EQ(stateful.base_mut().interactivity().element_id, ElementId("root"));
    EXPECT_EQ(stateful.base_mut().style().size.width, Length(DefiniteLength::fraction(1)));
    EXPECT_EQ(stateful.base_mut().style().size.height, Length(DefiniteLength::fraction(1)));

    auto table = std::make_shared<FocusTable>();
    FocusHandle first(table), second(table);
    // An element tracks a single handle, so the second call replaces the first.
    Div tracked = div().track_focus(first).track_focus(second);
    EXPECT_EQ(tracked.interactivity().tracked_focus_handle->id(), second.id());

    // Moves the container out. The wrapper is empty from then on, and using it ends the process,
    // as the death test below expects.
    Div taken = stateful.into_inner();
    EXPECT_EQ(taken.id(), ElementId("root"));
    EXPECT_DEATH(stateful.base_mut(), "default option value must be present");
}

TEST(StatefulElementTest, ChildrenKeepTheirOrderAndSkipAbsentOnes)
{
    std::vector<std::string> log;
    auto logged = [&](std::string name) {
        return rizu_test::QuadElement(std::move(name), rizu_test::sized(5, 5), &log);
    };
    WindowFixture f([&](Window&, App&) {
        std::vector<std::optional<Div>> maybe;
        maybe.push_back(std::nullopt);
        maybe.push_back(div().child(logged("second")));
        return div()
            .child(logged("first"))
            .children(std::move(maybe))
            .child(logged("third"))
            .into_any_element();
    });
    // Drops what was logged by the frame drawn on opening.
    log.clear();
    f.draw();
    // The absent child leaves no trace, and the whole tree is prepainted before the first paint.
    EXPECT_EQ(log, (std::vector<std::string>{"prepaint first", "prepaint second", "prepaint third", "paint first",
                                             "paint second", "paint third"}));
}

} // namespace
} // namespace rizu
