/*
 * Turns theme values into style refinements for dialogs, drawers, toasts, tooltips, select and
 * menu lists, and sliders. The style functions take a style by value, write their own fields and
 * return it, so calls can be chained and fields they leave alone keep what the caller passed in.
 * Select and menu rows share one text style, while the highlight is a separate function that only
 * adds colours. The slider functions describe bar, range and thumb separately, and each of these
 * three handles a disabled slider first and returns early.
 */
#include "radix-themes/overlay_style.hpp"

#include <algorithm>

#include "headless/components/layout/kit_layout.hpp"
#include "kit-common/dialog.hpp"
#include "radix-themes/typography.hpp"

namespace radix_themes {

namespace overlay_style_cpp {

using Shadows = std::vector<rizu::BoxShadow>;
using kit_common::ring;
using kit_common::shadow_layer;

rizu::Length rem_length(float r) { return rizu::Length(rizu::rems(r)); }
rizu::DefiniteLength px(float v) { return rizu::DefiniteLength(rizu::Pixels(v)); }

void fill(rizu::StyleRefinement& style, rizu::Hsla color) { style.background = rizu::Background(color); }

Scale row_scale(const Theme& t, const ListRowLook& row) { return scale_of(t, row.accent, row.color_variant); }

// Rows of both lists take the menu item text of their size.
rizu::StyleRefinement row_text(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    return menu_item_text_style(std::move(style), t,
                                {.size = row.size, .accent = row.accent, .color_variant = row.color_variant,
                                 .disabled = row.disabled});
}

} // namespace overlay_style_cpp

rizu::StyleRefinement dialog_box_style(rizu::StyleRefinement style, const Theme& t, std::uint8_t size)
{
    // The shape depends on the size, while the panel fill and shadow added below are the same for
    // all sizes.
    style = kit_common::dialog_box_shape(std::move(style), t, size);
    overlay_style_cpp::fill(style, panel(t));
    style.box_shadow = shadow_level(t, 6);
    return style;
}

float dialog_center_px(const Theme& t) { return kit_common::dialog_center_px(t); }

rizu::StyleRefinement drawer_box_look(rizu::StyleRefinement style, const Theme& t)
{
    overlay_style_cpp::fill(style, panel(t));
    style.box_shadow = shadow_level(t, 5);
    return style;
}

rizu::StyleRefinement toast_style(rizu::StyleRefinement style, const Theme& t)
{
    using namespace overlay_style_cpp;
    // Width and padding are in rems and grow with the root font size. At a rem of 16 the toast is
    // 320 pixels wide, with 8 pixels of padding above and below and 16 at the sides; the border
    // stays at one pixel.
    style.size.width = rem_length(20);
    style.padding.top = rizu::DefiniteLength(rizu::rems(0.5f));
    style.padding.bottom = rizu::DefiniteLength(rizu::rems(0.5f));
    style.padding.left = rizu::DefiniteLength(rizu::rems(1));
    style.padding.right = rizu::DefiniteLength(rizu::rems(1));
    const rizu::AbsoluteLength one(rizu::Pixels(1));
    style.border_widths = {one, one, one, one};
    kit_common::set_corners(style, kit_common::radius_step(t, 4));
    fill(style, panel(t));
    style.box_shadow = shadow_level(t, 3);
    return style;
}

rizu::StyleRefinement tooltip_box_look(rizu::StyleRefinement style, const Theme& t)
{
    // The gray scale is used from its far ends, step 12 behind step 1 text, the reverse of
    // dialog_section, which writes its text in step 12.
    overlay_style_cpp::fill(style, gray(t, 12));
    style.text.color = gray(t, 1);
    kit_common::set_corners(style, t.radius_px(theme::Radius::FromTheme));
    return style;
}

rizu::StyleRefinement dialog_section(rizu::StyleRefinement style, const Theme& t)
{
    // The margin is a space step, while font size and line height both use text step 2, so the
    // pair must be changed together.
    style.margin.bottom = rizu::Length(rizu::Pixels(kit_common::space(t, 4)));
    style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(t, 2)));
    style.text.line_height = overlay_style_cpp::px(kit_common::line_height(t, 2));
    style.text.color = gray(t, 12);
    return style;
}

rizu::StyleRefinement dialog_actions_section(rizu::StyleRefinement style, const Theme& t)
{
    style.display = rizu::Display::Flex;
    style.justify_content = rizu::AlignContent::End;
    kit_common::set_gap(style, kit_common::space(t, 2));
    return style;
}

