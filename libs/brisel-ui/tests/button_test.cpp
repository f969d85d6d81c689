// The brisel button, select trigger and checkbox in a headless window: the
// painted quads' sizes, corners and colours by variant, state and mode.

#include <gtest/gtest.h>

#include <cfloat>

#include "brisel-ui/button_style.hpp"
#include "brisel-ui/components/button.hpp"
#include "brisel-ui/components/checkbox.hpp"
#include "brisel-ui/components/select_trigger.hpp"
#include "kit_fixture.hpp"

namespace brisel_ui_test {
namespace {

using namespace radix_themes_test;
using headless::ButtonVariant;
using theme::ColorVariant;
using theme::Radius;

// Builds the theme afresh on each call, so a test can compare colours from its own copy with those
// painted in a window given another.
theme::Theme brisel_theme(bool dark)
{
    return theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .is_dark = dark});
}

// One button to build. Tests name only the fields they vary, and one_button copies the rest from
// these defaults onto the button, so changing a default here changes what several tests expect.
struct ButtonCase {
    ButtonVariant variant = ButtonVariant::Solid;
    ColorVariant color = ColorVariant::Muted;
    std::uint8_t size = 2;
    Radius radius = Radius::Medium;
    // Copied into the appearance for each case, though the test table gives a value other than
    // zero only together with Radius::Custom.
    float custom = 0;
    bool disabled = false;
    bool selected = false;
    bool icon = false;
};

KitWindow::Build one_button(ButtonCase c)
{
    // The case is captured by value because the window calls this function after one_button has
    // returned.
    return [c](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        // Without this the flex row would stretch the button to the root's height, and the height
        // checks would measure the root instead.
        root.style().align_items = AlignItems::Start;
        brisel_ui::Button button(ElementId("button"));
        auto& a = button.appearance();
        a.variant = c.variant;
        a.color_variant = c.color;
        a.size = c.size;
        a.radius = c.radius;
        // The look is written through the appearance reference, whereas disabled, selected and
        // icon-only go through the inner headless button.
        a.radius_custom = c.custom;
        (void)std::move(button.inner()).disabled(c.disabled).selected(c.selected).icon_only(c.icon);
        root.child(std::move(button).child(Div().child(SharedString(c.icon ? "+" : "Save")).into_any_element()).into_any_element());
        return root.into_any_element();
    };
}

// The button's quad: the one at the origin.
std::optional<Quad> button_quad(KitWindow& w)
{
    // Takes the first match in scene order, so a later quad that also starts at the origin is
    // ignored. The builders here add no padding to the root, which is what puts the control at (0,
    // 0).
    for (const Quad& q : w.scene().quads())
        if (left(q.bounds) == 0 && top(q.bounds) == 0)
            return q;
    // A control without a painted background can end up here, so callers either assert on the
    // result or treat it as transparent.
    return std::nullopt;
}

TEST(BriselButton, DefaultsAreMutedSolidSize2)
{
    KitWindow w(one_button({}), brisel_theme(false));
    // Moves the pointer well away from the button, so that the colour read below is the resting
    // one and not the hover one.
    w.move(500, 350);
    const auto& p = w.theme().polychromy();
    auto q = button_quad(w);
    ASSERT_TRUE(q);
    // Size 2 is 32 pixels high in an unscaled theme.
    EXPECT_EQ(height(q->bounds), 32);
    EXPECT_EQ(q->corner_radii.top_left.value, 8.0f);
    // The Muted colour variant maps to the palette's secondary colour, not to a colour called
    // muted.
    EXPECT_TRUE(near(q->fill.color, p.base.secondary));
    const auto glyphs = w.glyphs();
    // One glyph for each letter of "Save". The count also shows that the label was not cut.
    ASSERT_EQ(glyphs.size(), 4u);
    // Checks the 16 pixel left padding. The tolerance of 1 leaves room for the gap a font puts
    // before its first letter.
    EXPECT_NEAR(left(glyphs.front().bounds), 16, 1);
    for (const auto& g : glyphs)
        EXPECT_TRUE(near(g.color, p.base.secondary_foreground));
}

