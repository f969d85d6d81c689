// The kit's button in a headless window: it is drawn by the look of the
// theme in force, frame by frame, under its own type name.

#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/components/button/button.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// One labelled kit button at the origin.
KitWindow::Build one_kit_button(std::function<vovud_ui::Button(vovud_ui::Button)> setup = nullptr)
{
    // The builder owns `setup` by value, so it can run for frame after frame once this function
    // has returned.
    return [setup](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        vovud_ui::Button button = std::move(vovud_ui::Button()).label("Save");
        // With no `setup` the button keeps its default size and variant.
        if (setup)
            button = setup(std::move(button));
        vovud_ui::child_button(root, std::move(button));
        return root.into_any_element();
    };
}

// Finds the button's own quad: the root paints no fill and aligns its child to the start, so the
// button's corner is at (0, 0). The first match in scene order wins, and nullopt means nothing was
// painted there.
std::optional<Quad> quad_at_origin(KitWindow& w)
{
    for (const Quad& q : w.scene().quads())
        if (left(q.bounds) == 0 && top(q.bounds) == 0)
            return q;
    return std::nullopt;
}

TEST(KitButton, FlippingTheLookBetweenFramesPaintsTheOtherLooksColours)
{
    KitWindow w(one_kit_button());
    // Parks the pointer away from the button, so the fills compared below are the resting ones.
    w.move(500, 350);
    auto radix = quad_at_origin(w);
    ASSERT_TRUE(radix);
    // Muted solid: gray 9 in the first look, the secondary colour in the second.
    EXPECT_TRUE(near(radix->fill.color, radix_themes::gray(w.theme(), 9)));
    EXPECT_EQ(radix->corner_radii.top_left.value, 4.0f);

    // The same window and builder go on; only the theme's variant changes, so anything kept from
    // the radix frame would show in the next one.
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    auto brisel = quad_at_origin(w);
    ASSERT_TRUE(brisel);
    EXPECT_TRUE(near(brisel->fill.color, w.theme().polychromy().base.secondary));
    // The corner differs too, 8 against 4, so the look is told apart by shape as well as by
    // colour.
    EXPECT_EQ(brisel->corner_radii.top_left.value, 8.0f);

    // Flipping back checks that the brisel frame leaves nothing behind either.
    w.theme().variant = theme::ThemeVariant::RadixThemes;
    w.draw();
    EXPECT_TRUE(near(quad_at_origin(w)->fill.color, radix_themes::gray(w.theme(), 9)));
}