rizu::StyleRefinement list_content_style(rizu::StyleRefinement style, const Theme& t, std::uint8_t size)
{
    // Only size 0 gets the smaller radius step 3; from size 1 on the corners use step 4.
    kit_common::set_corners(style, kit_common::radius_step(t, size == 0 ? 3 : 4));
    overlay_style_cpp::fill(style, panel(t));
    style.box_shadow = shadow_level(t, 5);
    const rizu::AbsoluteLength none(rizu::Pixels(0));
    // Zero is written out rather than left unset, so a border already present in the incoming
    // style is removed.
    style.border_widths = {none, none, none, none};
    return style;
}

rizu::StyleRefinement list_rows_style(rizu::StyleRefinement style, const Theme& t, std::uint8_t size)
{
    // Size 0 pads by space step 1 and larger sizes by step 2.
    kit_common::set_padding(style, kit_common::space(t, size == 0 ? 1 : 2));
    return style;
}

rizu::StyleRefinement list_separator_style(rizu::StyleRefinement style, const Theme& t, ListKind kind,
                                           std::uint8_t size)
{
    kit_common::set_height(style, 1);
    style.size.height = rizu::Length(rizu::Pixels(1));
    overlay_style_cpp::fill(style, gray_alpha(t, 6));
    std::size_t left = 2;
    std::size_t right = 2;
    // A select separator is indented further on the left than on the right: steps 4 and 2 at size
    // 0, steps 5 and 3 above. Other lists use equal margins, step 2 for sizes 0 and 1 and step 3
    // from size 2 on.
    if (kind == ListKind::Select) {
        left = size == 0 ? 4 : 5;
        right = size == 0 ? 2 : 3;
    } else if (size >= 2) {
        left = 3;
        right = 3;
    }
    style.margin.top = rizu::Length(rizu::Pixels(kit_common::space(t, 2)));
    style.margin.bottom = rizu::Length(rizu::Pixels(kit_common::space(t, 2)));
    style.margin.left = rizu::Length(rizu::Pixels(kit_common::space(t, left)));
    style.margin.right = rizu::Length(rizu::Pixels(kit_common::space(t, right)));
    return style;
}

rizu::StyleRefinement select_row_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    const auto space = kit_common::space_px(t);
    style = headless::select_item_row_style(std::move(style), row.size, space);
    // The row's own radius settings are resolved against the theme at radius step 2, the same step
    // menu rows use.
    kit_common::set_corners(style, kit_common::radius_on(t, row.radius, row.radius_custom, 2));
    return overlay_style_cpp::row_text(std::move(style), t, row);
}

rizu::StyleRefinement select_indicator_style(rizu::StyleRefinement style, const Theme& t, std::uint8_t size)
{
    const auto space = kit_common::space_px(t);
    // The headless helper takes a flag here, so sizes 1 and up share one indicator style.
    return headless::select_item_indicator_style(std::move(style), size != 0, space);
}

rizu::StyleRefinement menu_row_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    style.display = rizu::Display::Flex;
    style.flex_direction = rizu::FlexDirection::Row;
    style.align_items = rizu::AlignItems::Center;
    style.justify_content = rizu::AlignContent::Start;
    // Capped at 2, so larger sizes look like size 2. Height uses step 5 + k and side padding step
    // 2 + k: size 0 takes steps 5 and 2, size 1 takes 6 and 3, and size 2 takes 7 and 4.
    const std::size_t k = std::min<std::size_t>(row.size, 2);
    kit_common::set_height(style, kit_common::space(t, 5 + k));
    kit_common::set_padding_x(style, kit_common::space(t, 2 + k));
    kit_common::set_corners(style, kit_common::radius_on(t, row.radius, row.radius_custom, 2));
    return overlay_style_cpp::row_text(std::move(style), t, row);
}

rizu::StyleRefinement highlighted_row_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    const Scale s = overlay_style_cpp::row_scale(t, row);
    // The soft highlight is a translucent tint and leaves the text colour alone, so an accent or
    // disabled colour from the row style stays visible.
    if (!row.solid_highlight) {
        overlay_style_cpp::fill(style, s.alpha(4));
        return style;
    }
    // High contrast counts only without an accent of the row's own. A row with an accent falls
    // through to the step 9 fill with the scale's contrast colour as text.
    if (row.high_contrast && !row.accent) {
        overlay_style_cpp::fill(style, s.step(12));
        style.text.color = s.step(1);
    } else {
        overlay_style_cpp::fill(style, s.step(9));
        style.text.color = s.contrast();
    }
    return style;
}

