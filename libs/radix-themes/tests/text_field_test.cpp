/*
 * Draws a single-line field or a text area holding "abc" and checks box, glyph, shadow and
 * selection output against the theme's colour scales. The tests share one builder, which places
 * the input at the window's origin, so a box is looked up at (0, 0) and a glyph's left edge can be
 * compared directly with the padding. Tests of the resting look query the window as soon as it is
 * built; those for focus and selection first send a click and keys, then read the scene again.
 */
#include <gtest/gtest.h>

#include "headless/actions.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/text_field.hpp"

namespace radix_themes_test {
namespace {

using radix_themes::FieldOptions;
using radix_themes::FieldVariant;

// One input at (0, 0) of a 300-pixel column, holding "abc".
KitWindow::Build field_in_column(FieldOptions options, bool area = false, bool read_only = false)
{
    // Everything is captured by value, since the builder runs after the arguments of this function
    // are gone.
    return [=](Window&, App&) {
        Div column;
        column.style().size.width = Length(Pixels(300));
        column.style().size.height = Length(Pixels(200));
        // A flex column stretches its child across the width by default, which is why the tests
        // expect a box 300 pixels wide without setting one.
        column.style().display = Display::Flex;
        column.style().flex_direction = FlexDirection::Column;
        if (area) {
            radix_themes::TextArea input(ElementId("area"));
            input.options() = options;
            input.input().default_value("abc");
            column.child(std::move(input).into_any_element());
        } else {
            radix_themes::TextField input(ElementId("field"));
            input.options() = options;
            // Only the single-line branch takes `read_only`; with `area` set the argument has no
            // effect.
            input.input().default_value("abc").read_only(read_only);
            column.child(std::move(input).into_any_element());
        }
        return column.into_any_element();
    };
}

TEST(RadixTextField, HeightPaddingAndCornersBySize)
{
    // Expected pixels for one size step. Padding changes only between steps 1 and 2, whereas the
    // height grows by 8 at each step.
    struct Case {
        std::uint8_t size;
        float height;
        float padding;
    };
    for (Case c : {Case{0, 16, 8}, Case{1, 24, 8}, Case{2, 32, 12}, Case{3, 40, 12}}) {
        KitWindow w(field_in_column({.size = c.size}));
        const theme::Theme& t = w.theme();
        // The lookup itself checks the height: a box of another height is not found and the
        // assertion below stops the test before the pointer-like access.
        auto box = w.quad_at(0, 0, 300, c.height);
        ASSERT_TRUE(box) << "size " << int(c.size);
        EXPECT_TRUE(near(box->fill.color, radix_themes::mode_surface(t)));
        EXPECT_EQ(box->corner_radii.top_left.value, 4.0f);
        auto glyphs = w.glyphs();
        ASSERT_FALSE(glyphs.empty());
        // The field starts at x = 0, so the first glyph's left edge equals the horizontal padding.
        // The tolerance of one pixel allows for the space between a glyph's origin and its painted
        // bounds.
        EXPECT_NEAR(left(glyphs.front().bounds), c.padding, 1.0f) << "size " << int(c.size);
        EXPECT_TRUE(near(glyphs.front().color, radix_themes::gray(t, 12)));
    }
}

TEST(RadixTextField, VariantLooksAndTheGrayFlag)
{
    KitWindow surface(field_in_column({.size = 1}));
    // This one theme supplies the expected colours for all four windows of the test. That holds as
    // long as none of them is given a theme of its own.
    const theme::Theme& t = surface.theme();
    auto rings = surface.shadows_of(radix_themes::gray_alpha(t, 7));
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].inset, 1u);

    KitWindow gray(field_in_column({.size = 1, .gray = true}));
    EXPECT_TRUE(gray.quad_at(0, 0, 300, 24));
    EXPECT_TRUE(near(gray.quad_at(0, 0, 300, 24)->fill.color, radix_themes::gray_alpha(t, 3)));
    EXPECT_TRUE(near(gray.glyphs().front().color, radix_themes::gray_alpha(t, 6)));

