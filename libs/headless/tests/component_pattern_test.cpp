/*
 * Checks how a component keeps its renderer from frame to frame, and which style values the layout
 * helpers compute. The component tests draw a Probe through ComponentFixture: each build of it
 * resolves a ProbeRenderer, logs the handle and stores the builder as props, and the tests then
 * compare handles and read props and draw counts. The layout tests call the style functions
 * directly and compare fields; the last one also draws a table and measures it. A test sets build
 * before it calls draw, since the fixture's default draws an empty box.
 */
#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/component_element.hpp"
#include "headless/components/layout/kit_layout.hpp"

namespace headless_test {
namespace {

// The smallest component of the pattern: a builder with an optional id and
// renderer, and a renderer that draws a box as wide as its builder says.
struct Probe {
    // Two probes without an id in one frame resolve to the same renderer, so siblings need ids to
    // stay apart.
    std::optional<ElementId> id;
    // A renderer given here is used in place of one found by id. Naming the struct in place also
    // declares it in the namespace, which is needed because ProbeRenderer in turn holds a Probe.
    std::optional<Entity<struct ProbeRenderer>> renderer;
    float width = 10;
};

struct ProbeRenderer {
    // Empty until store_props fills it, because a renderer is resolved before the builder is
    // handed over. A render in between would stop the program in defaultable.
    std::optional<Probe> props;
    // Kept in the renderer and not in the builder, so a fresh renderer shows itself by starting
    // again from 0.
    int draws = 0;
    AnyElement render(Window&, Context<ProbeRenderer>&)
    {
        ++draws;
        Div box;
        box.style().size.width = Length(Pixels(headless::defaultable(props).width));
        box.style().size.height = Length(Pixels(10));
        return box.into_any_element();
    }
};

// Takes one handle each time a probe is built, in order, so that renderers of different frames can
// be compared. It is shared by pointer because the element's callback runs after render_probe has
// returned.
struct ProbeLog {
    std::vector<Entity<ProbeRenderer>> seen;
};

AnyElement render_probe(Probe probe, std::shared_ptr<ProbeLog> log)
{
    return AnyElement::from(headless::ComponentElement(
        "headless_test::Probe", [probe = std::move(probe), log](Window& window, App& app) mutable {
            // The supplied renderer and the id are read here, so this call must come before the
            // probe is moved into the props. The lambda is mutable for the sake of that move.
            auto renderer = headless::resolve_renderer<ProbeRenderer>(probe.renderer, probe.id, window, app,
                                                                     [] { return ProbeRenderer{}; });
            log->seen.push_back(renderer);
            headless::store_props(app, renderer, std::move(probe));
            return headless::renderer_view(renderer);
        }));
}

TEST(ComponentPattern, RendererLivesWhileRenderedAndIsFreshAfterAGap)
{
    ComponentFixture f;
    auto log = std::make_shared<ProbeLog>();
    // build captures this by reference, so a change takes effect at the next draw.
    bool shown = true;
    f.build = [&](Window&, App&) {
        Div root;
        if (shown)
            root.child(render_probe(Probe{ElementId("a"), std::nullopt, 30}, log));
        return root.into_any_element();
    };
    f.draw();
    f.draw();
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0], log->seen[1]) << "a later frame reuses the renderer";
    EXPECT_EQ(f.app->read(log->seen[1]).props->width, 30);
    EXPECT_FALSE(f.app->read(log->seen[1]).props->renderer) << "props keep no handle of their own renderer";

    // One frame without the probe is enough to lose its renderer. The same id then gets a new one
    // with a draw count of 1, where a reused one would have gone on from its earlier count.
    shown = false;
    f.draw();
    shown = true;
    f.draw();
    ASSERT_EQ(log->seen.size(), 3u);
    EXPECT_NE(log->seen[2], log->seen[0]) << "a frame without the component drops its renderer";
    EXPECT_EQ(f.app->read(log->seen[2]).draws, 1);
}

