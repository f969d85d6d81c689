/*
 * Drives the horizontal resizer through a simulated window and checks the panel sizes it reaches.
 * ResizerFixture rebuilds the element from its panel list on each build call, while one renderer
 * entity outlives those builds and is where the sizes are read back. Simulated pointer input
 * changes that state, and two counters record the resize callbacks. The last test skips this
 * fixture and checks painted quads instead.
 */
#include <gtest/gtest.h>

#include "headless/components/resizer/resizer.hpp"
#include "ui_fixture.hpp"

namespace headless_resizer_test {
namespace {

using namespace headless_ui_test;

struct PanelSize {
    // Left empty, no starting size is requested: two such panels in a 1000 wide window get 500
    // each.
    std::optional<float> default_size;
    // Passing std::nullopt removes the minimum, which lets a panel shrink below zero.
    std::optional<float> min_size = 100.0f;
};

// A horizontal resizer filling the window, with one panel per size given.
struct ResizerFixture : UiFixture {
    std::vector<PanelSize> panels;
    std::optional<Entity<headless::ResizerRenderer>> renderer;
    int resizes = 0;
    int resize_ends = 0;

    explicit ResizerFixture(std::vector<PanelSize> s, float width = 1000) : UiFixture(width, 400), panels(std::move(s))
    {
        // Must exist before the first draw, because build dereferences it.
        renderer = app->update(
            [](App& cx) { return cx.new_entity<headless::ResizerRenderer>([] { return headless::ResizerRenderer{}; }); });
        // Captures this, so the fixture has to stay at the same address while the window can still
        // build.
        build = [this](Window&, App&) {
            headless::Resizer resizer(ElementId("resizer"));
            (void)std::move(resizer)
                .axis(headless::ResizerAxis::Horizontal)
                .renderer(*renderer)
                .on_resize(std::make_shared<std::function<void(const Entity<headless::ResizerRenderer>&, App&)>>(
                    [this](const Entity<headless::ResizerRenderer>&, App&) { ++resizes; }))
                .on_resize_end(std::make_shared<std::function<void(const Entity<headless::ResizerRenderer>&, App&)>>(
                    [this](const Entity<headless::ResizerRenderer>&, App&) { ++resize_ends; }));
            // std::move is only a cast here; the loop relies on panel() changing resizer in place,
            // as its result is discarded.
            for (const PanelSize& panel : panels)
                (void)std::move(resizer).panel(
                    headless::Resizable().default_size(panel.default_size).min_size(panel.min_size));
            return std::move(resizer).into_any_element();
        };
        move(900, 390);
        draw();
        draw();
    }
    // Panels are looked up by their index as element id; -1 stands for a panel with no recorded
    // size.
    std::vector<float> sizes()
    {
        std::vector<float> out;
        for (std::size_t i = 0; i < panels.size(); ++i)
            out.push_back(
                headless::resizable_size(app->read(*renderer), ElementId(std::uint64_t{i}), *app).value_or(-1));
        return out;
    }
    // Both arguments are window x positions, not distances. The resizer starts at x 0, so for the
    // first handle the target equals the first panel's requested size.
    void drag_handle(float from, float to)
    {
        down(from, 200);
        move(from + 5, 200, MouseButton::left());
        move(to, 200, MouseButton::left());
        draw();
        up(to, 200);
        draw();
    }
};

TEST(Resizer, TwoPanelsShareTheExtentAndFollowTheHandleDownToTheirMinimum)
{
    ResizerFixture f(std::vector<PanelSize>{PanelSize{}, PanelSize{}});
    EXPECT_EQ(f.sizes(), (std::vector<float>{500, 500}));
    f.drag_handle(500, 300);
    EXPECT_EQ(f.sizes(), (std::vector<float>{300, 700}));
    // The first panel stops at its 100 minimum instead of 50, and the second takes the remaining
    // 900.
    f.drag_handle(300, 50);
    EXPECT_EQ(f.sizes(), (std::vector<float>{100, 900}));
    EXPECT_GT(f.resizes, 0);
    EXPECT_EQ(f.resize_ends, 2);
}

TEST(Resizer, NearestPanelTakesTheChangeWithoutLimits)
{
    ResizerFixture f({{200, std::nullopt}, {300, std::nullopt}, {500, std::nullopt}});
    f.drag_handle(200, 600);
    // The handle moves by 400, all taken from the neighbour: 300 - 400 = -100. The third panel
    // keeps 500.
    EXPECT_EQ(f.sizes(), (std::vector<float>{600, -100, 500}));
}

TEST(Resizer, GrowingSpreadsRoundedStepsOverThePanels)
{
    ResizerFixture f({{200, std::nullopt}, {300, std::nullopt}, {500, std::nullopt}});
    f.test_window->simulate_resize({Pixels(1100), Pixels(400)}, 1.0f);
    f.draw();
    // The extra 100 is split three ways and rounded, 33 each, so the sizes add up to 1099 rather
    // than 1100.
    EXPECT_EQ(f.sizes(), (std::vector<float>{233, 333, 533}));
}

TEST(Resizer, ResizeEndOnlyAfterAResizeAndTheLastHandleMovesNothing)
{
    ResizerFixture f(std::vector<PanelSize>{PanelSize{}, PanelSize{}});
    f.click(700, 200);
    EXPECT_EQ(f.resize_ends, 0);
    // Taken after the click, so the final check counts only callbacks from the drag.
    const int before = f.resizes;
    f.drag_handle(1000 - 2, 800);
    EXPECT_EQ(f.sizes(), (std::vector<float>{500, 500}));
    EXPECT_GT(f.resizes, before) << "on_resize runs on every move of the drag";
}

TEST(Resizer, FixedPanelKeepsItsWidthWhateverItsContent)
{
    UiFixture f(1000, 400);
    f.build = [](Window&, App&) {
        return headless::Resizer(ElementId("r"))
            .axis(headless::ResizerAxis::Horizontal)
            .panel(headless::Resizable().default_size(250.0f).child(
                div().w(Pixels(600)).h(Pixels(20)).bg(Hsla{0.3f, 1, 0.5f, 1}).into_any_element()))
            .panel(headless::Resizable().child(div().size_full().bg(Hsla{0.7f, 1, 0.5f, 1}).into_any_element()))
            .into_any_element();
    };
    f.draw();
    f.draw();
    // Guards against the loop passing without ever meeting the second panel's quad, recognised by
    // its hue.
    int found = 0;
    for (const auto& q : f.window().rendered_frame().scene.quads())
        if (q.fill.color.h == 0.7f) {
            ++found;
            EXPECT_EQ(q.bounds.origin.x.value, 250);
        }
    EXPECT_EQ(found, 1);
}

} // namespace
} // namespace headless_resizer_test