    KitWindow soft(field_in_column({.size = 1, .variant = FieldVariant::Soft}));
    auto accent = radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary);
    EXPECT_TRUE(near(soft.quad_at(0, 0, 300, 24)->fill.color, accent.alpha(3)));
    EXPECT_TRUE(near(soft.glyphs().front().color, accent.step(12)));

    // The last argument makes the field read-only. Its fill is the same gray alpha 3 as with the
    // gray flag, so the text is what tells them apart: alpha 9 here, alpha 6 there.
    KitWindow read_only(field_in_column({.size = 1}, false, true));
    EXPECT_TRUE(near(read_only.quad_at(0, 0, 300, 24)->fill.color, radix_themes::gray_alpha(t, 3)));
    EXPECT_TRUE(near(read_only.glyphs().front().color, radix_themes::gray_alpha(t, 9)));
}

TEST(RadixTextField, FocusShowsTheOutlineInAlphaEight)
{
    KitWindow w(field_in_column({.size = 2}));
    const theme::Theme& t = w.theme();
    const auto outline = radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary).alpha(8);
    EXPECT_TRUE(w.quads_of(outline).empty());
    // Size 2 is 32 pixels high with 12 of padding, so (20, 16) lies at mid-height and inside the
    // text area of the field.
    w.click(20, 16);
    bool found = false;
    // The outline is a border, so the search compares border colour and width; the colour alone
    // would also accept a border of another thickness.
    for (const Quad& q : w.scene().quads())
        if (near(q.border_color, outline) && q.border_widths.top.value == 2)
            found = true;
    EXPECT_TRUE(found) << "a 2-pixel outline in alpha 8 of the field's scale";
}

TEST(RadixTextField, SelectionIsPaintedInAlphaFiveOfTheFieldsScale)
{
    // Both variants run with the Danger scale, so a highlight that ignored the field's own colour
    // variant would fail.
    for (FieldVariant variant : {FieldVariant::Surface, FieldVariant::Soft}) {
        FieldOptions options{.size = 2, .variant = variant, .color_variant = theme::ColorVariant::Danger};
        KitWindow w(field_in_column(options));
        // The bindings must be registered before ctrl-a is sent, and the click must come first as
        // well, since the key acts on the focused field.
        w.app->bind_keys(headless::default_key_bindings());
        w.click(20, 16);
        w.key("ctrl-a");
        const auto& paths = w.scene().paths();
        ASSERT_EQ(paths.size(), 1u) << "one highlight path over the selected text";
        // Two checks on one colour: the first ties the painting to `field_highlight`, the second
        // pins the value, so a change made to both the helper and the painting is still noticed.
        EXPECT_TRUE(near(paths[0].fill.color, radix_themes::field_highlight(w.theme(), options)));
        EXPECT_TRUE(near(paths[0].fill.color,
                         radix_themes::scale_of(w.theme(), std::nullopt, theme::ColorVariant::Danger).alpha(5)));
    }
}

TEST(RadixTextArea, PaddingBySize)
{
    // Sizes 0/1: 4 and 6; size 2: 6 and 8; size 3: 8 and 12 (vertical, horizontal).
    struct Case {
        std::uint8_t size;
        float x;
        float y;
    };
    for (Case c : {Case{1, 6, 4}, Case{2, 8, 6}, Case{3, 12, 8}}) {
        // The second argument selects the text area branch of the builder.
        KitWindow w(field_in_column({.size = c.size}, true));
        auto glyphs = w.glyphs();
        ASSERT_FALSE(glyphs.empty());
        // With the area at x = 0 the glyph's left edge is the horizontal padding, for example 8 at
        // size 2.
        EXPECT_NEAR(left(glyphs.front().bounds), c.x, 1.0f) << "size " << int(c.size);
    }
}

} // namespace
} // namespace radix_themes_test