// Both builders store their props in the one renderer, so the 40 of the second replaces the 20 of
// the first, and 40 is what can be read after the frame.
TEST(ComponentPattern, TwoComponentsWithoutIdsShareOneRendererAndTheLaterBuilderWins)
{
    ComponentFixture f;
    auto log = std::make_shared<ProbeLog>();
    f.build = [&](Window&, App&) {
        return div()
            .child(render_probe(Probe{std::nullopt, std::nullopt, 20}, log))
            .child(render_probe(Probe{std::nullopt, std::nullopt, 40}, log))
            .into_any_element();
    };
    f.draw();
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0], log->seen[1]);
    EXPECT_EQ(f.app->read(log->seen[0]).props->width, 40);
}

TEST(ComponentPattern, SuppliedRendererIsUsedAndNotifyingARendererRedrawsItsView)
{
    ComponentFixture f;
    auto log = std::make_shared<ProbeLog>();
    // Made outside the frame and handed to a probe that also has an id, so the test shows that the
    // supplied renderer wins over the id.
    auto own = f.app->update([](App& cx) { return cx.new_entity<ProbeRenderer>([] { return ProbeRenderer{}; }); });
    std::optional<Entity<ProbeRenderer>> kept;
    f.build = [&](Window&, App&) {
        return div()
            .child(render_probe(Probe{ElementId("own"), own, 20}, log))
            .child(render_probe(Probe{ElementId("kept"), std::nullopt, 20}, log))
            .into_any_element();
    };
    f.draw();
    ASSERT_EQ(log->seen.size(), 2u);
    EXPECT_EQ(log->seen[0], own);
    kept = log->seen[1];
    const int before = f.app->read(*kept).draws;
    // There is no call to draw after this: running the queue must be enough to bring a new render.
    // The count has to grow, but by how much is left open.
    f.app->update([&](App& cx) { cx.notify(kept->entity_id()); });
    f.dispatcher.run_until_parked();
    EXPECT_GT(f.app->read(*kept).draws, before) << "the renderer's observer redraws the view that rendered it";
}

TEST(ComponentPattern, MissingPropsStopWithTheFixedMessages)
{
    std::optional<int> none;
    // EXPECT_DEATH runs the call in a child process, so the stop does not end the test program,
    // and matches the message against the child's error output.
    EXPECT_DEATH(headless::defaultable(none), "Defaultable option value must be present");
    EXPECT_DEATH(headless::default_option(none), "default option value must be present");
}

TEST(KitLayout, SliderPiecesKeepTheirGeometryWhateverTheCallerSet)
{
    // The caller asks for 50 by 50 to show what is overridden. The bar takes the full width, and a
    // minimum and maximum height of 6 hold it at 6 whatever height is set.
    StyleRefinement caller;
    caller.size.height = Length(Pixels(50));
    caller.size.width = Length(Pixels(50));
    const StyleRefinement bar = headless::slider_bar_style(caller, headless::Axis::Horizontal, Pixels(6));
    EXPECT_EQ(bar.size.width, Length(DefiniteLength::fraction(1.0f)));
    EXPECT_EQ(bar.min_size.height, Length(Pixels(6)));
    EXPECT_EQ(bar.max_size.height, Length(Pixels(6)));
    EXPECT_EQ(bar.corner_radii.top_left, AbsoluteLength(Pixels(9999)));

    // The width is the sum of the two lengths, 16 + 4 = 20, in place of the caller's 50.
    const StyleRefinement container = headless::slider_container_style(caller, false, Pixels(16), Pixels(4));
    EXPECT_EQ(container.size.width, Length(Pixels(20)));
    EXPECT_EQ(container.size.height, Length(DefiniteLength::fraction(1.0f)));
    EXPECT_EQ(container.justify_content, AlignContent::Center);
    EXPECT_FALSE(container.align_items) << "the caller's item alignment stays";

    // The fill sets its own width of 40 and a right inset of 0, while the caller's top inset of 3
    // passes through.
    StyleRefinement inset;
    inset.inset.top = Length(Pixels(3));
    const StyleRefinement fill = headless::slider_fill_style(inset, true, true, Pixels(40));
    EXPECT_EQ(fill.size.width, Length(Pixels(40)));
    EXPECT_EQ(fill.inset.right, Length(Rems(0)));
    EXPECT_EQ(fill.inset.top, Length(Pixels(3))) << "the other insets stay";
    EXPECT_EQ(headless::slider_thumb_style({}, Pixels(8), Pixels(4)).size.width, Length(Pixels(18)));
}

