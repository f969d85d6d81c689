/*
 * Checks the overlay style functions as plain values, without opening a window. Each test builds a
 * theme, passes an empty StyleRefinement through a style function and reads single fields of the
 * result. Lengths, corner sizes and shadow lists are compared exactly, while colours go through
 * near. Sizes are small integer steps counted from 0, and options left out of a braced argument
 * keep their defaults. Where a test changes its theme or look halfway, the checks below that point
 * depend on the new value.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/overlay_style.hpp"

namespace radix_themes_test {
namespace {

// Turns the optional background into a colour that near can compare. An unset background, or one
// holding something other than an Hsla, comes back as transparent black, so a missing fill fails
// against an opaque colour instead of reading an empty optional. It can't tell an unset fill from
// a transparent one; checks for "no fill" read the background field directly.
Hsla fill_of(const StyleRefinement& style)
{
    return style.background && std::holds_alternative<Hsla>(*style.background) ? std::get<Hsla>(*style.background)
                                                                               : Hsla::transparent_black();
}

TEST(RadixOverlayStyle, DialogBoxBySizeWhateverTheThemeRadius)
{
    theme::Theme t = theme::Theme::create({.is_dark = true});
    // Full is the radius setting most likely to show up in the corners, so the 8 and 12 pixels
    // expected below prove that the dialog ignores it.
    t.radius = theme::Radius::Full;
    struct Case {
        std::uint8_t size;
        float padding, corner;
    };
    // Padding grows with each size, but the corners come in pairs: sizes 0 and 1 share 8 pixels,
    // sizes 2 and 3 share 12.
    for (Case c : {Case{0, 12, 8}, Case{1, 16, 8}, Case{2, 24, 12}, Case{3, 32, 12}}) {
        auto s = radix_themes::dialog_box_style({}, t, c.size);
        // The size is cast to int because a std::uint8_t would be streamed as a character and make
        // the failure message unreadable.
        EXPECT_EQ(s.padding.top, DefiniteLength(Pixels(c.padding))) << int(c.size);
        EXPECT_EQ(s.padding.left, DefiniteLength(Pixels(c.padding))) << int(c.size);
        EXPECT_EQ(s.corner_radii.bottom_right, AbsoluteLength(Pixels(c.corner))) << int(c.size);
        EXPECT_TRUE(near(fill_of(s), radix_themes::gray(t, 2))) << "the dark panel colour";
        EXPECT_EQ(*s.box_shadow, radix_themes::shadow_level(t, 6));
    }
    // This margin is kept on each side of a centred dialog, so a 400-pixel window leaves 400 - 2 *
    // 16 = 368 pixels for the box.
    EXPECT_EQ(radix_themes::dialog_center_px(t), 16.0f);
}

TEST(RadixOverlayStyle, ToastTooltipAndSections)
{
    theme::Theme t = theme::Theme::create({});
    auto toast = radix_themes::toast_style({}, t);
    // Width and padding are expected in rems, so they scale with the rem size; at 16 pixels per
    // rem the toast is 320 wide. Border and corners stay in pixels.
    EXPECT_EQ(toast.size.width, Length(rems(20)));
    EXPECT_EQ(toast.padding.top, DefiniteLength(rems(0.5f)));
    EXPECT_EQ(toast.padding.left, DefiniteLength(rems(1)));
    EXPECT_EQ(toast.border_widths.top, AbsoluteLength(Pixels(1)));
    EXPECT_FALSE(toast.border_color) << "the kit sets no border colour";
    EXPECT_EQ(toast.corner_radii.top_left, AbsoluteLength(Pixels(8)));
    EXPECT_TRUE(near(fill_of(toast), Hsla::white()));
    EXPECT_EQ(*toast.box_shadow, radix_themes::shadow_level(t, 3));

    auto tooltip = radix_themes::tooltip_box_look({}, t);
    // The tooltip inverts the usual pairing: its fill is the dark end of the gray scale (step 12)
    // and its text the light end (step 1).
    EXPECT_TRUE(near(fill_of(tooltip), radix_themes::gray(t, 12)));
    EXPECT_TRUE(near(*tooltip.text.color, radix_themes::gray(t, 1)));
    EXPECT_EQ(tooltip.corner_radii.top_left, AbsoluteLength(Pixels(4)));
    // Unlike the dialog box, the tooltip follows the theme's radius: its corner drops from 4 to 0.
    // The theme keeps this setting for the sections below, whose checks read only margins, text
    // and alignment.
    t.radius = theme::Radius::None;
    EXPECT_EQ(radix_themes::tooltip_box_look({}, t).corner_radii.top_left, AbsoluteLength(Pixels(0)));

    auto section = radix_themes::dialog_section({}, t);
    EXPECT_EQ(section.margin.bottom, Length(Pixels(16)));
    EXPECT_EQ(section.text.font_size, AbsoluteLength(Pixels(14)));
    EXPECT_EQ(section.text.line_height, DefiniteLength(Pixels(20)));
    auto actions = radix_themes::dialog_actions_section({}, t);
    EXPECT_EQ(actions.justify_content, AlignContent::End);
    EXPECT_EQ(actions.gap.width, DefiniteLength(Pixels(8)));
}

TEST(RadixOverlayStyle, SelectAndMenuMetrics)
{
    theme::Theme t = theme::Theme::create({});
    using radix_themes::ListKind;
    auto box = radix_themes::list_content_style({}, t, 1);
    EXPECT_EQ(box.corner_radii.top_left, AbsoluteLength(Pixels(8)));
    EXPECT_TRUE(near(fill_of(box), Hsla::white()));
    EXPECT_EQ(*box.box_shadow, radix_themes::shadow_level(t, 5));
    EXPECT_EQ(radix_themes::list_content_style({}, t, 0).corner_radii.top_left, AbsoluteLength(Pixels(6)));
    EXPECT_EQ(radix_themes::list_rows_style({}, t, 1).padding.top, DefiniteLength(Pixels(8)));
    EXPECT_EQ(radix_themes::list_rows_style({}, t, 0).padding.top, DefiniteLength(Pixels(4)));

    struct Sep {
        ListKind kind;
        std::uint8_t size;
        float left, right;
    };
    // A select separator is indented twice as far on the left as on the right (16 and 8, 24 and
    // 12), a menu separator equally on both sides. The two kinds therefore need separate cases,
    // even at the same size.
    for (Sep c : {Sep{ListKind::Select, 0, 16, 8}, Sep{ListKind::Select, 1, 24, 12}, Sep{ListKind::Menu, 1, 8, 8},
                  Sep{ListKind::Menu, 2, 12, 12}}) {
        auto s = radix_themes::list_separator_style({}, t, c.kind, c.size);
        EXPECT_EQ(s.size.height, Length(Pixels(1)));
        EXPECT_EQ(s.margin.top, Length(Pixels(8)));
        EXPECT_EQ(s.margin.left, Length(Pixels(c.left))) << int(c.kind) << " " << int(c.size);
        EXPECT_EQ(s.margin.right, Length(Pixels(c.right))) << int(c.kind) << " " << int(c.size);
        EXPECT_TRUE(near(fill_of(s), radix_themes::gray_alpha(t, 6)));
    }

    // A select row has a fixed height, while the menu row below sets only a minimum and may grow
    // with its content. The two checks read different fields for that reason.
    auto row = radix_themes::select_row_style({}, t, {.size = 1});
    EXPECT_EQ(row.size.height, Length(Pixels(32)));
    EXPECT_EQ(row.padding.right, DefiniteLength(Pixels(24)));
    EXPECT_EQ(row.text.font_size, AbsoluteLength(Pixels(14)));
    EXPECT_EQ(row.text.line_height, DefiniteLength(Pixels(20)));
    EXPECT_FALSE(row.text.color) << "an enabled row without an accent inherits its colour";
    auto menu = radix_themes::menu_row_style({}, t, {.size = 0});
    EXPECT_EQ(menu.min_size.height, Length(Pixels(24)));
    EXPECT_EQ(menu.padding.left, DefiniteLength(Pixels(8)));
    // Both a disabled state and an accent are given, to show that disabled wins: the text is gray,
    // not crimson.
    auto disabled = radix_themes::select_row_style({}, t, {.disabled = true, .accent = theme::AccentColor::Crimson});
    EXPECT_TRUE(near(*disabled.text.color, radix_themes::gray_alpha(t, 8)));

    const radix_themes::Scale g = radix_themes::gray_scale(t);
    // With default options the highlight is solid: gray step 9 under white text. The variants
    // below change one or two options each.
    auto solid = radix_themes::highlighted_row_style({}, t, {});
    EXPECT_TRUE(near(fill_of(solid), g.step(9)));
    EXPECT_TRUE(near(*solid.text.color, Hsla::white()));
    auto hc = radix_themes::highlighted_row_style({}, t, {.high_contrast = true});
    EXPECT_TRUE(near(fill_of(hc), g.step(12)));
    EXPECT_TRUE(near(*hc.text.color, g.step(1)));
    // An accent outranks high contrast: the fill is step 9 of crimson, not the step 12 that high
    // contrast gives a gray row.
    auto crimson = radix_themes::highlighted_row_style({}, t, {.high_contrast = true, .accent = theme::AccentColor::Crimson});
    EXPECT_TRUE(near(fill_of(crimson), radix_themes::scale_of(t, theme::AccentColor::Crimson, {}).step(9)));
    // The soft highlight leaves the text colour unset, so the row keeps the colour it had before
    // being highlighted.
    auto soft = radix_themes::highlighted_row_style({}, t, {.solid_highlight = false});
    EXPECT_TRUE(near(fill_of(soft), g.alpha(4)));
    EXPECT_FALSE(soft.text.color);
}

TEST(RadixOverlayStyle, SliderPiecesByState)
{
    theme::Theme t = theme::Theme::create({});
    const radix_themes::Scale g = radix_themes::gray_scale(t);
    // One look is shared by all the blocks below and changed between them, so their order matters.
    radix_themes::SliderLook look;
    auto container = radix_themes::slider_container({}, t, look);
    EXPECT_EQ(container.size.height, Length(Pixels(12)));
    auto bar = radix_themes::slider_bar({}, t, look);
    EXPECT_EQ(bar.max_size.height, Length(Pixels(8)));
    EXPECT_TRUE(near(fill_of(bar), g.alpha(3)));
    EXPECT_TRUE(near(bar.box_shadow->at(0).color, g.alpha(5)));
    // The last argument is the filled length in pixels and becomes the width of the range
    // unchanged.
    auto range = radix_themes::slider_range({}, t, look, 50);
    EXPECT_TRUE(near(fill_of(range), g.step(9)));
    EXPECT_EQ(range.size.width, Length(Pixels(50)));
    auto thumb = radix_themes::slider_thumb({}, t, look);
    EXPECT_EQ(thumb.size.width, Length(Pixels(18)));
    EXPECT_TRUE(near(fill_of(thumb), Hsla::white()));
    EXPECT_TRUE(near(thumb.box_shadow->at(0).color, radix_themes::black_alpha(t, 4)));
    EXPECT_FALSE(thumb.box_shadow->at(0).inset);

    look.disabled = true;
    // The field is read directly here, since fill_of would report an unset fill as transparent
    // black.
    EXPECT_FALSE(radix_themes::slider_range({}, t, look, 50).background);
    EXPECT_TRUE(near(fill_of(radix_themes::slider_thumb({}, t, look)), g.step(1)));
    auto disabled_bar = radix_themes::slider_bar({}, t, look);
    EXPECT_FALSE(disabled_bar.background);
    EXPECT_TRUE(near(disabled_bar.box_shadow->at(0).color, g.alpha(4)));

    // Assigning a whole new look also puts disabled back to its default; setting only the two
    // named fields would leave the slider disabled from the block above.
    look = {.high_contrast = true, .variant = radix_themes::SliderVariant::Classic};
    EXPECT_EQ(radix_themes::slider_range({}, t, look, 10).box_shadow->size(), 3u);
    look.high_contrast = false;
    // Without high contrast the Classic range carries one shadow layer more, four instead of
    // three.
    EXPECT_EQ(radix_themes::slider_range({}, t, look, 10).box_shadow->size(), 4u);

    look = {.reversed = true};
    auto reversed = radix_themes::slider_range({}, t, look, 25);
    // A reversed range is pinned to the right edge and leaves the left inset unset, so a growing
    // width extends it leftwards.
    EXPECT_TRUE(reversed.inset.right);
    EXPECT_FALSE(reversed.inset.left);
}

} // namespace
} // namespace radix_themes_test
