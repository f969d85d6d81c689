// The kit's slider in a headless window: presses along the track in both
// looks, the value tooltip, and a value that outlives a switch of look.

#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "brisel-ui/colors.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/xinit.hpp"
#include "vovud-ui/components/slider/slider.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// Collects the values reported by on_change in order, so back() is the latest one. It is shared by
// pointer between the test and the builder, which copies the pointer into each new slider's
// callback.
struct SliderProbe {
    std::vector<float> values;
};

// A 200-pixel kit slider at (20, 20); its bar runs from x 20 to 220 at y 22..30.
KitWindow::Build kit_slider(std::shared_ptr<SliderProbe> probe, bool value_tooltip = false)
{
    return [=](Window&, App&) {
        Div root;
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(20))};
        Div holder;
        holder.style().size.width = Length(Pixels(200));
        // A new slider is made for each frame and is given no value, only the same id. The value
        // that a press sets must therefore be kept outside the element between frames.
        vovud_ui::Slider slider = std::move(vovud_ui::Slider(ElementId("temperature")))
                                      .on_change([probe](float v, App&) { probe->values.push_back(v); })
                                      .value_tooltip(value_tooltip);
        holder.child(std::move(slider).into_any_element());
        root.child(std::move(holder).into_any_element());
        return root.into_any_element();
    };
}

theme::Theme look_theme(bool brisel)
{
    return theme::Theme::create({.variant = brisel ? theme::ThemeVariant::BriselUI : theme::ThemeVariant::RadixThemes});
}

// Presses, then drags, then one more press, all on the same window, so the later steps start from
// the value the earlier ones left. Every press is at y 26, the middle of the bar.
TEST(KitSlider, PressesAlongTheTrackInBothLooks)
{
    for (bool brisel : {false, true}) {
        auto probe = std::make_shared<SliderProbe>();
        KitWindow w(kit_slider(probe), look_theme(brisel));
        w.draw();
        // The far left, 44 % of the width and the far right of the bar.
        struct Press {
            float x;
            // The middle press is at x 108, which is 0.44 of the bar and comes out as 0.4, so
            // values are rounded to tenths. The last one is 199.5 / 200 = 0.9975 and rounds to 1.
            float value;
        } presses[] = {{20, 0.0f}, {20 + 0.44f * 200, 0.4f}, {219.5f, 1.0f}};
        for (const Press& p : presses) {
            w.press(p.x, 26);
            w.release(p.x, 26);
            ASSERT_FALSE(probe->values.empty());
            EXPECT_FLOAT_EQ(probe->values.back(), p.value) << "at x " << p.x << ", look " << brisel;
            // A float comparison takes 0 and -0 as equal, so the sign bit is checked on its own.
            EXPECT_FALSE(std::signbit(probe->values.back())) << "never -0";
        }
        // Outside the bar: the thumb (now at the right end) dragged past
        // either end clamps to that end.
        for (float outside : {-40.0f, 400.0f}) {
            // The thumb is at one end in both passes. The first starts at 220 and moves to 210 and
            // -40, ending at 0; the second therefore starts at 20 and moves to 30 and 400, ending
            // at 1.
            const float thumb_x = probe->values.back() == 1.0f ? 220 : 20;
            w.press(thumb_x, 26);
            for (float x : {thumb_x + (outside < 0 ? -10.0f : 10.0f), outside}) {
                w.test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(26)}, MouseButton::left(), {}});
                w.draw();
            }
            w.release(outside, 26);
            EXPECT_FLOAT_EQ(probe->values.back(), outside < 0 ? 0.0f : 1.0f) << "look " << brisel;
            EXPECT_FALSE(std::signbit(probe->values.back())) << "never -0";
        }
        // The range follows the value: 0.4 of the bar.
        w.press(20 + 0.44f * 200, 26);
        w.release(20 + 0.44f * 200, 26);
        w.draw();
        // The filled part starts at the bar's left end and is 0.4 × 200 = 80 px wide and 8 px
        // high.
        EXPECT_TRUE(w.quad_at(20, 22, 80, 8)) << "look " << brisel;
    }
}

