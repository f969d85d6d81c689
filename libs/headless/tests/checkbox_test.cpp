/*
 * Tests a checkbox by the colour of the square it shows, one colour for each state.
 * CheckboxFixture rebuilds the checkbox from its fields at each draw, so a test changes a field or
 * clicks, draws, and reads the last painted quad. Hue, saturation and lightness tell the state,
 * and alpha tells how far the fade has come.
 */
#include <gtest/gtest.h>

#include "component_fixture.hpp"
#include "headless/components/checkbox/checkbox.hpp"

namespace headless_test {
namespace {

using headless::CheckboxState;

// Checked shows a black 10 px square, unchecked a red one, intermediate a
// blue one, inside a 20 px box at the window's origin.
const Hsla black{0, 0, 0, 1};
const Hsla red{0, 1, 0.5f, 1};
const Hsla blue{0.66f, 1, 0.5f, 1};

AnyElement square(Hsla color)
{
    Div d;
    d.style().size.width = Length(Pixels(10));
    d.style().size.height = Length(Pixels(10));
    d.style().background = Background(color);
    return d.into_any_element();
}

struct CheckboxFixture : ComponentFixture {
    // False leaves the checkbox out of the tree for the frames drawn meanwhile.
    bool shown = true;
    bool disabled = false;
    // Without a value the builder names no state and the checkbox starts unchecked.
    std::optional<CheckboxState> checked;
    // Handed to the checkbox only when set, so the default click behaviour can be tested too.
    std::function<CheckboxState(CheckboxState, Window&, App&)> on_change;

    CheckboxFixture()
    {
        build = [this](Window&, App&) {
            Div root;
            if (shown) {
                headless::Checkbox box(ElementId("cb"));
                box.style().size.width = Length(Pixels(20));
                box.style().size.height = Length(Pixels(20));
                auto built = std::move(box)
                                 .checked(checked)
                                 .disabled(disabled)
                                 .element_for(CheckboxState::Checked, square(black))
                                 .element_for(CheckboxState::Unchecked, square(red))
                                 .element_for(CheckboxState::Intermediate, square(blue));
                if (on_change)
                    built = std::move(built).on_change(on_change);
                root.child(std::move(built));
            }
            return root.into_any_element();
        };
        draw();
    }
    // The shown square's colour, with the opacity it was painted with in its alpha.
    std::optional<Hsla> shown_color()
    {
        if (quads().empty())
            return std::nullopt;
        return quads().back().fill.color;
    }
    void click_box()
    {
        // A click changes state only; the draw after it is what makes the new square readable.
        click(5, 5);
        draw();
    }
};

// Alpha is left out, since a square in mid-fade still shows its state. No square at all matches no
// colour.
bool same_hue(std::optional<Hsla> a, Hsla b)
{
    return a && std::abs(a->h - b.h) < 1e-3 && std::abs(a->s - b.s) < 1e-3 && std::abs(a->l - b.l) < 1e-3;
}

TEST(Checkbox, ClickChecksAndTheCheckFadesInOver150Ms)
{
    CheckboxFixture f;
    EXPECT_TRUE(same_hue(f.shown_color(), red)) << "a fresh checkbox shows its unchecked element";
    f.click_box();
    ASSERT_TRUE(same_hue(f.shown_color(), black));
    EXPECT_NEAR(f.shown_color()->a, 0.0f, 0.01f) << "the fade starts at the first checked frame";
    // Half of the 150 ms fade gives an alpha of 0.5. The next 100 ms bring the total to 175, past
    // the end, where alpha must stay at 1.
    f.advance(std::chrono::milliseconds(75));
    f.draw();
    EXPECT_NEAR(f.shown_color()->a, 0.5f, 0.02f);
    f.advance(std::chrono::milliseconds(100));
    f.draw();
    EXPECT_NEAR(f.shown_color()->a, 1.0f, 0.001f);
    f.click_box();
    EXPECT_TRUE(same_hue(f.shown_color(), red));
    f.click_box();
    EXPECT_NEAR(f.shown_color()->a, 0.0f, 0.01f) << "checked again after a frame without it: the fade restarts";
}

// With no builder value or an intermediate one, a click leads to checked; from checked it leads to
// unchecked. Each case has its own fixture, so no state carries over.
TEST(Checkbox, ClickCyclesFromEachStateAndTheRendererWinsOverTheBuilder)
{
    struct Case {
        std::optional<CheckboxState> builder;
        Hsla before;
        Hsla after;
    };
    for (const Case& c : {Case{std::nullopt, red, black}, Case{CheckboxState::Intermediate, blue, black},
                          Case{CheckboxState::Checked, black, red}}) {
        CheckboxFixture f;
        f.checked = c.builder;
        f.draw();
        EXPECT_TRUE(same_hue(f.shown_color(), c.before));
        f.click_box();
        EXPECT_TRUE(same_hue(f.shown_color(), c.after));
        // Intermediate is neither of the states a click led to in these cases, so blue would show
        // that the builder had taken over again.
        f.checked = CheckboxState::Intermediate;
        f.draw();
        EXPECT_TRUE(same_hue(f.shown_color(), c.after)) << "after a click the builder's value no longer counts";
    }
}

// The callback is given the shown state and returns the next one. Returning its argument refuses
// the change, so the second click asks with Unchecked again.
TEST(Checkbox, OnChangeDecidesAndDisabledIgnoresClicks)
{
    CheckboxFixture f;
    std::vector<CheckboxState> asked;
    f.on_change = [&](CheckboxState shown, Window&, App&) {
        asked.push_back(shown);
        return shown;
    };
    f.draw();
    f.click_box();
    f.click_box();
    EXPECT_TRUE(same_hue(f.shown_color(), red));
    EXPECT_EQ(asked, (std::vector<CheckboxState>{CheckboxState::Unchecked, CheckboxState::Unchecked}));

    CheckboxFixture g;
    g.disabled = true;
    // Starts checked, so a click that got through would turn the square from black to red.
    g.checked = CheckboxState::Checked;
    g.draw();
    g.click_box();
    EXPECT_TRUE(same_hue(g.shown_color(), black));
}

TEST(Checkbox, LeftOutForAFrameItGetsAFreshRenderer)
{
    CheckboxFixture f;
    f.click_box();
    EXPECT_TRUE(same_hue(f.shown_color(), black));
    // One frame without the checkbox is enough to drop its state. The click had made it checked,
    // so red afterwards can only come from a fresh start.
    f.shown = false;
    f.draw();
    f.shown = true;
    f.draw();
    EXPECT_TRUE(same_hue(f.shown_color(), red)) << "the new renderer starts from the builder's value";
}

} // namespace
} // namespace headless_test
