// The brisel overlay and section styles, by mode and scaling.

#include <gtest/gtest.h>

#include "brisel-ui/overlay_style.hpp"
#include "headless/components/drawer/drawer_content.hpp"
#include "kit_fixture.hpp"

namespace brisel_ui_test {
namespace {

using namespace radix_themes_test;
using theme::ColorVariant;

// Scaling defaults to 1, so the pixel values in tests that leave it out are the unscaled ones.
theme::Theme overlay_theme(bool dark, float scaling = 1)
{
    return theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .is_dark = dark, .scaling = scaling});
}

// Needs a background that is set and holds a plain colour. An empty optional must not be passed,
// and std::get throws if the background holds another kind.
Hsla solid_of(const std::optional<Background>& b) { return std::get<Hsla>(*b); }

TEST(BriselOverlays, ToastBoxInDarkModeAndAtDoubleScale)
{
    // Two scalings separate the lengths that follow the theme from those that do not: width and
    // border are the same in both rounds.
    for (float scaling : {1.0f, 2.0f}) {
        theme::Theme t = overlay_theme(true, scaling);
        const auto s = brisel_ui::toast_style({}, t);
        EXPECT_EQ(s.size.width, Length(rems(20)));
        // Gives 6 pixels at scaling 1 and 12 at scaling 2.
        EXPECT_EQ(s.corner_radii.top_left->value(), 6 * scaling);
        EXPECT_EQ(s.border_widths.top->value(), 1.0f);
        // Compared with the dark colours by name, so a style that took the light set would fail.
        EXPECT_TRUE(near(*s.border_color, t.dark_polychromy.neutral_scales.solid.step(6)));
        EXPECT_TRUE(near(solid_of(s.background), t.dark_polychromy.muted_scales.solid.step(2)));
        ASSERT_TRUE(s.box_shadow);
        EXPECT_EQ(s.box_shadow->size(), 2u);
    }
}

TEST(BriselOverlays, TooltipDrawerAndSections)
{
    theme::Theme t = overlay_theme(false);
    const auto& muted = t.light_polychromy.muted_scales.solid;
    const auto tip = brisel_ui::tooltip_box_look({}, t);
    EXPECT_TRUE(near(solid_of(tip.background), muted.step(12)));
    EXPECT_TRUE(near(*tip.text.color, muted.step(1)));

    // The size style goes in first and the look is laid over it, which is the order
    // drawer_box_look relies on.
    auto drawer = brisel_ui::drawer_box_look(
        headless::drawer_size_style({}, 2, headless::DrawerPlacement::Right), t);
    EXPECT_TRUE(near(solid_of(drawer.background), muted.step(2)));
    ASSERT_TRUE(drawer.box_shadow);
    // Counts the layers of the floating shadow, against two for the toast.
    EXPECT_EQ(drawer.box_shadow->size(), 3u);

    const auto title = brisel_ui::drawer_top_section_style({}, 0, t);
    // The padding comes from the headless base at size 0, and the font values below come from the
    // heading helper.
    EXPECT_EQ(title.padding.left->absolute().value(), 16.0f);
    EXPECT_EQ(title.text.font_size->value(), 20.0f);
    EXPECT_EQ(title.text.font_weight->value, 700.0f);
    // The plain drawer sections are the unstyled bases in both looks.
    const auto entry = brisel_ui::drawer_form_entry_style({}, 2, t);
    // Compared with the base function and not with fixed numbers, so a change to the headless
    // spacing does not break this test.
    const auto base = headless::drawer_form_entry_base({}, 2, t.space);
    EXPECT_EQ(entry.padding.left, base.padding.left);
    EXPECT_EQ(entry.gap.width, base.gap.width);

    const auto dialog_title = brisel_ui::dialog_top_section({}, t);
    EXPECT_EQ(dialog_title.text.font_size->value(), 20.0f);
    // Title text is 20 on 28 pixels and body text is 14 on 20.
    EXPECT_EQ(dialog_title.text.line_height->absolute().value(), 28.0f);
    const auto body = brisel_ui::dialog_section({}, t);
    EXPECT_EQ(body.text.font_size->value(), 14.0f);
    EXPECT_EQ(body.text.line_height->absolute().value(), 20.0f);
    const auto actions = brisel_ui::dialog_actions_section({}, t);
    EXPECT_EQ(actions.justify_content, AlignContent::End);
    const auto label = brisel_ui::form_label_style({}, t);
    // The label sits between the two at 16 pixels, with medium weight 500 against the title's 700.
    EXPECT_EQ(label.text.font_size->value(), 16.0f);
    EXPECT_EQ(label.text.font_weight->value, 500.0f);
    EXPECT_EQ(label.padding.bottom->absolute().value(), 8.0f);
    EXPECT_TRUE(near(*label.text.color, muted.step(12)));
}

} // namespace
} // namespace brisel_ui_test
