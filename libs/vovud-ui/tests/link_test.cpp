// The kit's typography link in a headless window, in both looks.

#include <gtest/gtest.h>

#include "brisel-ui/colors.hpp"
#include "kit-common/kit.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/typography/link.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// Three links in a column: no size given (7), size 0 and size 6.
AnyElement three_links(Window&, App& app)
{
    // The links draw in the order 7, 0, 6, so `underlines[0]` and `[1]` in the look test belong to
    // the two links at the surrounding size and `[2]` to the large one. Reordering the sizes
    // breaks its spacing check.
    Div column;
    column.style().display = Display::Flex;
    column.style().flex_direction = FlexDirection::Column;
    column.style().align_items = AlignItems::Start;
    for (std::uint8_t size : {std::uint8_t{7}, std::uint8_t{0}, std::uint8_t{6}})
        column.child(vovud_ui::Link::create(size, app).child(SharedString("Docs")).into_any_element());
    return column.into_any_element();
}

// One window is redrawn for both looks, so this also shows that a link takes its colours at draw
// time and keeps none from the look before.
TEST(KitLink, EachLookDrawsItsLinkColourAndUnderlineAndSevenReadsAsZero)
{
    KitWindow w(three_links);
    struct Look {
        theme::ThemeVariant variant;
        Hsla text;
        Hsla underline;
    };
    // The expected colours are worked out once, before the loop starts to change `variant` in this
    // same theme. Each look's palette is asked for by its own functions, so it does not depend on
    // the variant set at the time.
    const theme::Theme& t = w.theme();
    const auto radix_scale = radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary);
    const Look looks[] = {
        {theme::ThemeVariant::RadixThemes, radix_scale.alpha(11),
         radix_scale.alpha(5).blend(radix_themes::gray_alpha(t, 6))},
        {theme::ThemeVariant::BriselUI, brisel_ui::alpha(t, theme::ColorVariant::Primary, 11),
         brisel_ui::alpha(t, theme::ColorVariant::Primary, 5).blend(brisel_ui::alpha(t, theme::ColorVariant::Muted, 6))},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(std::string(theme::display_name(look.variant)));
        w.theme().variant = look.variant;
        w.app->update([](App& cx) { cx.refresh_windows(); });
        w.draw();
        const auto& underlines = w.scene().underlines();
        // This must stop the test, since the spacing check below indexes up to `underlines[2]`.
        ASSERT_EQ(underlines.size(), 3u);
        for (const Underline& u : underlines) {
            EXPECT_TRUE(near(u.color, look.underline));
            EXPECT_EQ(u.thickness, 1.0f);
        }
        const auto glyphs = w.glyphs();
        // Three links of "Docs" make 3 × 4 = 12 glyphs.
        ASSERT_EQ(glyphs.size(), 12u);
        for (const auto& g : glyphs)
            EXPECT_TRUE(near(g.color, look.text));
        // The first gap is one line at the surrounding size. The second reaches down to the
        // underline of the taller size-6 line, so it has to be larger.
        EXPECT_GT(top(underlines[2].bounds) - top(underlines[1].bounds),
                  top(underlines[1].bounds) - top(underlines[0].bounds))
            << "the size-6 link is taller than the ones at the surrounding size";
    }
}

TEST(KitLink, NoSizeReadsAsZeroWhichKeepsTheSurroundingSize)
{
    KitWindow w(three_links);
    w.app->update([&](App& app) {
        const theme::Theme& t = theme::Theme::global(app);
        // 200 stands beside 7 to show that another size outside the scale is read as "no size"
        // too, without failing.
        for (std::uint8_t none : {std::uint8_t{7}, std::uint8_t{0}, std::uint8_t{200}}) {
            Div link = vovud_ui::Link::create(none, app);
            EXPECT_FALSE(link.style().text.font_size) << int(none);
            EXPECT_FALSE(link.style().text.line_height) << int(none);
        }
        Div large = vovud_ui::Link::create(6, app);
        ASSERT_TRUE(large.style().text.font_size);
        // The font size is resolved against a 16-pixel base before it is compared with the kit's
        // own pixel size for step 6.
        EXPECT_EQ(large.style().text.font_size->to_pixels(Pixels(16)).value, kit_common::font_size(t, 6));
    });
}

} // namespace
} // namespace vovud_ui_test
