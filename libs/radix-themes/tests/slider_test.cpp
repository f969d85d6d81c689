/*
 * Draws a themed slider in a test window and checks what was painted, finding quads by exact
 * bounds or by colour and shadows by colour. The builder sets the slider in a 200-pixel holder
 * inside 20 pixels of padding, and the expected coordinates derive from those two numbers. A
 * window is built, drawn once more and only then queried, with colours taken from a window's own
 * theme.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/slider.hpp"

namespace radix_themes_test {
namespace {

struct SliderCase {
    bool disabled = false;
    bool reversed = false;
    float value = 0.5f;
};

// A 200-pixel slider at (20, 20).
KitWindow::Build one_slider(SliderCase c)
{
    // The case is captured by value because the returned builder runs after this function has
    // returned.
    return [c](Window&, App&) {
        Div root;
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(20))};
        Div holder;
        holder.style().size.width = Length(Pixels(200));
        radix_themes::Slider slider(ElementId("slider"));
        slider.inner().disabled = c.disabled;
        slider.inner().reversed = c.reversed;
        slider.inner().default_value = c.value;
        holder.child(std::move(slider).into_any_element());
        root.child(std::move(holder).into_any_element());
        return root.into_any_element();
    };
}

TEST(RadixSlider, DefaultSurfaceSlider)
{
    KitWindow w(one_slider({}));
    w.draw(); // the range follows the track bounds of the frame before
    const theme::Theme& t = w.theme();
    // The 12-pixel row centres the 8-pixel bar.
    auto bar = w.quad_at(20, 22, 200, 8);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(near(bar->fill.color, radix_themes::gray_alpha(t, 3)));
    // The default value 0.5 fills half of the 200 pixels, so the range starts at the bar's left
    // end, x = 20, and is 100 wide.
    auto range = w.quad_at(20, 22, 100, 8);
    ASSERT_TRUE(range);
    EXPECT_TRUE(near(range->fill.color, radix_themes::gray(t, 9)));
    EXPECT_EQ(w.shadows_of(radix_themes::gray_alpha(t, 5)).size(), 2u) << "inset rings on bar and range";
    auto thumbs = w.quads_of(Hsla::white());
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(width(thumbs[0].bounds), 18.0f);
    EXPECT_EQ(height(thumbs[0].bounds), 18.0f);
    // An inset of 0 marks an outer shadow, in contrast to the inset rings counted above.
    auto ring = w.shadows_of(radix_themes::black_alpha(t, 4));
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].inset, 0u);
}

TEST(RadixSlider, DisabledAndReversed)
{
    KitWindow disabled(one_slider({.disabled = true}));
    disabled.draw();
    const theme::Theme& t = disabled.theme();
    EXPECT_TRUE(disabled.quads_of(radix_themes::gray(t, 9)).empty()) << "no range colour";
    EXPECT_EQ(disabled.quads_of(radix_themes::gray(t, 1)).size(), 1u) << "the gray step 1 thumb";
    EXPECT_EQ(disabled.shadows_of(radix_themes::gray(t, 6)).size(), 1u);
    EXPECT_EQ(disabled.shadows_of(radix_themes::gray_alpha(t, 4)).size(), 1u);

    KitWindow reversed(one_slider({.reversed = true, .value = 0.25f}));
    reversed.draw();
    // Reversed, the range grows from the right: 0.25 of 200 is 50 pixels, and the bar ends at 20 +
    // 200 = 220, so the range starts at 170.
    auto range = reversed.quad_at(170, 22, 50, 8);
    ASSERT_TRUE(range) << "a quarter of the bar, anchored at the right end";
}

} // namespace
} // namespace radix_themes_test