// A leaf that counts how often the layout engine measures it.
struct CountingLeaf {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    // Shared with the test, which reads the count while the leaf itself is owned by the element
    // tree.
    std::shared_ptr<int> measures;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        // The answer is 20 × 10 whatever space is offered, so the count depends on how often the
        // engine asks and not on the size it gets back.
        return {window.request_measured_layout(Style{},
                                               [calls = measures](Size<std::optional<Pixels>>, Size<AvailableSpace>,
                                                                  Window&, App&) {
                                                   ++*calls;
                                                   return Size<Pixels>{Pixels(20), Pixels(10)};
                                               }),
                {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&)
    {
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&,
               App&)
    {
    }
};

// Runs `drive` on a kit button element from its own prepaint, as a parent
// that measures or misuses its child would.
struct ButtonDriver {
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    // Gets the button before any of its phases has run, so it decides alone which are called and
    // in what order.
    std::function<void(AnyElement&, Window&, App&)> drive;
    std::shared_ptr<int> measures;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        Style style;
        style.size.width = Length(Pixels(10));
        style.size.height = Length(Pixels(10));
        // The driver lays out as an empty 10 × 10 box. The button is left out of this layout, so
        // the window never runs its phases.
        return {window.request_layout(style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                            App& app)
    {
        // Built anew in each prepaint and dropped at its end, so no phase state is carried over in
        // the element from one frame to the next.
        AnyElement button = std::move(vovud_ui::Button()).child(AnyElement::from(CountingLeaf{measures})).into_any_element();
        drive(button, window, app);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&,
               App&)
    {
    }
};

TEST(KitButton, ATitleBarButtonIsGhostSizeThreeAndTakesThePressFromTheDragArea)
{
    // The second pass builds a plain button of the same size and variant, so a difference in the
    // hit test comes from what title_bar_button adds beyond those two.
    for (bool preset : {true, false}) {
        KitWindow w([preset](Window&, App&) {
            Div bar;
            bar.style().display = Display::Flex;
            bar.style().align_items = AlignItems::Start;
            bar.style().size.width = Length(Pixels(400));
            bar.style().size.height = Length(Pixels(60));
            vovud_ui::Button button = preset ? vovud_ui::title_bar_button()
                                             : std::move(vovud_ui::Button()).size(3).variant(vovud_ui::ButtonVariant::Ghost);
            vovud_ui::child_button(bar, std::move(std::move(button).label("Menu")));
            return std::move(bar).window_control_area(WindowControlArea::Drag).into_any_element();
        });
        auto area_at = [&](float x, float y) {
            // The pointer has to move first, since the hit test takes no position of its own.
            w.move(x, y);
            return w.app->update([&](App& cx) { return cx.window(w.handle.id)->hit_test_window_control(); });
        };
        EXPECT_EQ(area_at(300, 30), WindowControlArea::Drag) << "the bar beside the button drags the window";
        if (!preset) {
            // The bar's drag area covers the button as well, so without the preset the press still
            // counts as a drag.
            EXPECT_EQ(area_at(10, 10), WindowControlArea::Drag) << "a plain button lets the drag area see the press";
            continue;
        }
        EXPECT_EQ(area_at(10, 10), std::nullopt) << "a press on the button is the button's";
        // Ghost: no fill at rest, the hover fill in gray alpha 3 once the pointer is on it; size 3 is 40 px high.
        auto hovered = w.quads_of(radix_themes::gray_alpha(w.theme(), 3));
        // The pointer still rests at (10, 10) from the last area_at call; the hover fill depends
        // on that, so a call for another point must not come in between.
        ASSERT_EQ(hovered.size(), 1u);
        EXPECT_EQ(height(hovered[0].bounds), 40.0f);
        EXPECT_EQ(top(hovered[0].bounds), 0.0f);
    }
}

TEST(KitButton, MeasuringTwiceInTheSameSpaceLaysOutOnce)
{
    auto measures = std::make_shared<int>(0);
    // Takes three entries per prepaint: the running count after the first narrow, the second
    // narrow and the wide measure.
    std::vector<int> seen;
    const Size<AvailableSpace> narrow{AvailableSpace::definite(Pixels(200)), AvailableSpace::max_content()};
    const Size<AvailableSpace> wide{AvailableSpace::definite(Pixels(300)), AvailableSpace::max_content()};
    // The lambdas capture by reference, which holds because the locals are declared before the
    // window and so outlive it.
    KitWindow w([&](Window&, App&) {
        return AnyElement::from(ButtonDriver{[&](AnyElement& button, Window& window, App& app) {
                                                 button.measure(narrow, window, app);
                                                 seen.push_back(*measures);
                                                 button.measure(narrow, window, app);
                                                 seen.push_back(*measures);
                                                 button.measure(wide, window, app);
                                                 seen.push_back(*measures);
                                             },
                                             measures});
    });
    // More than three entries are fine, as the window may draw more than once; the first three
    // come from the first prepaint.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_GT(seen[0], 0);
    // Counts are compared with each other and not with fixed numbers, because one layout may
    // measure the leaf several times. For example 2, 2, 4 passes, while 2, 4, 6 fails here: the
    // second narrow measure would have laid out again.
    EXPECT_EQ(seen[1], seen[0]);
    // A new width must not be answered from the narrow result.
    EXPECT_GT(seen[2], seen[1]);
}

// The DeathTest suffix makes GoogleTest run this suite before the others.
TEST(KitButtonDeathTest, PhasesOutOfOrderAbortWithTheFrameworksTexts)
{
    struct Case {
        std::function<void(AnyElement&, Window&, App&)> misuse;
        const char* message;
    };
    // Each case starts from a fresh button and breaks the order in its last call; the calls before
    // it are the valid lead-up.
    const Case cases[] = {
        {[](AnyElement& e, Window& w, App& cx) { e.paint(w, cx); }, "must call prepaint before paint"},
        {[](AnyElement& e, Window& w, App& cx) { (void)e.prepaint(w, cx); }, "must call request_layout before prepaint"},
        {[](AnyElement& e, Window& w, App& cx) {
             e.request_layout(w, cx);
             e.request_layout(w, cx);
         },
         "must call request_layout only once"},
        {[](AnyElement& e, Window& w, App& cx) {
             e.request_layout(w, cx);
             (void)e.prepaint(w, cx);
             e.paint(w, cx);
             // Comes after a full request, prepaint and paint, so only the measure itself is out
             // of order.
             e.measure({AvailableSpace::max_content(), AvailableSpace::max_content()}, w, cx);
         },
         "cannot measure after painting"},
    };
    // Building the window is the whole statement under test: its first frame reaches the driver's
    // prepaint, which runs the misuse. The abort happens in a child process, so the loop goes on
    // to the next case.
    for (const Case& c : cases)
        EXPECT_DEATH(KitWindow([&](Window&, App&) {
                         return AnyElement::from(ButtonDriver{c.misuse, std::make_shared<int>(0)});
                     }),
                     c.message);
}

} // namespace
} // namespace vovud_ui_test
