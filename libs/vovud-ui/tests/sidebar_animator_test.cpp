// The sidebar animator in a headless window on the simulated clock: the
// ease, the toggle's transitions, the collapse when a drag ends below
// 100 px, the remembered width, and a compact start.

#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "vovud-ui/components/sidebar_animator/sidebar_animator.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;
using namespace std::chrono_literals;

TEST(KitSidebarAnimator, EaseInOutQuadratic)
{
    struct Case {
        float t;
        float eased;
    };
    for (const Case c : {Case{0, 0}, Case{0.25f, 0.125f}, Case{0.5f, 0.5f}, Case{0.75f, 0.875f}, Case{1, 1}})
        EXPECT_FLOAT_EQ(vovud_ui::ease_in_out_quad(c.t), c.eased) << c.t;
}

// A 600 px row: the animator's sidebar holds a box that fills it.
struct SidebarWindow {
    std::optional<Entity<vovud_ui::SidebarAnimatorRenderer>> renderer;
    std::unique_ptr<KitWindow> w;

    SidebarWindow(std::optional<float> width, bool compact)
    {
        w = std::make_unique<KitWindow>([this, width, compact](Window&, App& app) {
            if (!renderer)
                renderer = app.new_entity<vovud_ui::SidebarAnimatorRenderer>([] { return vovud_ui::SidebarAnimatorRenderer{}; });
            Div sidebar;
            sidebar.debug_selector("AnimatedSidebar");
            sidebar.style().size.width = Length(DefiniteLength::fraction(1));
            sidebar.style().size.height = Length(DefiniteLength::fraction(1));
            Div root;
            root.style().display = Display::Flex;
            root.style().size.width = Length(Pixels(600));
            root.style().size.height = Length(Pixels(400));
            return std::move(root)
                .child(vovud_ui::SidebarAnimator(ElementId("Sidebar"))
                           .initial_width(width)
                           .compact(compact)
                           .renderer(*renderer)
                           .sidebar(std::move(sidebar).into_any_element())
                           .content(Div().into_any_element())
                           .into_any_element())
                .into_any_element();
        });
        // The first frame measures the row; the second lays the panels out.
        w->draw();
    }

    float width()
    {
        return w->app->update([&](App& app) {
            const auto& all = app.window(w->handle.id)->rendered_frame().debug_bounds;
            auto it = all.find("AnimatedSidebar");
            return it == all.end() ? 0.0f : it->second.size.width.value;
        });
    }
    void toggle()
    {
        w->app->update([&](App& app) { vovud_ui::toggle_sidebar(*renderer, app); });
        w->draw();
    }
    void advance(std::chrono::nanoseconds by)
    {
        w->dispatcher().advance_clock(by);
        w->draw();
    }
    const vovud_ui::SidebarAnimatorRenderer& state() { return w->app->read(*renderer); }
    // Drags the sidebar's edge from where it is to `to` and lets go.
    void drag_edge_to(float to, bool release = true)
    {
        const float edge = width();
        w->move(edge, 200);
        w->press(edge, 200);
        w->test_window->simulate_input(MouseMoveEvent{{Pixels(edge - 5), Pixels(200)}, MouseButton::left(), {}});
        w->draw();
        w->test_window->simulate_input(MouseMoveEvent{{Pixels(to), Pixels(200)}, MouseButton::left(), {}});
        w->draw();
        if (release)
            w->release(to, 200);
    }
};

TEST(KitSidebarAnimator, ToggleCollapsesAndExpandsOver250msWithTheEase)
{
    SidebarWindow s(300.0f, false);
    EXPECT_FLOAT_EQ(s.width(), 300);

    s.toggle();
    s.advance(62500us);
    // A quarter of the time is an eighth of the way.
    EXPECT_NEAR(s.width(), 300 * (1 - 0.125f), 0.5f);
    s.advance(187500us);
    EXPECT_FLOAT_EQ(s.width(), 0);

    s.toggle();
    s.advance(187500us);
    EXPECT_NEAR(s.width(), 300 * 0.875f, 0.5f);
    s.advance(62500us);
    EXPECT_FLOAT_EQ(s.width(), 300);
}

TEST(KitSidebarAnimator, ReleasingBelow100pxCollapses_ExpandingRestoresTheLastWideWidth)
{
    SidebarWindow s(300.0f, false);
    s.drag_edge_to(220);
    EXPECT_FLOAT_EQ(s.width(), 220);
    EXPECT_FLOAT_EQ(s.state().expanded_width, 220);

    // While dragging, narrow widths stay; only the release decides.
    s.drag_edge_to(99, false);
    EXPECT_FLOAT_EQ(s.width(), 99);
    s.w->advance(300ms);
    EXPECT_FLOAT_EQ(s.width(), 99);
    s.w->release(99, 200);
    s.w->advance(125ms);
    EXPECT_NEAR(s.width(), 99 * 0.5f, 0.5f);
    s.w->advance(125ms);
    EXPECT_FLOAT_EQ(s.width(), 0);
    EXPECT_FLOAT_EQ(*s.state().width, 220);

    s.toggle();
    s.w->advance(250ms);
    EXPECT_FLOAT_EQ(s.width(), 220);

    // Exactly 100 px is wide enough: it stays and is remembered.
    s.drag_edge_to(100);
    s.w->advance(250ms);
    EXPECT_FLOAT_EQ(s.width(), 100);
    EXPECT_FLOAT_EQ(s.state().expanded_width, 100);
}

TEST(KitSidebarAnimator, ACompactStartShowsNoAnimationAndTheFirstToggleExpands)
{
    SidebarWindow s(280.0f, true);
    EXPECT_FLOAT_EQ(s.width(), 0);
    s.w->advance(100ms);
    EXPECT_FLOAT_EQ(s.width(), 0);

    s.toggle();
    s.w->advance(125ms);
    EXPECT_NEAR(s.width(), 140, 0.5f);
    s.w->advance(125ms);
    EXPECT_FLOAT_EQ(s.width(), 280);
}

TEST(KitSidebarAnimator, NoInitialWidthStartsAtZero)
{
    SidebarWindow s(std::nullopt, false);
    EXPECT_FLOAT_EQ(s.width(), 0);
    EXPECT_FLOAT_EQ(*s.state().width, 0);
}

} // namespace
} // namespace vovud_ui_test