// Uses icon-only buttons, whose width must equal their height, and checks the corner for several
// pairs of size and radius.
TEST(BriselButton, SquareSizesAndCornersFollowTheLooksRadiusRule)
{
    // Side and corner are the expected pixels. At size 0, Custom with a value of 10 is expected to
    // give 6, the same as Medium, and not 10. At size 3, Large gives 20, which is half of the 40
    // pixel side.
    struct Case {
        std::uint8_t size;
        Radius radius;
        float custom;
        float side, corner;
    } cases[] = {
        {0, Radius::Medium, 0, 20, 6}, {0, Radius::Small, 0, 20, 3}, {0, Radius::Custom, 10, 20, 6},
        {0, Radius::None, 0, 20, 0},   {1, Radius::Medium, 0, 24, 6}, {3, Radius::Small, 0, 40, 6}, {3, Radius::Large, 0, 40, 20},
    };
    for (const Case& c : cases) {
        // Each case needs a window of its own, since the look is fixed when the build function is
        // made.
        KitWindow w(one_button({.size = c.size, .radius = c.radius, .custom = c.custom, .icon = true}),
                    brisel_theme(false));
        auto q = button_quad(w);
        ASSERT_TRUE(q);
        EXPECT_EQ(width(q->bounds), c.side) << int(c.size);
        EXPECT_EQ(height(q->bounds), c.side) << int(c.size);
        EXPECT_EQ(q->corner_radii.top_left.value, c.corner) << int(c.size) << " radius " << int(c.radius);
    }
    // Only the radius is given, so this is the 32 pixel high default size with a text label, and
    // half its height is 16.
    KitWindow full(one_button({.radius = Radius::Full}), brisel_theme(false));
    // Fully rounded: the painter clamps the radius to half the height.
    EXPECT_GE(button_quad(full)->corner_radii.top_left.value, 16.0f);
}

// Checks the derived colours directly, without a window. Soft colours scale the alpha of the
// palette colour, and hover and pressed shift its lightness.
TEST(BriselColors, SoftAlphaFactorsAndLightnessShifts)
{
    for (bool dark : {false, true}) {
        theme::Theme t = brisel_theme(dark);
        const auto& p = t.polychromy();
        // Muted reads from the palette's secondary and Secondary from its accent, so the names on
        // the two sides of these checks differ on purpose. Both scale alpha by 0.6, while Danger
        // uses 0.1.
        EXPECT_NEAR(brisel_ui::variant_colors(t, ColorVariant::Muted).soft.a, p.base.secondary.a * 0.6f, 1e-5);
        EXPECT_NEAR(brisel_ui::variant_colors(t, ColorVariant::Secondary).soft.a, p.base.accent.a * 0.6f, 1e-5);
        EXPECT_NEAR(brisel_ui::variant_colors(t, ColorVariant::Danger).soft.a, p.base.danger.a * 0.1f, 1e-5);
        const float l = p.base.accent.l;
        const float hovered = brisel_ui::variant_colors(t, ColorVariant::Secondary).hover.l;
        const float pressed = brisel_ui::variant_colors(t, ColorVariant::Secondary).pressed.l;
        // Light and dark move in opposite directions. For a lightness of 0.5, dark mode darkens
        // hover to 0.45 and lightens pressed to 0.525.
        if (dark) {
            EXPECT_NEAR(hovered, l * 0.9f, 1e-5);
            EXPECT_NEAR(pressed, l + 0.05f * (1 - l), 1e-5);
        } else {
            // In light mode the same 0.5 goes to 0.55 on hover and 0.475 when pressed. Scaling by
            // the distance to 1 keeps the lighter value from passing 1.
            EXPECT_NEAR(hovered, l + 0.1f * (1 - l), 1e-5);
            EXPECT_NEAR(pressed, l * 0.95f, 1e-5);
        }
    }
    // Hue halfway along the shorter arc.
    const Hsla m = brisel_ui::midpoint(hsla(0.9f, 0.2f, 0.4f, 1), hsla(0.1f, 0.4f, 0.6f, 0.5f));
    // From 0.9 to 0.1 the short way is 0.2 long and crosses the wrap at 1, so its middle is 0. A
    // plain average would give 0.5, on the opposite side of the wheel.
    EXPECT_NEAR(m.h, 0.0f, 1e-5);
    // Saturation, lightness and alpha are plain averages: the lower alpha of the second colour
    // does not reduce its share.
    EXPECT_NEAR(m.s, 0.3f, 1e-5);
    EXPECT_NEAR(m.l, 0.5f, 1e-5);
    EXPECT_NEAR(m.a, 0.75f, 1e-5);
}