TEST(KitLayout, TextAndSelectGeometryFollowTheScales)
{
    const std::vector<Pixels> space{Pixels(4), Pixels(8), Pixels(12), Pixels(16), Pixels(24),
                                    Pixels(32), Pixels(40), Pixels(48), Pixels(64)};
    const std::vector<Pixels> fonts{Pixels(12), Pixels(14), Pixels(16)};
    const std::vector<Pixels> lines{Pixels(16), Pixels(20), Pixels(24)};
    // Size 0 takes the first font size, 12, but the second line height, 20: the two scales are not
    // read at the same index.
    const StyleRefinement text = headless::text_size_style({}, 0, fonts, lines);
    EXPECT_EQ(text.text.font_size, AbsoluteLength(Pixels(12)));
    EXPECT_EQ(text.text.line_height, DefiniteLength(Pixels(20)));

    struct Case {
        std::size_t size;
        float v;
        float h;
    };
    // Sizes 0 and 1 share one padding. The 6 is no step of the space scale but lies halfway
    // between 4 and 8.
    for (const Case& c : {Case{0, 4, 6}, Case{1, 4, 6}, Case{2, 6, 8}, Case{3, 8, 12}}) {
        const StyleRefinement s = headless::text_area_padding_style({}, c.size, space);
        EXPECT_EQ(s.padding.top, DefiniteLength(Pixels(c.v))) << c.size;
        EXPECT_EQ(s.padding.left, DefiniteLength(Pixels(c.h))) << c.size;
    }
    struct Row {
        std::size_t size;
        float height;
        float right;
    };
    // The right padding is the step of the scale just below the height: 16 under 24, 24 under 32,
    // 32 under 40. Size 3 repeats size 2.
    for (const Row& r : {Row{0, 24, 16}, Row{1, 32, 24}, Row{2, 40, 32}, Row{3, 40, 32}}) {
        const StyleRefinement s = headless::select_item_row_style({}, r.size, space);
        EXPECT_EQ(s.size.height, Length(Pixels(r.height))) << r.size;
        EXPECT_EQ(s.padding.right, DefiniteLength(Pixels(r.right))) << r.size;
    }
    EXPECT_EQ(headless::select_item_indicator_style({}, true, space).size.width, Length(Pixels(24)));
}

TEST(KitLayout, TableCellIsAShareOfTheRowAndAlignsItsText)
{
    ComponentFixture f(300, 100);
    f.build = [](Window&, App&) {
        std::vector<AnyElement> cells;
        cells.push_back(headless::table_cell_box(headless::rich_text::ColumnAlignment::Center, 3, {}, {}).into_any_element());
        cells.push_back(headless::table_cell_box(std::nullopt, 3, {}, {}).into_any_element());
        // This cell alone gets a height and a background, so it is the one quad in the scene. The
        // two empty cells before it must still take up their shares of the row.
        auto cell = headless::table_cell_box(std::nullopt, 3, {}, {});
        cell.style().size.height = Length(Pixels(10));
        cell.style().background = Background(Hsla{0, 0, 0, 1});
        cells.push_back(cell.into_any_element());
        std::vector<AnyElement> rows;
        rows.push_back(headless::row_box({}, std::move(cells)).into_any_element());
        return headless::table_box({}, std::move(rows)).w(Length(Pixels(300))).into_any_element();
    };
    f.draw();
    ASSERT_EQ(f.quads().size(), 1u);
    // Three cells share 300 pixels at 100 each, so the third starts at 2 x 100 = 200. The
    // tolerance allows for rounding, as a third has no exact float.
    EXPECT_NEAR(f.quads()[0].bounds.origin.x.value, 200, 0.01);
    EXPECT_NEAR(f.quads()[0].bounds.size.width.value, 100, 0.01);
    EXPECT_EQ(headless::table_cell_box(headless::rich_text::ColumnAlignment::Center, 3, {}, {}).style().text.text_align,
              TextAlign::Center);
}

} // namespace
} // namespace headless_test
