/*
 * Checks the button and checkbox styles that the Radix look computes from a default theme. The
 * tests call the style functions directly and compare the returned refinements, with no window or
 * rendering involved. Expected colours are mostly taken from the theme's own scales, so they pin
 * down which step a state uses and not its numeric colour, while sizes are given in pixels.
 * Optional fields are tested for being unset as well, because an unset field leaves the underlying
 * style alone.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/button_style.hpp"

namespace radix_themes_test {
namespace {

using radix_themes::ButtonVariant;
using kit_common::ButtonLook;

// Reduces a background to one comparable colour. Both a missing background and a gradient come
// back as transparent black, so a comparison with that colour cannot tell them apart; the gradient
// test below looks at the variant type instead.
Hsla solid_of(const std::optional<Background>& background)
{
    if (!background || !std::holds_alternative<Hsla>(*background))
        return Hsla::transparent_black();
    return std::get<Hsla>(*background);
}

TEST(RadixButtonStyle, DefaultSolidButton)
{
    theme::Theme t = theme::Theme::create({});
    auto styles = radix_themes::button_styles(t, ButtonLook{});
    const auto& base = styles.base;
    // Minimum and maximum are equal, which fixes the height at 32 pixels whatever the content.
    EXPECT_EQ(base.min_size.height, Length(Pixels(32)));
    EXPECT_EQ(base.max_size.height, Length(Pixels(32)));
    EXPECT_EQ(base.padding.left, DefiniteLength(Pixels(12)));
    EXPECT_EQ(base.padding.right, DefiniteLength(Pixels(12)));
    EXPECT_FALSE(base.padding.top);
    EXPECT_EQ(base.text.font_size, AbsoluteLength(Pixels(16)));
    EXPECT_EQ(base.corner_radii.top_left, AbsoluteLength(Pixels(4)));
    // A look with no accent takes its colours from the gray scale.
    EXPECT_TRUE(near(solid_of(base.background), radix_themes::gray(t, 9)));
    EXPECT_TRUE(near(*base.text.color, Hsla::white()));
    // An assertion that stops the test, since the lines after it dereference the focus style.
    ASSERT_TRUE(styles.focus);
    EXPECT_EQ(styles.focus->outline_offset, AbsoluteLength(Pixels(2)));
    EXPECT_TRUE(near(*styles.focus->outline_color, radix_themes::gray_alpha(t, 8)));
    // An empty list is not the same as an unset one: unset would compare unequal here, and would
    // leave the base shadows in place.
    EXPECT_EQ(styles.focus->box_shadow, std::vector<BoxShadow>{}) << "focus clears the shadow layers";
}

TEST(RadixButtonStyle, StateBackgroundsPerVariant)
{
    theme::Theme t = theme::Theme::create({});
    const radix_themes::Scale g = radix_themes::gray_scale(t);
    const Hsla none = Hsla::transparent_black();
    struct Case {
        ButtonVariant variant;
        Hsla base, hover, pressed, selected;
    };
    // Rows give the expected background at rest, hovered, pressed and selected. Where none is
    // expected, an unset background passes as well as a transparent one, as with the hovered
    // Surface button.
    const Case cases[] = {
        {ButtonVariant::Solid, g.step(9), g.step(10), kit_common::brighten(kit_common::saturate(g.step(10), 1.1f), 0.92f),
         kit_common::brighten(kit_common::saturate(g.step(10), 1.15f), 0.88f)},
        {ButtonVariant::Soft, g.alpha(3), g.alpha(4), g.alpha(5), g.alpha(6)},
        {ButtonVariant::Surface, g.surface(), none, g.alpha(3), g.alpha(4)},
        {ButtonVariant::Outline, none, g.alpha(2), g.alpha(3), g.alpha(4)},
        {ButtonVariant::Ghost, none, g.alpha(3), g.alpha(4), g.alpha(5)},
        {ButtonVariant::Link, none, none, none, none},
    };
    for (const Case& c : cases) {
        auto s = radix_themes::button_styles(t, ButtonLook{.variant = c.variant});
        // The variant number is printed on failure, to show which row of the table broke.
        EXPECT_TRUE(near(solid_of(s.base.background), c.base)) << int(c.variant);
        EXPECT_TRUE(near(solid_of(s.hover->background), c.hover)) << int(c.variant);
        EXPECT_TRUE(near(solid_of(s.pressed->background), c.pressed)) << int(c.variant);
        EXPECT_TRUE(near(solid_of(s.selected->background), c.selected)) << int(c.variant);
    }
    // Classic: five base layers, a gradient and seven layers when pressed.
    auto classic = radix_themes::button_styles(t, ButtonLook{.variant = ButtonVariant::Classic});
    // Counts only the layers, so a change in their colours or offsets would not be noticed here.
    EXPECT_EQ(classic.base.box_shadow->size(), 5u);
    EXPECT_TRUE(std::holds_alternative<LinearGradient>(*classic.pressed->background));
    EXPECT_EQ(classic.pressed->box_shadow->size(), 7u);
    // Surface rings: alpha 7 at rest, alpha 8 in every state.
    auto surface = radix_themes::button_styles(t, ButtonLook{.variant = ButtonVariant::Surface});
    EXPECT_TRUE(near(surface.base.box_shadow->at(0).color, g.alpha(7)));
    EXPECT_TRUE(near(surface.hover->box_shadow->at(0).color, g.alpha(8)));
    // The ring is an inset shadow with a spread of one pixel, so it is drawn inside the box and
    // takes no layout space.
    EXPECT_TRUE(surface.base.box_shadow->at(0).inset);
    EXPECT_EQ(surface.base.box_shadow->at(0).spread_radius, Pixels(1));
    // High contrast works from step 12 with step 1 text.
    auto hc = radix_themes::button_styles(t, ButtonLook{.high_contrast = true});
    EXPECT_TRUE(near(solid_of(hc.base.background), g.step(12)));
    EXPECT_TRUE(near(*hc.base.text.color, g.step(1)));
    // The hovered colour is derived from step 12 with filters, because the scale has no higher
    // step to move to.
    EXPECT_TRUE(near(solid_of(hc.hover->background), kit_common::contrast(kit_common::saturate(g.step(12), 1.1f), 0.88f, 1.1f)));
}

TEST(RadixButtonStyle, DisabledButtonsHaveOnlyTheirBase)
{
    theme::Theme t = theme::Theme::create({});
    // Surface is used because it normally has a background, a ring and state styles, so the
    // disabled replacements can be seen for each.
    auto s = radix_themes::button_styles(t, ButtonLook{.variant = ButtonVariant::Surface, .disabled = true});
    EXPECT_TRUE(near(solid_of(s.base.background), radix_themes::gray_alpha(t, 2)));
    // Stops the test before the layer is read if the count is wrong.
    ASSERT_EQ(s.base.box_shadow->size(), 1u);
    EXPECT_TRUE(near(s.base.box_shadow->at(0).color, radix_themes::gray_alpha(t, 6)));
    EXPECT_TRUE(near(*s.base.text.color, radix_themes::gray_alpha(t, 8)));
    EXPECT_EQ(s.base.mouse_cursor, CursorStyle::OperationNotAllowed);
    // Any single state style that is present fails the test, as a disabled button must not react
    // to hover, press, focus or selection.
    EXPECT_FALSE(s.hover || s.pressed || s.focus || s.selected);
    auto classic = radix_themes::button_styles(
        t, ButtonLook{.variant = ButtonVariant::Classic, .disabled = true});
    // One fewer than the five layers of the enabled Classic button tested above.
    EXPECT_EQ(classic.base.box_shadow->size(), 4u) << "the classic layers without the alpha 9 ring";
    EXPECT_TRUE(near(solid_of(classic.base.background), radix_themes::gray(t, 2)));
}

TEST(RadixButtonStyle, LinkUnderlineForms)
{
    theme::Theme t = theme::Theme::create({});
    // The fields tell whether the underline shows at rest, whether it shows on hover, and whether
    // hovering sets the pointing hand. Only the Hover form changes between rest and hover, and
    // only it sets the hand.
    struct Case {
        kit_common::LinkUnderline form;
        bool at_rest, on_hover, hand;
    };
    for (Case c : {Case{kit_common::LinkUnderline::Always, true, true, false}, Case{kit_common::LinkUnderline::Hover, false, true, true},
                   Case{kit_common::LinkUnderline::None, false, false, false}}) {
        auto s = radix_themes::button_styles(t, ButtonLook{.variant = ButtonVariant::Link, .underline = c.form});
        EXPECT_EQ(s.base.text.underline.has_value(), c.at_rest) << int(c.form);
        EXPECT_EQ(s.hover->text.underline.has_value(), c.on_hover) << int(c.form);
        EXPECT_EQ(s.hover->mouse_cursor == CursorStyle::PointingHand, c.hand) << int(c.form);
        // Other variants may set an offset, as the default button does with 2 pixels.
        EXPECT_FALSE(s.focus->outline_offset) << "no offset for Link";
    }
}

TEST(RadixButtonStyle, CompactSpacingAndSquareButtons)
{
    theme::Theme t = theme::Theme::create({});
    auto compact = radix_themes::button_base_style(t, ButtonLook{.spacing = kit_common::Spacing::Compact});
    // Compact spacing multiplies heights, padding and gaps by 0.825: 32 becomes 26.4, 12 becomes
    // 9.9 and 8 becomes 6.6. The expected values repeat the float multiplication so that the exact
    // comparison holds.
    EXPECT_EQ(compact.min_size.height, Length(Pixels(32 * 0.825f)));
    EXPECT_EQ(compact.padding.left, DefiniteLength(Pixels(12 * 0.825f)));
    EXPECT_EQ(compact.gap.width, DefiniteLength(Pixels(8 * 0.825f)));
    EXPECT_EQ(compact.text.font_size, AbsoluteLength(Pixels(16))) << "fonts are not compacted";
    // With icon_only the width is fixed like the height, 24 pixels at size 1, and the side padding
    // is left unset so that it takes no room from the icon.
    auto square = radix_themes::button_base_style(t, ButtonLook{.size = 1, .icon_only = true});
    EXPECT_EQ(square.min_size.width, Length(Pixels(24)));
    EXPECT_EQ(square.max_size.height, Length(Pixels(24)));
    EXPECT_FALSE(square.padding.left);
}

TEST(RadixCheckboxStyle, SizesCornersAndVariants)
{
    theme::Theme t = theme::Theme::create({});
    struct Case {
        std::uint8_t size;
        float side, corner;
    };
    // The corner is 3/16 of the side in each row: 14 gives 2.625, 16 gives 3 and 20 gives 3.75. A
    // new size should keep that ratio.
    for (Case c : {Case{0, 14, 2.625f}, Case{1, 16, 3}, Case{2, 20, 3.75f}}) {
        auto s = radix_themes::checkbox_styles(t, {.size = c.size}, false);
        EXPECT_EQ(s.base.size.width, Length(Pixels(c.side)));
        EXPECT_EQ(s.base.size.height, Length(Pixels(c.side)));
        EXPECT_EQ(s.base.corner_radii.top_left, AbsoluteLength(Pixels(c.corner)));
        // The icon area is as large as the box itself, with no inset.
        EXPECT_EQ(s.icon_side, c.side);
    }
    const radix_themes::Scale g = radix_themes::gray_scale(t);
    // Default options give the surface look; the numbers 2 and 0 further down select soft and
    // classic.
    auto surface = radix_themes::checkbox_styles(t, {}, false);
    EXPECT_TRUE(near(solid_of(surface.base.background), radix_themes::mode_surface(t)));
    EXPECT_TRUE(near(surface.base.box_shadow->at(0).color, g.alpha(7)));
    EXPECT_TRUE(near(solid_of(surface.checked.background), g.step(9)));
    // The checked style carries an empty shadow list, which takes away the ring of the unchecked
    // box.
    EXPECT_TRUE(surface.checked.box_shadow->empty());
    EXPECT_TRUE(near(surface.icon_color, Hsla::white()));

    auto soft = radix_themes::checkbox_styles(t, {.variant = 2}, false);
    EXPECT_EQ(soft.base, soft.checked) << "a soft box looks the same checked or not";
    EXPECT_TRUE(near(soft.icon_color, g.alpha(11)));

    auto classic = radix_themes::checkbox_styles(t, {.variant = 0}, false);
    // Unchecked classic has one layer on top of shadow level 1. The count is derived from the
    // theme, so the test still holds if that level gains a layer.
    EXPECT_EQ(classic.base.box_shadow->size(), 1 + radix_themes::shadow_level(t, 1).size());
    EXPECT_EQ(classic.checked.box_shadow->size(), 2u);

    // The last argument marks the box as disabled. The checked fill then drops from step 9 to
    // alpha 3, the ring from alpha 7 to 6, and the icon turns from white to gray alpha 8.
    auto disabled = radix_themes::checkbox_styles(t, {}, true);
    EXPECT_TRUE(near(solid_of(disabled.checked.background), g.alpha(3)));
    EXPECT_TRUE(near(disabled.base.box_shadow->at(0).color, g.alpha(6)));
    EXPECT_TRUE(near(disabled.icon_color, g.alpha(8)));
}

} // namespace
} // namespace radix_themes_test