// Drives real pointer input through rest, hover and pressed, then checks the selected colour, for
// three looks in both modes.
TEST(BriselButton, StateBackgroundsInBothModes)
{
    for (bool dark : {false, true}) {
        theme::Theme t = brisel_theme(dark);
        const auto& p = t.polychromy();
        const brisel_ui::VariantColors primary = brisel_ui::variant_colors(t, ColorVariant::Primary);
        const brisel_ui::VariantColors muted = brisel_ui::variant_colors(t, ColorVariant::Muted);
        // A selected button starts from its pressed colour and moves lightness by 0.2, up in dark
        // mode and down in light mode. The other two looks follow the same rule with their own
        // pressed colours.
        const Hsla selected_primary = p.base.primary_active.shift_lightness(dark ? 0.2f : -0.2f);
        // The four colours are the expected fills, in the order in which the loop checks them.
        struct Case {
            ButtonCase look;
            Hsla rest, hover, pressed, selected;
        } cases[] = {
            {{.color = ColorVariant::Primary}, p.base.primary, p.base.primary_hover, p.base.primary_active,
             selected_primary},
            {{.variant = ButtonVariant::Soft}, muted.soft, muted.soft_hover, muted.soft_pressed,
             muted.soft_pressed.shift_lightness(dark ? 0.2f : -0.2f)},
            {{.variant = ButtonVariant::Ghost, .color = ColorVariant::Primary}, Hsla::transparent_black(),
             primary.soft_hover.shift_lightness(0.1f), primary.soft_pressed,
             primary.soft_pressed.shift_lightness(dark ? 0.2f : -0.2f)},
        };
        for (const Case& c : cases) {
            KitWindow w(one_button(c.look), brisel_theme(dark));
            // Reads the scene again at each call, because every pointer step can change the fill.
            // A missing quad counts as transparent, so the Ghost button at rest passes whether it
            // paints a clear quad or none.
            auto fill = [&] {
                auto q = button_quad(w);
                return q ? q->fill.color : Hsla::transparent_black();
            };
            w.move(500, 350);
            EXPECT_TRUE(near(fill(), c.rest)) << dark;
            // The point (10, 10) lies inside the button. The press below uses the same point, so
            // the state goes from hover to pressed without leaving the button.
            w.move(10, 10);
            EXPECT_TRUE(near(fill(), c.hover)) << dark;
            w.press(10, 10);
            EXPECT_TRUE(near(fill(), c.pressed)) << dark;
            // Ends the press before the next window is built.
            w.release(10, 10);
            ButtonCase selected = c.look;
            selected.selected = true;
            // Selection is part of the build, so it needs a second window. The pointer is kept off
            // the button there, so hover cannot change the selected colour.
            KitWindow s(one_button(selected), brisel_theme(dark));
            s.move(500, 350);
            auto q = button_quad(s);
            ASSERT_TRUE(q);
            EXPECT_TRUE(near(q->fill.color, c.selected)) << dark;
        }
    }
}

