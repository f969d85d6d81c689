/*
 * Tests a button's press-and-hold timing, its clicks, its place in the tab order, its look in each
 * state and its size helpers. Most tests use ButtonFixture, which rebuilds one button from its
 * options at each draw, then send pointer events, advance the fixture's clock and read the
 * counters or the painted background. A change of pointer state shows in the background only after
 * another draw.
 */
#include <gtest/gtest.h>

#include <rizu/elements/text_element.hpp>
#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/interactivity/interactive_element.hpp>

#include "headless/components/button/button.hpp"
#include "ui_fixture.hpp"

namespace headless_ui_test {
namespace {

struct ButtonOptions {
    bool hold = true;
    // Without a value the button gets a hold delay and callback but no repeat.
    std::optional<Duration> interval = 100ms;
    bool disabled = false;
    bool selected = false;
};

// One 100 × 40 button at the window's origin; counts holds and clicks.
struct ButtonFixture : UiFixture {
    int holds = 0;
    int clicks = 0;
    ButtonOptions options;

    // The build callback and the listeners keep this, so the fixture must stay at its address
    // while its window lives.
    explicit ButtonFixture(ButtonOptions o = {}) : options(o)
    {
        build = [this](Window&, App&) {
            headless::Button button(ElementId("b"));
            button.base().base_style.size.width = Length(Pixels(100));
            button.base().base_style.size.height = Length(Pixels(40));
            auto counted = std::move(button)
                               .style([](StyleRefinement s) {
                                   // Each state has its own colour, so the background read from
                                   // the scene tells which style was applied.
                                   s.background = Background(Hsla{0, 0, 0.5f, 1});
                                   return s;
                               })
                               .hover_style([](StyleRefinement s) {
                                   s.background = Background(Hsla{0.5f, 1, 0.5f, 1});
                                   return s;
                               })
                               .active_style([](StyleRefinement s) {
                                   s.background = Background(Hsla{0.3f, 1, 0.5f, 1});
                                   return s;
                               })
                               .selected_style([](StyleRefinement s) {
                                   s.background = Background(Hsla{0.1f, 1, 0.5f, 1});
                                   return s;
                               })
                               .disabled(options.disabled)
                               .selected(options.selected);
            counted.base().click_listeners.push_back(
                std::make_shared<UniqueFunction<void(const ClickEvent&, Window&, App&)>>(
                    [this](const ClickEvent&, Window&, App&) { ++clicks; }));
            // The setters change counted in place; their results are dropped and counted itself is
            // turned into the element below.
            if (options.hold) {
                (void)std::move(counted).hold_delay(500ms).on_hold(
                    std::make_shared<std::function<void(Window&, App&)>>([this](Window&, App&) { ++holds; }));
                if (options.interval)
                    (void)std::move(counted).hold_interval(*options.interval);
            }
            return div().size_full().child(std::move(counted).into_any_element()).into_any_element();
        };
        // Puts the pointer well outside the 100 × 40 button, so the first frame shows it at rest
        // and not hovered.
        move(700, 500);
        draw();
    }
    // Reads the last quad of the last drawn frame. An empty scene fails the test and returns a
    // default colour, because back() on an empty list is undefined.
    Hsla background()
    {
        const auto& quads = window().rendered_frame().scene.quads();
        EXPECT_FALSE(quads.empty());
        return quads.empty() ? Hsla{} : quads.back().fill.color;
    }
};

// The first hold comes at 500 ms and the next at 600. The following 300 ms add those at 700, 800
// and 900, which makes 5, and after the release a full second adds none.
TEST(HoldableButton, FiresAfterTheDelayThenEveryIntervalUntilRelease)
{
    ButtonFixture f;
    f.down(50, 20);
    f.advance(499ms);
    EXPECT_EQ(f.holds, 0);
    f.advance(1ms);
    EXPECT_EQ(f.holds, 1);
    f.advance(100ms);
    EXPECT_EQ(f.holds, 2);
    f.advance(300ms);
    EXPECT_EQ(f.holds, 5);
    f.up(50, 20);
    f.advance(1000ms);
    EXPECT_EQ(f.holds, 5);
}

// With the default 100 ms interval the same 2000 ms would give 16 holds.
TEST(HoldableButton, WithoutIntervalFiresOnce)
{
    ButtonFixture f({.interval = std::nullopt});
    f.down(50, 20);
    f.advance(2000ms);
    EXPECT_EQ(f.holds, 1);
}

// A press given up at 400 ms is still an ordinary click, so holds stays 0 while clicks becomes 1.
TEST(HoldableButton, ReleaseBeforeTheDelayNeverFires)
{
    ButtonFixture f;
    f.down(50, 20);
    f.advance(400ms);
    f.up(50, 20);
    f.advance(2000ms);
    EXPECT_EQ(f.holds, 0);
    EXPECT_EQ(f.clicks, 1);
}

// 600 ms gives the holds at 500 and 600. Both moves keep the left button down, so coming back is
// still the same press, and it must not start a new delay.
TEST(HoldableButton, LeavingStopsTheRepeatAndComingBackDoesNotRestartIt)
{
    ButtonFixture f;
    f.down(50, 20);
    f.advance(600ms);
    EXPECT_EQ(f.holds, 2);
    f.move(300, 300, MouseButton::left());
    f.advance(500ms);
    f.move(50, 20, MouseButton::left());
    f.advance(500ms);
    EXPECT_EQ(f.holds, 2);
}

// The press lasts four times the hold delay, so a hold timer started by the right button would
// show.
TEST(HoldableButton, RightPressDoesNothing)
{
    ButtonFixture f;
    f.down(50, 20, MouseButton::right());
    f.advance(2000ms);
    EXPECT_EQ(f.holds, 0);
}

// Tries a short click and then a long press, since either could reach a listener that was left in
// place.
TEST(HoldableButton, DisabledButtonHasNoListeners)
{
    ButtonFixture f({.disabled = true});
    f.click(50, 20);
    f.down(50, 20);
    f.advance(2000ms);
    f.up(50, 20);
    EXPECT_EQ(f.holds, 0);
    EXPECT_EQ(f.clicks, 0);
}

TEST(HoldableButton, HoldNeedsBothDelayAndCallback)
{
    // No hold options: a long press is an ordinary click.
    ButtonFixture f({.hold = false});
    f.down(50, 20);
    f.advance(2000ms);
    f.up(50, 20);
    f.draw();
    EXPECT_EQ(f.holds, 0);
    EXPECT_EQ(f.clicks, 1);
}

// Nothing shows focus on a disabled button, so Tab passes it by, and finds
// it again once it is enabled.
TEST(Button, ADisabledButtonIsNoTabStop)
{
    UiFixture f;
    f.app->bind_keys({KeyBinding::make("tab", focus_tab::Tab{})});
    std::vector<FocusHandle> handles;
    // The handles live outside the build callback, so focus carries over from frame to frame and
    // can be compared by id.
    for (int i = 0; i < 3; ++i)
        handles.emplace_back(f.app->focus_table());
    bool middle_disabled = true;
    f.build = [&](Window&, App&) {
        Div row = div();
        for (int i = 0; i < 3; ++i) {
            headless::Button button(ElementId(SharedString("b"), std::uint64_t(i)));
            button.base().tracked_focus_handle = handles[i];
            (void)std::move(button).tab_index(0).disabled(i == 1 && middle_disabled);
            std::move(row).child(std::move(button).into_any_element());
        }
        return std::move(row).into_any_element();
    };
    f.draw();
    // Focus is set by hand on the first button, then drawn, so that Tab starts from a known place.
    f.app->update([&](App& cx) { cx.window(f.handle.id)->focus(handles[0].id(), cx); });
    f.draw();
    f.key("tab");
    EXPECT_EQ(f.focused(), handles[2].id()) << "past the disabled one";
    // Focus is on the last button now. The first Tab wraps round to handles[0] and the second
    // reaches handles[1], which would be skipped if it were still disabled.
    middle_disabled = false;
    f.draw();
    f.key("tab");
    f.key("tab");
    EXPECT_EQ(f.focused(), handles[1].id()) << "enabled again";
}

TEST(Button, StylesByState)
{
    const Hsla base{0, 0, 0.5f, 1}, hover{0.5f, 1, 0.5f, 1}, active{0.3f, 1, 0.5f, 1}, selected{0.1f, 1, 0.5f, 1};
    ButtonFixture f({.hold = false});
    EXPECT_EQ(f.background(), base);
    f.move(50, 20);
    f.draw();
    EXPECT_EQ(f.background(), hover);
    f.down(50, 20);
    f.draw();
    EXPECT_EQ(f.background(), active);
    f.up(50, 20);

    // Selected: the selected look at rest and while hovered, never the pressed look.
    ButtonFixture s({.hold = false, .selected = true});
    // The pointer is still at its parked place here, so this is the look at rest; the steps below
    // add hover and then a press.
    EXPECT_EQ(s.background(), selected);
    s.move(50, 20);
    s.draw();
    EXPECT_EQ(s.background(), selected);
    s.down(50, 20);
    s.draw();
    EXPECT_EQ(s.background(), selected);
}

// Having an icon and no child counts as icon only, as does the explicit flag. A child next to the
// icon, or a child alone, does not.
TEST(Button, IconOnlyAndTextSizeTable)
{
    auto label = [] { return AnyElement::from(TextElement{SharedString("a")}); };
    EXPECT_FALSE(headless::Button(ElementId("x")).is_icon_only());
    EXPECT_TRUE(headless::Button(ElementId("x")).icon_only(true).is_icon_only());
    EXPECT_TRUE(headless::Button(ElementId("x")).icon(label()).is_icon_only());
    EXPECT_FALSE(headless::Button(ElementId("x")).icon(label()).child(label()).is_icon_only());
    EXPECT_FALSE(headless::Button(ElementId("x")).child(label()).is_icon_only());

    // Five sizes for four cases: size 3 takes 20 and passes over 18, so the size is not a plain
    // index into this list.
    const std::vector<float> sizes{12, 14, 16, 18, 20};
    const struct {
        std::uint8_t size;
        float px;
    } cases[] = {{0, 12}, {1, 14}, {2, 16}, {3, 20}};
    for (const auto& c : cases) {
        StyleRefinement s = headless::text_size_for_size({}, c.size, sizes);
        EXPECT_EQ(s.text.font_size, AbsoluteLength(Pixels(c.px))) << int(c.size);
        EXPECT_EQ(s.text.white_space, WhiteSpace::Nowrap);
    }
}

} // namespace
} // namespace headless_ui_test
