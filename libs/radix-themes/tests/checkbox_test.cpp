/*
 * Paints three checkbox sizes side by side, then clicks the largest and checks that it alone takes
 * the checked look. Boxes are found by their exact bounds, so the row's gap and the box sizes
 * together fix where each lookup and click lands.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/checkbox.hpp"

namespace radix_themes_test {
namespace {

// Three default checkboxes of sizes 0, 1 and 2 in a row at (0, 0), 10 apart.
AnyElement three_checkboxes(Window&, App&)
{
    Div row;
    row.style().display = Display::Flex;
    row.style().gap.width = DefiniteLength(Pixels(10));
    row.style().align_items = AlignItems::Start;
    for (std::uint8_t size = 0; size < 3; ++size) {
        // The loop index is part of the id, so the three boxes do not share one.
        radix_themes::Checkbox box(ElementId(SharedString("box"), size));
        box.appearance().size = size;
        row.child(std::move(box).into_any_element());
    }
    return row.into_any_element();
}

TEST(RadixCheckbox, SizesAndTheCheckedLook)
{
    KitWindow w(three_checkboxes);
    const theme::Theme& t = w.theme();
    auto small = w.quad_at(0, 0, 14, 14);
    // Each left edge is the previous one plus box and gap: 0 + 14 + 10 = 24, then 24 + 16 + 10 =
    // 50.
    auto medium = w.quad_at(24, 0, 16, 16);
    auto large = w.quad_at(50, 0, 20, 20);
    ASSERT_TRUE(small && medium && large);
    EXPECT_FLOAT_EQ(large->corner_radii.top_left.value, 3.75f);
    EXPECT_TRUE(near(large->fill.color, radix_themes::mode_surface(t)));
    EXPECT_EQ(w.shadows_of(radix_themes::gray_alpha(t, 7)).size(), 3u) << "an inset gray alpha 7 ring on each";

    w.click(60, 10);
    // Advancing the clock paints nothing by itself, so a draw must follow before the scene shows
    // the look 200 ms after the click.
    w.dispatcher().advance_clock(std::chrono::milliseconds(200));
    w.draw();
    auto checked = w.quad_at(50, 0, 20, 20);
    ASSERT_TRUE(checked);
    EXPECT_TRUE(near(checked->fill.color, radix_themes::gray(t, 9)));
    ASSERT_EQ(w.scene().monochrome_sprites().size(), 1u) << "one check icon";
    const auto& icon = w.scene().monochrome_sprites()[0];
    EXPECT_EQ(width(icon.bounds), 20.0f);
    EXPECT_TRUE(near(icon.color, Hsla::white()));
    EXPECT_TRUE(near(w.quad_at(24, 0, 16, 16)->fill.color, radix_themes::mode_surface(t)));
}

} // namespace
} // namespace radix_themes_test
