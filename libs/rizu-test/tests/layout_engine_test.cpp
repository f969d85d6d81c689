/*
 * Tests the layout engine, the WindowLayout wrapper around it and the helper that moves deep
 * recursion to a new stack. Callers request nodes children first, compute a root against the
 * available space, then ask for bounds. Styles and results are in logical pixels, while the
 * engine's tree works in device pixels, so the scale factor passed to the request, compute and
 * bounds calls has to agree. Ids are valid until clear, after which using one stops the process.
 */
#include <rizu/layout_engine.hpp>
#include <rizu/window_layout.hpp>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <rizu/window.hpp>

#include "app_fixture.hpp"

namespace rizu {
namespace {

struct LayoutFixture : ::testing::Test {
    // Declared first, so the app and platform are destroyed after the window and engine that
    // follow.
    rizu_test::AppFixture fixture;
    // compute_layout needs a real window because it passes one on to the measure callbacks.
    std::unique_ptr<Window> window;
    LayoutEngine engine;

    void SetUp() override
    {
        auto platform_window = fixture.platform->open_window(WindowHandle{}, WindowOptions{});
        // A fatal failure here makes gtest skip the test body, so no test runs with a null window.
        ASSERT_TRUE(platform_window.has_value());
        window = std::make_unique<Window>(WindowHandle{}, std::move(*platform_window));
    }

