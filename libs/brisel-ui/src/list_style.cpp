/*
 * Builds the styles of the select and menu lists: the box, its rows, the separator and the
 * highlight. The public functions take a style by value, overwrite the fields they own and return
 * it, so they can be chained and fields they don't touch keep their earlier values. Both row
 * styles take their normal text colour from menu_item_style and replace it afterwards for a
 * disabled row. Lengths and colours are looked up as steps in the theme, with the list or row size
 * shifting the step.
 */
#include "brisel-ui/list_style.hpp"

#include <xlog/log.hpp>

#include "headless/components/layout/kit_layout.hpp"
#include "kit-common/kit.hpp"

namespace brisel_ui {

namespace brisel_list_cpp {

constexpr const char* log_target = "brisel_ui::components::menu::menu_item::menu_item";

void fill(rizu::StyleRefinement& style, rizu::Hsla color) { style.background = rizu::Background(color); }

rizu::Length px(float v) { return rizu::Length(rizu::Pixels(v)); }

// Font and line-height step 1 + size.
void row_text_size(rizu::StyleRefinement& style, const Theme& t, std::uint8_t size)
{
    // Sizes above 2 share the largest text: size 0 gives step 1, size 2 gives step 3, and size 5
    // still gives step 3.
    style = kit_common::text_size_style(std::move(style), t, kit_common::TextSize(1 + std::min<int>(size, 2)));
}

} // namespace brisel_list_cpp

rizu::StyleRefinement list_content_style(rizu::StyleRefinement style, const Theme& t, const ListBoxLook& box)
{
    using namespace brisel_list_cpp;
    fill(style, solid(t, ColorVariant::Muted, 2));
    kit_common::set_border(style, 1, variant_colors(t, box.color_variant).base);
    // The cap keeps the corner step between 4 and 6. Size 1 takes step 5, which is 12 pixels in an
    // unscaled theme.
    kit_common::set_corners(style, radius_px(t, Radius::Medium, 4 + std::min<std::size_t>(box.size, 2)));
    style.corner_superellipse = 0.5f;
    style.box_shadow = floating_shadow(t);
    return style;
}

rizu::StyleRefinement list_rows_style(rizu::StyleRefinement style, const Theme& t, const ListBoxLook& box)
{
    kit_common::set_padding(style, kit_common::space(t, box.size == 0 ? 1 : 2));
    return style;
}

rizu::StyleRefinement list_separator_style(rizu::StyleRefinement style, const Theme& t, const ListBoxLook& box)
{
    using namespace brisel_list_cpp;
    kit_common::set_height(style, 1);
    style.size.height = px(1);
    fill(style, alpha(t, ColorVariant::Muted, 6));
    const float y = kit_common::space(t, 2);
    style.margin.top = px(y);
    style.margin.bottom = px(y);
    // In an unscaled theme a Select of size 0 gets 8 + 16 = 24 pixels on the left and 8 on the
    // right; larger sizes get 12 + 24 = 36 and 12.
    if (box.kind == ListKind::Select) {
        // The left margin clears the indicator box.
        style.margin.left = px(box.size == 0 ? kit_common::space(t, 2) + kit_common::space(t, 4)
                                             : kit_common::space(t, 3) + kit_common::space(t, 5));
        style.margin.right = px(kit_common::space(t, box.size == 0 ? 2 : 3));
    } else {
        // Menus have equal margins on both sides, and they widen only from size 2: 8 pixels at
        // sizes 0 and 1, then 12.
        const float x = kit_common::space(t, box.size >= 2 ? 3 : 2);
        style.margin.left = px(x);
        style.margin.right = px(x);
    }
    return style;
}

// Sets nothing but the text colour. Callers must run it before their disabled check, because it
// would otherwise overwrite the neutral colour.
rizu::StyleRefinement menu_item_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    using namespace brisel_list_cpp;
    XLOG_DEBUG(log_target, "color_name={}", row.accent ? int(*row.accent) : 26);
    XLOG_DEBUG(log_target, "color_variant={}", int(row.color_variant));
    XLOG_DEBUG(log_target, "color={}", alpha(t, row.color_variant, 3));
    style.text.color = alpha(t, row.color_variant, 12);
    return style;
}

rizu::StyleRefinement select_row_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    using namespace brisel_list_cpp;
    style = headless::select_item_row_style(std::move(style), row.size, kit_common::space_px(t));
    row_text_size(style, t, row.size);
    kit_common::set_corners(style, radius_px(t, row.radius, 3 + row.size));
    style.corner_superellipse = 0.5f;
    style = menu_item_style(std::move(style), t, row);
    if (row.disabled)
        style.text.color = neutral_alpha(t, 8);
    return style;
}

rizu::StyleRefinement select_indicator_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    // The size is reduced to a flag, so sizes 1 and up share one indicator. The Select separator
    // splits its left margin at the same point.
    return headless::select_item_indicator_style(std::move(style), row.size != 0, kit_common::space_px(t));
}

rizu::StyleRefinement menu_row_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    using namespace brisel_list_cpp;
    style.display = rizu::Display::Flex;
    style.flex_direction = rizu::FlexDirection::Row;
    style.align_items = rizu::AlignItems::Center;
    style.justify_content = rizu::AlignContent::Start;
    // Height and side padding both grow one spacing step per size. An unscaled row of size 0 is 24
    // pixels high with 8 pixels of padding. The size is not capped here as it is for the text.
    kit_common::set_height(style, kit_common::space(t, 5 + row.size));
    kit_common::set_padding_x(style, kit_common::space(t, 2 + row.size));
    row_text_size(style, t, row.size);
    kit_common::set_corners(style, radius_px(t, row.radius, 3 + row.size));
    style.corner_superellipse = 0.5f;
    style = menu_item_style(std::move(style), t, row);
    if (row.disabled)
        style.text.color = neutral_alpha(t, 8);
    return style;
}

// Touches only background and text colour, so it can be applied over a finished row style without
// moving or resizing the row.
rizu::StyleRefinement highlighted_row_style(rizu::StyleRefinement style, const Theme& t, const ListRowLook& row)
{
    using namespace brisel_list_cpp;
    if (row.solid_highlight) {
        fill(style, solid(t, row.color_variant, 9));
        style.text.color = solid(t, row.color_variant, 2);
    } else {
        fill(style, alpha(t, row.color_variant, 4));
        style.text.color = alpha(t, row.color_variant, 11);
    }
    return style;
}

} // namespace brisel_ui