TEST(KitSlider, TheValueTooltipTextIsTheShortestDecimal)
{
    struct Case {
        // The product 0.1f * 3 rounds to the float nearest 0.3, so its shortest text is 0.3.
        // Printing it with the digits of a double would give 0.30000001 and more. Whole values
        // lose the decimal point.
        float value;
        const char* text;
    } cases[] = {{0.7f, "0.7"}, {1.0f, "1"}, {0.0f, "0"}, {0.1f * 3, "0.3"}};
    for (const Case& c : cases)
        EXPECT_EQ(headless::format_slider_value(c.value), c.text);
}

TEST(KitSlider, RestingOnTheThumbShowsTheValueTooltipInEachLook)
{
    for (bool brisel : {false, true}) {
        SCOPED_TRACE(brisel ? "brisel" : "radix");
        auto probe = std::make_shared<SliderProbe>();
        KitWindow w(kit_slider(probe, true), look_theme(brisel));
        w.app->update([](App& cx) { vovud_ui::init(cx); });
        // 0.7 of the bar: the thumb is centred on x 160.
        w.press(160, 26);
        w.release(160, 26);
        ASSERT_FLOAT_EQ(probe->values.back(), 0.7f);
        // The pointer leaves the thumb after the press and comes back, so the rest is timed from a
        // clean entry.
        w.move(500, 350);
        w.move(160, 26);
        // The area to the right of and below the pointer, where the tooltip is expected. The same
        // area is read before and after the rest.
        const ScaledBounds below_right{{ScaledPixels(160), ScaledPixels(26)}, {ScaledPixels(400), ScaledPixels(200)}};
        EXPECT_EQ(w.text_in(below_right), "") << "nothing before the rest";
        w.advance(std::chrono::milliseconds(500));
        w.draw();
        EXPECT_EQ(w.text_in(below_right), "0.7");
        const Hsla box = brisel ? brisel_ui::solid(w.theme(), theme::ColorVariant::Muted, 12)
                                : radix_themes::gray(w.theme(), 12);
        const auto boxes = w.quads_of(box);
        ASSERT_FALSE(boxes.empty()) << "the tooltip box in the look's colour";
        // The last match is the one painted last. An earlier quad may share the colour, so the
        // first match would be less certain to be the tooltip.
        const Quad& tip = boxes.back();
        EXPECT_GE(left(tip.bounds), 160.0f) << "right of the pointer";
        EXPECT_GE(top(tip.bounds), 26.0f) << "below the pointer";
        EXPECT_EQ(w.text_in(tip.bounds), "0.7") << "the text sits inside the box";

        // A drag to 0.3 and a fresh rest show the new value.
        w.press(160, 26);
        // The drag goes over 150 to 80, and (80 - 20) / 200 = 0.3 is the value the next tooltip
        // has to show.
        for (float x : {150.0f, 80.0f}) {
            w.test_window->simulate_input(MouseMoveEvent{{Pixels(x), Pixels(26)}, MouseButton::left(), {}});
            w.draw();
        }
        w.release(80, 26);
        ASSERT_FLOAT_EQ(probe->values.back(), 0.3f);
        w.move(500, 350);
        w.move(80, 26);
        w.advance(std::chrono::milliseconds(500));
        w.draw();
        EXPECT_EQ(w.text_in({{ScaledPixels(80), ScaledPixels(26)}, {ScaledPixels(400), ScaledPixels(200)}}), "0.3");
    }
}

// Sets 0.3 in the first look and reads it back from the second look's drawing, since no press
// follows the switch and the probe gets no new value.
TEST(KitSlider, TheValueOutlivesALookSwitch)
{
    auto probe = std::make_shared<SliderProbe>();
    KitWindow w(kit_slider(probe));
    w.draw();
    w.press(20 + 0.3f * 200, 26);
    w.release(20 + 0.3f * 200, 26);
    ASSERT_FLOAT_EQ(probe->values.back(), 0.3f);
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    w.draw();
    // A value of 0.3 fills 0.3 × 200 = 60 px, while the default of 0.5 would fill 100 and not be
    // found here.
    auto range = w.quad_at(20, 22, 60, 8);
    ASSERT_TRUE(range) << "still 0.3 after the switch, not the default 0.5";
    // The builder chooses no colour variant, so the range is expected in the Muted one.
    EXPECT_TRUE(near(range->fill.color, w.theme().polychromy().variant_color(theme::ColorVariant::Muted)));
}

} // namespace
} // namespace vovud_ui_test