    void compute(LayoutId id, float w, float h, float scale)
    {
        engine.compute_layout(id, {AvailableSpace::definite(px(w)), AvailableSpace::definite(px(h))}, scale,
                              *window, *fixture.app);
    }
    // Reads the raw result in device pixels, before layout_bounds converts it back to logical
    // ones.
    xlayout::Layout engine_layout(LayoutId id) { return engine.tree().layout(xlayout::NodeId{id.value}); }
};

Style sized(Length w, Length h)
{
    Style s;
    s.size = {w, h};
    return s;
}

TEST_F(LayoutFixture, ScaleFactorTurnsLogicalPixelsIntoDevicePixelsAndBack)
{
    // At scale 2, 10 logical pixels become 20 in the tree, and layout_bounds divides them back to
    // 10.
    LayoutId child = engine.request_layout(sized(px(10), px(10)), px(16), 2, {});
    std::vector<LayoutId> children{child};
    LayoutId root = engine.request_layout(Style{}, px(16), 2, children);
    compute(root, 100, 100, 2);
    EXPECT_EQ(engine_layout(child).size, (xlayout::Size<float>{20, 20}));
    Bounds<Pixels> b = engine.layout_bounds(child, 2);
    EXPECT_EQ(b.size, (Size<Pixels>{px(10), px(10)}));
    EXPECT_EQ(engine.layout_bounds(root, 2).size.width, px(100));
}

TEST_F(LayoutFixture, StyleConversion)
{
    Style s;
    // With a rem of 16 and scale 2, 1.5 rem is 24 logical and 48 device pixels. A fraction is
    // relative to the parent, so scaling it would be wrong.
    s.size = {Length(rems(1.5f)), Length(relative(0.5f))};
    // Four different values reveal a swapped edge: left is the fourth, 4, and becomes 8, while
    // right is the second, 2, and becomes 4.
    s.margin = {Length(px(1)), Length(px(2)), Length(px(3)), Length(px(4))}; // top, right, bottom, left
    s.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength(px(1)));
    // The first pair is the row and the second the column. Line and span numbers are counts, so
    // the scale does not touch them.
    s.grid_location = GridLocation{{GridPlacement::line(2), GridPlacement::span(3)},
                                   {GridPlacement::auto_(), GridPlacement::line(-1)}};
    xlayout::Style e = LayoutEngine::convert_style(s, px(16), 2);
    EXPECT_EQ(e.size.width, xlayout::Dimension::points(48));
    EXPECT_EQ(e.size.height, xlayout::Dimension::percent(0.5f)) << "fractions stay unscaled";
    EXPECT_EQ(e.margin.left, xlayout::Dimension::points(8));
    EXPECT_EQ(e.margin.right, xlayout::Dimension::points(4));
    EXPECT_EQ(e.margin.top, xlayout::Dimension::points(2));
    EXPECT_EQ(e.margin.bottom, xlayout::Dimension::points(6));
    EXPECT_EQ(e.border.top, xlayout::LengthPercentage::points(2));
    EXPECT_EQ(e.grid_row.start, xlayout::GridPlacement::line(2));
    EXPECT_EQ(e.grid_row.end, xlayout::GridPlacement::span(3));
    EXPECT_EQ(e.grid_column.start, xlayout::GridPlacement::automatic());
    EXPECT_EQ(e.grid_column.end, xlayout::GridPlacement::line(-1));
    EXPECT_EQ(e.display, xlayout::Display::Block);
}

TEST_F(LayoutFixture, GridColumnTemplates)
{
    // Covers which setting wins: with 2 plain and 4 min-content columns the min-content count is
    // used, and with neither set there is no template at all.
    struct Case {
        std::optional<std::uint16_t> cols, min_content;
        std::optional<xlayout::GridTemplate> expected;
    } cases[] = {
        {3, std::nullopt, xlayout::GridTemplate{3, xlayout::GridTrackMin::Zero}},
        {std::nullopt, 3, xlayout::GridTemplate{3, xlayout::GridTrackMin::MinContent}},
        {2, 4, xlayout::GridTemplate{4, xlayout::GridTrackMin::MinContent}},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Style s;
        s.display = Display::Grid;
        s.grid_cols = c.cols;
        s.grid_cols_min_content = c.min_content;
        EXPECT_EQ(LayoutEngine::convert_style(s, px(16), 1).grid_template_columns, c.expected);
    }

    // Three equal columns; a wide leaf widens its column only with min-content minimums.
    for (bool min_content : {false, true}) {
        Style grid;
        grid.display = Display::Grid;
        (min_content ? grid.grid_cols_min_content : grid.grid_cols) = 3;
        // The first leaf is wider than a third of the grid, which is what tells the two kinds of
        // minimum apart.
        std::vector<LayoutId> kids{engine.request_layout(sized(px(120), px(10)), px(16), 1, {}),
                                   engine.request_layout(Style{}, px(16), 1, {}),
                                   engine.request_layout(Style{}, px(16), 1, {})};
        LayoutId root = engine.request_layout(grid, px(16), 1, kids);
        compute(root, 150, 100, 1);
        // 150 split in three puts the second column at 50. With min-content minimums the first
        // column cannot shrink below its 120 wide leaf, so the second one starts at 120.
        EXPECT_EQ(engine.layout_bounds(kids[1], 1).origin.x, px(min_content ? 120 : 50));
        // Each round starts from an empty engine; the ids of this round are invalid from here on.
        engine.clear();
    }
}

TEST_F(LayoutFixture, MeasureCallbacksWorkInLogicalPixels)
{
    std::vector<Size<std::optional<Pixels>>> knowns;
    std::vector<Size<AvailableSpace>> rooms;
    Style text;
    // Growing lets the leaf take the whole 80 pixel row, although its callback reports a width of
    // 30.
    text.flex_grow = 1;
    LayoutId leaf = engine.request_measured_layout(
        text, px(16), 2,
        [&](Size<std::optional<Pixels>> known, Size<AvailableSpace> room, Window&, App&) {
            knowns.push_back(known);
            rooms.push_back(room);
            return Size<Pixels>{px(30), px(12)};
        });
    // A null callback is allowed and gives a node that measures zero by zero.
    LayoutId empty_measured = engine.request_measured_layout(Style{}, px(16), 2, nullptr);
    Style row;
    row.display = Display::Flex;
    // Without stretching, the leaf's height has to come from its callback, so the height is never
    // passed in as known.
    row.align_items = AlignItems::FlexStart;
    std::vector<LayoutId> kids{leaf, empty_measured};
    LayoutId root = engine.request_layout(row, px(16), 2, kids);
    compute(root, 80, 50, 2);
    ASSERT_FALSE(rooms.empty());
    bool saw_definite = false;
    // The engine may measure a leaf several times with different kinds of room, so every recorded
    // call is checked and at least one must have had a definite width.
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].width.kind == AvailableSpace::Kind::Definite) {
            // The tree works with 160 device pixels here, but the callback must see 80.
            EXPECT_EQ(rooms[i].width.value, px(80));
            saw_definite = true;
        }
        if (knowns[i].width) {
            EXPECT_EQ(*knowns[i].width, px(80)) << "a known width arrives in logical pixels";
        }
        EXPECT_FALSE(knowns[i].height.has_value());
    }
    EXPECT_TRUE(saw_definite);
    // The callback's answer of 12 logical pixels is scaled on its way back into the tree.
    EXPECT_EQ(engine_layout(leaf).size.height, 24);
    EXPECT_EQ(engine.layout_bounds(leaf, 2).size, (Size<Pixels>{px(80), px(12)}));
    EXPECT_EQ(engine.layout_bounds(empty_measured, 2).size, (Size<Pixels>{px(0), px(0)}));
}

