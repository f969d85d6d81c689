// The brisel text field and text area drawn in a headless window.

#include <gtest/gtest.h>

#include "brisel-ui/components/text_field.hpp"
#include "kit_fixture.hpp"

namespace brisel_ui_test {
namespace {

using namespace radix_themes_test;
using brisel_ui::FieldOptions;
using brisel_ui::FieldVariant;
using theme::ColorVariant;

theme::Theme field_theme(bool dark = false)
{
    return theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .is_dark = dark});
}

// One input at (0, 0) of a 300 x 200 column, holding "abc".
KitWindow::Build field_at_origin(FieldOptions options, bool area = false)
{
    // Options and the area flag are captured by value, because the window calls the builder after
    // this function has returned.
    return [=](Window&, App&) {
        Div column;
        column.style().size.width = Length(Pixels(300));
        column.style().size.height = Length(Pixels(200));
        column.style().display = Display::Flex;
        column.style().flex_direction = FlexDirection::Column;
        // Both branches use the same options and text, so a test switches between the two controls
        // with the flag alone.
        if (area) {
            brisel_ui::TextArea input(ElementId("area"));
            input.options() = options;
            input.input().default_value("abc");
            column.child(std::move(input).into_any_element());
        } else {
            brisel_ui::TextField input(ElementId("field"));
            input.options() = options;
            input.input().default_value("abc");
            column.child(std::move(input).into_any_element());
        }
        return column.into_any_element();
    };
}

TEST(BriselTextField, HeightPaddingCornersAndTextBySize)
{
    // Expected measures in pixels for one size. Size 2, for example, is 32 high with 12 of side
    // padding, a corner of 8, a 16-pixel font and 26-pixel lines.
    struct Case {
        std::uint8_t size;
        float height, padding, corner, font, line;
    } cases[] = {
        {0, 20, 8, 6, 12, 20}, {1, 24, 8, 6, 14, 24}, {2, 32, 12, 8, 16, 26}, {3, 40, 12, 12, 18, 28},
    };
    for (const Case& c : cases) {
        KitWindow w(field_at_origin({.size = c.size, .variant = FieldVariant::Classic}), field_theme());
        const theme::Theme& t = w.theme();
        // The box is looked up by its exact bounds, so a wrong height shows as a missing quad and
        // the message names the size.
        auto box = w.quad_at(0, 0, 300, c.height);
        ASSERT_TRUE(box) << "size " << int(c.size);
        EXPECT_TRUE(near(box->fill.color, brisel_ui::mode_surface(t)));
        EXPECT_EQ(box->corner_radii.top_left.value, c.corner);
        // One shadow in the first colour of the floating shadow is enough; the other layers are
        // not checked.
        EXPECT_EQ(w.shadows_of(brisel_ui::floating_shadow(t).front().color).empty(), false);
        auto glyphs = w.glyphs();
        ASSERT_EQ(glyphs.size(), 3u);
        // The text starts where the padding ends. One pixel of tolerance allows for the gap a font
        // leaves before its first letter.
        EXPECT_NEAR(left(glyphs.front().bounds), c.padding, 1.0f) << "size " << int(c.size);
        EXPECT_TRUE(near(glyphs.front().color, brisel_ui::solid(t, ColorVariant::Muted, 12)));
        // Font size and line height are read from the computed style, since the drawn glyph bounds
        // do not state them.
        const auto look = brisel_ui::field_look({}, t, {.size = c.size});
        EXPECT_EQ(look.text.font_size->value(), c.font);
        EXPECT_EQ(look.text.line_height->absolute().value(), c.line);
    }
}

TEST(BriselTextField, DisabledSoftFieldKeepsItsPlaceholderColour)
{
    for (bool dark : {false, true}) {
        theme::Theme t = field_theme(dark);
        // Danger is chosen so that the sources of colour can be told apart: the disabled
        // background and text turn neutral, while the placeholder keeps the Danger hue.
        const FieldOptions o{.variant = FieldVariant::Soft, .color_variant = ColorVariant::Danger, .disabled = true};
        const auto look = brisel_ui::field_look({}, t, o);
        EXPECT_TRUE(near(std::get<Hsla>(*look.background), brisel_ui::neutral_solid(t, 3)));
        EXPECT_TRUE(near(*look.text.color, brisel_ui::neutral_alpha(t, 6)));
        // The expected placeholder is step 12 of the solid scale with its opacity multiplied by
        // 0.6, also while disabled.
        Hsla placeholder = brisel_ui::solid(t, ColorVariant::Danger, 12);
        placeholder.a *= 0.6f;
        EXPECT_TRUE(near(*brisel_ui::field_placeholder({}, t, o).text.color, placeholder));
        const auto focus = brisel_ui::field_focus({}, t, o);
        EXPECT_TRUE(near(*focus.outline_color, brisel_ui::neutral_alpha(t, 8)));
        // The offset must stay unset, not merely be zero.
        EXPECT_FALSE(focus.outline_offset);
    }
    // No size is given here, and the expected height of 32 is the one that size 2 has in the test
    // above.
    KitWindow w(field_at_origin({.variant = FieldVariant::Soft, .disabled = true}), field_theme());
    auto box = w.quad_at(0, 0, 300, 32);
    ASSERT_TRUE(box);
    EXPECT_TRUE(near(box->fill.color, brisel_ui::neutral_solid(w.theme(), 3)));
}

TEST(BriselTextArea, FillsItsParentWhateverItsSize)
{
    // Size changes the side padding and the corners only. The box itself must match the 300 x 200
    // parent for all four sizes.
    struct Case {
        std::uint8_t size;
        float pad_x, corner;
    } cases[] = {{0, 6, 6}, {1, 6, 6}, {2, 8, 8}, {3, 12, 12}};
    for (const Case& c : cases) {
        KitWindow w(field_at_origin({.size = c.size}, true), field_theme());
        auto box = w.quad_at(0, 0, 300, 200);
        ASSERT_TRUE(box) << "size " << int(c.size);
        EXPECT_EQ(box->corner_radii.top_left.value, c.corner);
        auto glyphs = w.glyphs();
        ASSERT_FALSE(glyphs.empty());
        EXPECT_NEAR(left(glyphs.front().bounds), c.pad_x, 1.0f) << "size " << int(c.size);
    }
}

} // namespace
} // namespace brisel_ui_test
