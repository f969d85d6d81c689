/*
 * Sets the look of toasts, tooltips, drawers and dialogs, and of the sections inside them. The
 * drawer sections start from the headless base styles, which receive the size and the theme's
 * spacing, while the dialog sections are set directly here. Titles and form labels share one
 * heading helper, so a change to it reaches drawers, dialogs and forms together. Colours come from
 * the Muted and neutral scales of the theme passed in, apart from the toast's black shadow.
 */
#include "brisel-ui/overlay_style.hpp"

#include "headless/components/drawer/drawer_content.hpp"
#include "kit-common/dialog.hpp"
#include "kit-common/kit.hpp"

namespace brisel_ui {

namespace brisel_overlay_cpp {

void fill(rizu::StyleRefinement& style, rizu::Hsla color) { style.background = rizu::Background(color); }

rizu::DefiniteLength rem(float r) { return rizu::DefiniteLength(rizu::rems(r)); }

rizu::Hsla black(float a) { return rizu::hsla(0, 0, 0, a); }

// Font and line-height step `k`, weight, Muted solid 12.
void heading_text(rizu::StyleRefinement& style, const Theme& t, std::size_t k, float weight)
{
    // The step is used as given, with no cap and no offset. Step 5 gives a 20 pixel font on a 28
    // pixel line in an unscaled theme, and step 3 gives a 16 pixel font.
    style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(t, k)));
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(t, k)));
    style.text.font_weight = rizu::FontWeight{weight};
    style.text.color = solid(t, ColorVariant::Muted, 12);
}

} // namespace brisel_overlay_cpp

rizu::StyleRefinement toast_style(rizu::StyleRefinement style, const Theme& t)
{
    using namespace brisel_overlay_cpp;
    // Width and padding are in rems and so ignore the theme's scaling, while the corners below
    // follow it: at scaling 2 the width is still 20 rems but the radius goes from 6 to 12 pixels.
    style.size.width = rizu::Length(rizu::rems(20));
    style.padding.top = rem(0.5f);
    style.padding.bottom = rem(0.5f);
    style.padding.left = rem(1);
    style.padding.right = rem(1);
    kit_common::set_border(style, 1, neutral_solid(t, 6));
    kit_common::set_corners(style, kit_common::radius_step(t, 3));
    fill(style, solid(t, ColorVariant::Muted, 2));
    // Replaces the whole shadow list, so shadows already in the style are dropped.
    style.box_shadow = std::vector<rizu::BoxShadow>{
        kit_common::shadow_layer(black(0.1f), 0, 10, 15, -3, false),
        kit_common::shadow_layer(black(0.1f), 0, 4, 6, -4, false),
    };
    return style;
}

rizu::StyleRefinement tooltip_box_look(rizu::StyleRefinement style, const Theme& t)
{
    // The tooltip reverses the scale: step 12, the text colour elsewhere, becomes the fill, and
    // step 1 becomes the text. Change the two together to keep the contrast.
    brisel_overlay_cpp::fill(style, solid(t, ColorVariant::Muted, 12));
    style.text.color = solid(t, ColorVariant::Muted, 1);
    // A rem radius does not depend on the theme, unlike the toast's corners.
    const rizu::AbsoluteLength r(rizu::rems(0.25f));
    style.corner_radii.top_left = r;
    style.corner_radii.top_right = r;
    style.corner_radii.bottom_right = r;
    style.corner_radii.bottom_left = r;
    return style;
}

// Adds fill and shadow only. Size and placement must already be in the style or be added by the
// caller.
rizu::StyleRefinement drawer_box_look(rizu::StyleRefinement style, const Theme& t)
{
    brisel_overlay_cpp::fill(style, solid(t, ColorVariant::Muted, 2));
    style.box_shadow = floating_shadow(t);
    return style;
}

rizu::StyleRefinement dialog_box_look(rizu::StyleRefinement style, const Theme& t, std::uint8_t size)
{
    // The shape comes first and the colours, border and shadow are laid over it, so the values set
    // below win wherever the two overlap.
    style = kit_common::dialog_box_shape(std::move(style), t, size);
    brisel_overlay_cpp::fill(style, solid(t, ColorVariant::Muted, 2));
    style.text.color = solid(t, ColorVariant::Muted, 12);
    kit_common::set_border(style, 1, neutral_solid(t, 6));
    style.box_shadow = floating_shadow(t);
    return style;
}

rizu::StyleRefinement drawer_top_section_style(rizu::StyleRefinement style, std::uint8_t size, const Theme& t)
{
    style = headless::drawer_top_section_base(std::move(style), size, t.space);
    // Applied after the base so that the title's font, weight and colour are the final ones. The
    // size changes only the base, not the font.
    brisel_overlay_cpp::heading_text(style, t, 5, 700);
    return style;
}

rizu::StyleRefinement drawer_form_entry_style(rizu::StyleRefinement style, std::uint8_t size, const Theme& t)
{
    return headless::drawer_form_entry_base(std::move(style), size, t.space);
}

rizu::StyleRefinement drawer_actions_section_style(rizu::StyleRefinement style, std::uint8_t size, const Theme& t)
{
    return headless::drawer_actions_section_base(std::move(style), size, t.space);
}

rizu::StyleRefinement drawer_content_section_style(rizu::StyleRefinement style, std::uint8_t size, const Theme& t)
{
    return headless::drawer_content_section_base(std::move(style), size, t.space);
}

rizu::StyleRefinement dialog_top_section(rizu::StyleRefinement style, const Theme& t)
{
    style.margin.bottom = rizu::Length(rizu::Pixels(kit_common::space(t, 3)));
    brisel_overlay_cpp::heading_text(style, t, 5, 700);
    return style;
}

// Body text uses step 2, a 14 pixel font on a 20 pixel line when unscaled. The weight is not set,
// so it stays as the incoming style has it.
rizu::StyleRefinement dialog_section(rizu::StyleRefinement style, const Theme& t)
{
    style.margin.bottom = rizu::Length(rizu::Pixels(kit_common::space(t, 4)));
    style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(kit_common::font_size(t, 2)));
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(kit_common::line_height(t, 2)));
    style.text.color = solid(t, ColorVariant::Muted, 12);
    return style;
}

rizu::StyleRefinement dialog_actions_section(rizu::StyleRefinement style, const Theme& t)
{
    style.display = rizu::Display::Flex;
    style.justify_content = rizu::AlignContent::End;
    kit_common::set_gap(style, kit_common::space(t, 2));
    return style;
}

rizu::StyleRefinement form_label_style(rizu::StyleRefinement style, const Theme& t)
{
    // Same helper as the titles, but two steps smaller and at weight 500 instead of 700.
    brisel_overlay_cpp::heading_text(style, t, 3, 500);
    style.padding.bottom = rizu::DefiniteLength(rizu::Pixels(kit_common::space(t, 2)));
    return style;
}

} // namespace brisel_ui