// Checks the painted window for fill and cursor, then calls the style functions with the same look
// for details that are hard to read from a scene.
TEST(BriselButton, DisabledOutlineHasARingAndTheNotAllowedCursor)
{
    KitWindow w(one_button({.variant = ButtonVariant::Outline, .disabled = true}), brisel_theme(false));
    // The pointer has to be over the button, because the cursor checked further down is the one
    // the window shows at this position.
    w.move(10, 10);
    const theme::Theme& t = w.theme();
    // An Outline button must stay unfilled even with the pointer on it. Either no quad or one with
    // zero alpha will do.
    EXPECT_TRUE(button_quad(w) == std::nullopt || button_quad(w)->fill.color.a == 0);
    EXPECT_FALSE(w.shadows_of(brisel_ui::neutral_alpha(t, 7)).empty() &&
                 w.scene().quads().size() < 1);
    const brisel_ui::ButtonLook look{.variant = ButtonVariant::Outline, .disabled = true};
    const auto base = brisel_ui::button_base_style(t, look);
    ASSERT_TRUE(base.box_shadow);
    // The outline is drawn as a single shadow layer and not as a border, so a second layer would
    // fail here.
    ASSERT_EQ(base.box_shadow->size(), 1u);
    EXPECT_TRUE(near(base.box_shadow->front().color, brisel_ui::neutral_alpha(t, 7)));
    EXPECT_EQ(base.mouse_cursor, CursorStyle::OperationNotAllowed);
    EXPECT_EQ(w.surface->cursor, CursorStyle::OperationNotAllowed);
    const auto focus = brisel_ui::button_focus_style(t, look);
    ASSERT_TRUE(focus.outline_offset);
    // A negative offset pulls the focus outline inwards by 1 pixel, onto the edge of the button.
    EXPECT_EQ(focus.outline_offset->value(), -1.0f);
    const Hsla text = *base.text.color;
    // The disabled text is a blend of the palette's secondary colour and neutral alpha 8, made
    // with the midpoint function tested above.
    EXPECT_TRUE(near(text, brisel_ui::midpoint(t.polychromy().base.secondary, brisel_ui::neutral_alpha(t, 8))));
}

// Gives the trigger less room than its label needs and checks that the text gives way while the
// box keeps its size.
TEST(BriselSelectTrigger, TruncatesALongLabelAndKeepsTheChevron)
{
    KitWindow w(
        [](Window&, App&) {
            Div root;
            root.style().display = Display::Flex;
            root.style().align_items = AlignItems::Start;
            root.style().size.width = Length(Pixels(120));
            brisel_ui::SelectTrigger trigger(ElementId("trigger"));
            // The width is set on the trigger itself as well as on the root, so the expected 120
            // does not depend on how the flex row sizes its child.
            StyleRefinement wide;
            wide.size.width = Length(Pixels(120));
            (void)std::move(trigger.inner()).style(kit_common::refine_fn(wide));
            root.child(std::move(trigger)
                           .label(Div().child(SharedString("A rather long model name")).into_any_element())
                           .into_any_element());
            return root.into_any_element();
        },
        brisel_theme(false));
    const auto& p = w.theme().polychromy();
    auto q = button_quad(w);
    ASSERT_TRUE(q);
    // Height, corner and fill match those of the default button, so the trigger and a button line
    // up side by side.
    EXPECT_EQ(height(q->bounds), 32);
    EXPECT_EQ(width(q->bounds), 120);
    EXPECT_EQ(q->corner_radii.top_left.value, 8.0f);
    EXPECT_TRUE(near(q->fill.color, p.base.secondary));
    // Every glyph of the cut label and the chevron stay inside the trigger.
    for (const auto& g : w.glyphs())
        EXPECT_LE(left(g.bounds) + width(g.bounds), 120 - 16 + 0.5f);
    // The label has 24 characters, and the painted glyphs must number fewer than that.
    EXPECT_LT(w.glyphs().size(), std::string("A rather long model name").size());
}

// Sets up one checkbox at the origin, in the same way as one_button. The arguments are captured by
// value for the same reason.
KitWindow::Build one_checkbox(headless::CheckboxAppearance a, bool checked, bool disabled)
{
    return [=](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        brisel_ui::Checkbox box(ElementId("check"));
        box.appearance() = a;
        (void)std::move(box.inner())
            .checked(checked ? headless::CheckboxState::Checked : headless::CheckboxState::Unchecked)
            .disabled(disabled);
        root.child(std::move(box).into_any_element());
        return root.into_any_element();
    };
}