TEST_F(LayoutFixture, RecomputingARootRefreshesOnlyItsSubtreeBounds)
{
    Style column;
    column.display = Display::Flex;
    column.flex_direction = FlexDirection::Column;
    LayoutId a = engine.request_layout(sized(px(10), px(10)), px(16), 1, {});
    std::vector<LayoutId> a_kids{a};
    LayoutId first = engine.request_layout(column, px(16), 1, a_kids);
    LayoutId b = engine.request_layout(sized(px(20), px(20)), px(16), 1, {});
    std::vector<LayoutId> b_kids{b};
    LayoutId second = engine.request_layout(column, px(16), 1, b_kids);

    // Asking for bounds after each compute fills the cache, so the later checks can tell a kept
    // entry from a refreshed one.
    compute(first, 100, 100, 1);
    EXPECT_EQ(engine.layout_bounds(first, 1).size.width, px(100));
    compute(second, 50, 50, 1);
    EXPECT_EQ(engine.layout_bounds(second, 1).size.width, px(50));
    EXPECT_EQ(engine.layout_bounds(first, 1).size.width, px(100)) << "other roots keep their cached bounds";

    // Computing the first root again must discard its cached width of 100. The child has a fixed
    // size and stays at 10.
    compute(first, 60, 60, 1);
    EXPECT_EQ(engine.layout_bounds(first, 1).size.width, px(60));
    EXPECT_EQ(engine.layout_bounds(a, 1).size.width, px(10));
}

TEST_F(LayoutFixture, BoundsAddTheParentsOrigins)
{
    Style padded;
    padded.padding = Edges<DefiniteLength>::all(DefiniteLength(px(5)));
    LayoutId leaf = engine.request_layout(sized(px(10), px(10)), px(16), 1, {});
    std::vector<LayoutId> inner_kids{leaf};
    LayoutId inner = engine.request_layout(padded, px(16), 1, inner_kids);
    std::vector<LayoutId> outer_kids{inner};
    LayoutId outer = engine.request_layout(padded, px(16), 1, outer_kids);
    compute(outer, 100, 100, 1);
    // Bounds are absolute: each of the two padded ancestors shifts the leaf by 5, giving 10 on
    // both axes.
    EXPECT_EQ(engine.layout_bounds(leaf, 1).origin, (Point<Pixels>{px(10), px(10)}));
}

TEST_F(LayoutFixture, EmptyLeafIsItsStyle)
{
    Style s;
    s.padding = Edges<DefiniteLength>::all(DefiniteLength(px(3)));
    s.position = Position::Absolute;
    LayoutId leaf = engine.request_layout(s, px(16), 1, {});
    engine.compute_layout(leaf, {AvailableSpace::max_content(), AvailableSpace::max_content()}, 1, *window,
                          *fixture.app);
    // With no size and no children only the padding remains, 3 on each side, which makes 6 per
    // axis.
    EXPECT_EQ(engine.layout_bounds(leaf, 1).size, (Size<Pixels>{px(6), px(6)}));
}

TEST_F(LayoutFixture, ClearEndsTheFrame)
{
    LayoutId leaf = engine.request_layout(Style{}, px(16), 1, {});
    compute(leaf, 10, 10, 1);
    engine.clear();
    LayoutId next = engine.request_layout(Style{}, px(16), 1, {});
    EXPECT_NE(next.value, leaf.value);
    // The low 32 bits name the storage slot and the high 32 bits its version. The same slot comes
    // back under a new version, which is how an old id is told apart from a new one.
    EXPECT_EQ(next.value & 0xffffffffu, leaf.value & 0xffffffffu) << "storage is reused";
    // Versions of occupied slots are odd, so a live id always has an odd high half.
    EXPECT_EQ((next.value >> 32) % 2, 1u);
}

TEST_F(LayoutFixture, StaleIdsStopTheProcess)
{
    LayoutId leaf = engine.request_layout(Style{}, px(16), 1, {});
    engine.clear();
    EXPECT_DEATH(engine.layout_bounds(leaf, 1), "invalid slot map key");
    std::vector<LayoutId> kids{leaf};
    // A stale id must be caught as a child too, not only when its bounds are requested.
    EXPECT_DEATH(engine.request_layout(Style{}, px(16), 1, kids), "invalid slot map key");
}