rizu::StyleRefinement slider_container(rizu::StyleRefinement style, const Theme& t, const SliderLook& look)
{
    return headless::slider_container_style(std::move(style), look.horizontal, rizu::Pixels(kit_common::space(t, 1)),
                                            rizu::Pixels(kit_common::space(t, 2)));
}

rizu::StyleRefinement slider_bar(rizu::StyleRefinement style, const Theme& t, const SliderLook& look)
{
    using namespace overlay_style_cpp;
    style = headless::slider_bar_style(std::move(style),
                                       look.horizontal ? headless::Axis::Horizontal : headless::Axis::Vertical,
                                       rizu::Pixels(kit_common::space(t, 2)));
    // A disabled bar gets a faint ring but no fill, whatever its variant.
    if (look.disabled) {
        style.box_shadow = Shadows{ring(gray_alpha(t, 4))};
        return style;
    }
    switch (look.variant) {
    case SliderVariant::Classic:
        fill(style, gray_alpha(t, 3));
        style.box_shadow = shadow_level(t, 1);
        break;
    case SliderVariant::Surface:
        fill(style, gray_alpha(t, 3));
        style.box_shadow = Shadows{ring(gray_alpha(t, 5))};
        break;
    case SliderVariant::Soft: fill(style, gray_alpha(t, 4)); break;
    }
    return style;
}

// The length is the filled part in pixels, and the headless helper places it by direction and
// orientation.
rizu::StyleRefinement slider_range(rizu::StyleRefinement style, const Theme& t, const SliderLook& look,
                                   float length)
{
    using namespace overlay_style_cpp;
    style = headless::slider_fill_style(std::move(style), look.reversed, look.horizontal, rizu::Pixels(length));
    // Leaves the geometry in place but adds no colour, so a disabled slider shows no themed fill.
    if (look.disabled)
        return style;
    const Scale s = scale_of(t, look.accent, look.color_variant);
    switch (look.variant) {
    case SliderVariant::Classic: {
        fill(style, s.track());
        // Classic normally stacks four layers: gray ring, accent ring, black ring at alpha 1 and a
        // soft shadow. With high contrast the accent ring is dropped and the black ring goes to
        // alpha 2, which leaves three.
        Shadows layers{ring(gray_alpha(t, 3))};
        if (!look.high_contrast)
            layers.push_back(ring(s.alpha(4)));
        layers.push_back(ring(black_alpha(t, look.high_contrast ? 2 : 1)));
        layers.push_back(shadow_layer(black_alpha(t, 2), 0, 1.5f, 2, 0, true));
        style.box_shadow = std::move(layers);
        break;
    }
    case SliderVariant::Surface:
        fill(style, s.track());
        style.box_shadow = Shadows{ring(gray_alpha(t, 5))};
        break;
    case SliderVariant::Soft: fill(style, s.step(6)); break;
    }
    return style;
}

rizu::StyleRefinement slider_thumb(rizu::StyleRefinement style, const Theme& t, const SliderLook& look)
{
    using namespace overlay_style_cpp;
    style = headless::slider_thumb_style(std::move(style), rizu::Pixels(kit_common::space(t, 1)),
                                         rizu::Pixels(kit_common::space(t, 2)));
    // Uses opaque grays, unlike the translucent ring of the disabled bar.
    if (look.disabled) {
        fill(style, gray(t, 1));
        style.box_shadow = Shadows{ring(gray(t, 6), false)};
        return style;
    }
    // An enabled thumb is white in each variant and under each theme, so the variants differ only
    // in their shadows.
    fill(style, rizu::Hsla::white());
    switch (look.variant) {
    case SliderVariant::Classic:
        style.box_shadow = Shadows{ring(black_alpha(t, 3), false), shadow_layer(black_alpha(t, 1), 0, 1, 3, 0, false),
                                   shadow_layer(black_alpha(t, 1), 0, 2, 4, -1, false)};
        break;
    case SliderVariant::Surface: style.box_shadow = Shadows{ring(black_alpha(t, 4), false)}; break;
    case SliderVariant::Soft: {
        // The accent scale is looked up only here, since the other two variants use black shadows
        // alone.
        const Scale s = scale_of(t, look.accent, look.color_variant);
        style.box_shadow = Shadows{ring(black_alpha(t, 3), false), ring(gray_alpha(t, 2), false),
                                   ring(s.alpha(2), false), shadow_layer(gray_alpha(t, 4), 0, 1, 2, 0, false),
                                   shadow_layer(gray_alpha(t, 3), 0, 1, 3, -0.5f, false)};
        break;
    }
    }
    return style;
}

} // namespace radix_themes