// Compares the painted box with both the table and the style function, as the two can differ in
// their corner radius.
TEST(BriselCheckbox, SizesCornersAndColours)
{
    struct Case {
        std::uint8_t size;
        std::uint8_t variant;
        bool hc, checked, disabled;
        float side, corner;
        // Step 0 means that the fill is not checked, as for the unchecked box. The flag after it
        // chooses between the alpha and the solid Muted scale.
        std::size_t fill_step;
        bool fill_alpha;
    } cases[] = {
        {0, 1, false, false, false, 14, 6, 0, false},
        {1, 1, false, true, false, 16, 8, 9, false},
        {2, 1, false, true, false, 20, 12, 9, false},
        {2, 1, true, true, false, 20, 12, 12, false},
        {1, 2, false, true, false, 16, 8, 5, true},
        {1, 2, true, true, false, 16, 8, 6, true},
    };
    for (const Case& c : cases) {
        headless::CheckboxAppearance a;
        a.size = c.size;
        a.variant = c.variant;
        a.high_contrast = c.hc;
        KitWindow w(one_checkbox(a, c.checked, c.disabled), brisel_theme(false));
        // Moves the clock on by 200 milliseconds before reading, so the quads are not those of the
        // first moment after opening.
        w.advance(std::chrono::milliseconds(200));
        const theme::Theme& t = w.theme();
        // Looks the quad up by its exact bounds, so a box of the wrong size fails the assertion
        // below instead of a separate size check.
        auto q = w.quad_at(0, 0, c.side, c.side);
        ASSERT_TRUE(q) << int(c.size);
        // The painter keeps corners within half the side.
        EXPECT_EQ(q->corner_radii.top_left.value, std::min(c.corner, c.side / 2));
        const auto styles = brisel_ui::checkbox_styles(t, a, c.disabled);
        // The style keeps the full radius and only painting limits it. At size 2 the style says
        // 12, but half of the 20 pixel side is 10, so 10 is painted.
        EXPECT_EQ(styles.base.corner_radii.top_left->value(), c.corner);
        // Checked boxes of variant 1 use solid 9, or solid 12 in high contrast. Variant 2 uses
        // alpha 5, or alpha 6.
        if (c.fill_step) {
            const Hsla want = c.fill_alpha ? brisel_ui::alpha(t, ColorVariant::Muted, c.fill_step)
                                           : brisel_ui::solid(t, ColorVariant::Muted, c.fill_step);
            EXPECT_TRUE(near(q->fill.color, want)) << int(c.size) << " step " << c.fill_step;
        }
    }
    // Soft marks draw in alpha 11; a disabled Surface box is neutral alpha 3 with an alpha 6 ring.
    theme::Theme t = brisel_theme(false);
    headless::CheckboxAppearance soft;
    soft.variant = 2;
    EXPECT_TRUE(near(brisel_ui::checkbox_styles(t, soft, false).icon_color, brisel_ui::alpha(t, ColorVariant::Muted, 11)));
    headless::CheckboxAppearance surface;
    // Leaves the appearance at its defaults and only turns on disabled, which moves fill and ring
    // to the neutral scale while the mark stays on the Muted one.
    auto disabled = brisel_ui::checkbox_styles(t, surface, true);
    EXPECT_TRUE(near(std::get<Hsla>(*disabled.base.background), brisel_ui::neutral_alpha(t, 3)));
    ASSERT_TRUE(disabled.base.box_shadow);
    EXPECT_TRUE(near(disabled.base.box_shadow->front().color, brisel_ui::neutral_alpha(t, 6)));
    EXPECT_TRUE(near(disabled.icon_color, brisel_ui::solid(t, ColorVariant::Muted, 2)));
}

} // namespace
} // namespace brisel_ui_test