TEST(StackRoom, RunsOnAFreshStackWhenLittleIsLeft)
{
    // The address of a local tells roughly where the current stack is. Comparing it with one taken
    // inside the callback shows whether the stack changed.
    char here;
    auto outer = reinterpret_cast<std::uintptr_t>(&here);
    std::uintptr_t inner = 0;
    int result = 0;
    // No thread has this much stack left, so the call moves to a new stack.
    run_with_stack_room(std::size_t{1} << 40, 2 << 20, [&] {
        char local;
        inner = reinterpret_cast<std::uintptr_t>(&local);
        result = 42;
    });
    EXPECT_EQ(result, 42);
    // The new stack may lie above or below the old one, so the distance is taken both ways. More
    // than 1 MiB apart is too far for two nearby frames of one stack.
    EXPECT_GT(inner > outer ? inner - outer : outer - inner, std::uintptr_t{1} << 20);

    run_with_stack_room(1024, 2 << 20, [&] { result = 7; });
    EXPECT_EQ(result, 7);
}

TEST_F(LayoutFixture, DeepTreesComputeTheSameOnAGrownStack)
{
    LayoutId node = engine.request_layout(sized(px(3), px(3)), px(16), 1, {});
    for (int i = 0; i < 300; ++i) {
        Style s;
        // Alternating block and flex nodes makes the recursion pass through both layout
        // algorithms.
        s.display = i % 2 ? Display::Flex : Display::Block;
        s.padding = Edges<DefiniteLength>::all(DefiniteLength(px(0.5f)));
        std::vector<LayoutId> kids{node};
        // Each new parent replaces its child, so after the loop the variable holds the root of a
        // chain 300 parents deep.
        node = engine.request_layout(s, px(16), 1, kids);
    }
    // Asking for 1 TiB of room forces the move to a new 2 MiB stack. The compute below is called
    // directly, and both must give the same bounds.
    run_with_stack_room(std::size_t{1} << 40, 2 << 20, [&] { compute(node, 1000, 1000, 1); });
    Bounds<Pixels> grown = engine.layout_bounds(node, 1);
    compute(node, 1000, 1000, 1);
    EXPECT_EQ(engine.layout_bounds(node, 1), grown);
    // Every parent adds 0.5 above and below, so 300 of them add 300 to the leaf's 3.
    EXPECT_EQ(grown.size.height, px(303));
}

TEST(WindowLayout, RemSizeIsTheLastOverrideOrTheBase)
{
    WindowLayout layout;
    layout.set_base_rem_size(px(14));
    EXPECT_EQ(layout.rem_size(), px(14));
    for (int i = 1; i <= 10; ++i)
        layout.push_rem_size(px(static_cast<float>(i)));
    EXPECT_EQ(layout.rem_size(), px(10)) << "more overrides than the inline room";
    // Overrides form a stack: removing the tenth brings back the ninth, not the base size.
    layout.pop_rem_size();
    EXPECT_EQ(layout.rem_size(), px(9));
}

TEST_F(LayoutFixture, WindowLayoutUsesTheRemSizeAndElementOffset)
{
    WindowLayout layout;
    layout.push_rem_size(px(10));
    Style s;
    s.size = {Length(rems(2)), Length(rems(1))};
    // The rem size in force at the request is what counts: at 10 per rem the leaf is 20 by 10.
    LayoutId leaf = layout.request_layout(s, {}, 2);
    std::vector<LayoutId> kids{leaf};
    LayoutId root = layout.request_layout(Style{}, kids, 2);
    layout.compute_layout(root, {AvailableSpace::definite(px(100)), AvailableSpace::definite(px(100))}, 2, *window,
                          *fixture.app);
    EXPECT_EQ(layout.layout_bounds(leaf, 2, {}).size, (Size<Pixels>{px(20), px(10)}));
    // The offset is added to the computed origin. The leaf sits at the root's origin, so the
    // result is the offset itself.
    EXPECT_EQ(layout.layout_bounds(leaf, 2, {px(5), px(7)}).origin, (Point<Pixels>{px(5), px(7)}));
    layout.clear();
    EXPECT_DEATH(layout.layout_bounds(leaf, 2, {}), "invalid slot map key");
}

TEST_F(LayoutFixture, MeasureCallbacksMustNotReenterLayout)
{
    WindowLayout layout;
    LayoutId leaf = layout.request_measured_layout(Style{}, 1, [&](auto, auto, Window&, App&) {
        // The engine is moved out of the WindowLayout while it computes, so a request from inside
        // a measure callback finds none and stops.
        layout.request_layout(Style{}, {}, 1);
        return Size<Pixels>{};
    });
    EXPECT_DEATH(layout.compute_layout(leaf, {AvailableSpace::definite(px(10)), AvailableSpace::definite(px(10))}, 1,
                                       *window, *fixture.app),
                 "the layout engine is taken out of the window");
}

} // namespace
} // namespace rizu
