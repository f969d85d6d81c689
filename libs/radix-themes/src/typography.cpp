/*
 * Builds the text styles and input field styles shared by the components. Functions take a style,
 * overwrite their own fields and return it, which makes the order of chained calls matter: a later
 * one wins where both write the same field. Colours are picked from a scale by step or alpha, and
 * sizes are indexes into the theme's font, line height and space steps. The field functions read
 * the same FieldOptions, so layout, look, focus, placeholder and highlight stay in agreement for
 * one field.
 */
#include "radix-themes/typography.hpp"

#include <algorithm>

namespace radix_themes {

namespace typography_cpp {

rizu::AbsoluteLength px(float v) { return rizu::AbsoluteLength(rizu::Pixels(v)); }

void set_text_px(rizu::StyleRefinement& style, float size, float line)
{
    style.text.font_size = px(size);
    style.text.line_height = rizu::DefiniteLength(rizu::Pixels(line));
}

// Gray wins over any accent set in the options. Background tint, focus outline and highlight go
// through this choice.
Scale field_scale(const Theme& theme, const FieldOptions& o)
{
    return o.gray ? gray_scale(theme) : scale_of(theme, o.accent, o.color_variant);
}

} // namespace typography_cpp

rizu::Hsla accent_text_color(const Theme& theme, std::optional<AccentColor> accent)
{
    return scale_of(theme, accent, ColorVariant::Primary).alpha(11);
}

rizu::StyleRefinement typography_style(rizu::StyleRefinement style, const Theme& theme,
                                       const TypographyOptions& options)
{
    // The option has three states: unset keeps the incoming wrapping, true allows wrapping and
    // false forbids it.
    if (options.wrap)
        style.text.white_space = *options.wrap ? rizu::WhiteSpace::Normal : rizu::WhiteSpace::Nowrap;
    if (options.weight)
        style.text.font_weight = rizu::FontWeight{kit_common::weight_value(*options.weight)};
    // Written even when no colour is given, in which case scale_of receives an empty accent. A
    // text colour in the incoming style is therefore lost.
    style.text.color = accent_text_color(theme, options.color);
    if (options.size)
        style = kit_common::text_size_style(std::move(style), theme, *options.size);
    return style;
}

rizu::TextStyleRefinement inline_code_style(rizu::TextStyleRefinement text, const Theme& theme,
                                            CodeVariant variant, std::optional<AccentColor> accent,
                                            ColorVariant color_variant)
{
    const Scale scale = scale_of(theme, accent, color_variant);
    // Solid and Soft set text and background, Ghost sets only the text colour, and Inherit returns
    // the text as it came in.
    switch (variant) {
    case CodeVariant::Solid:
        text.color = scale.contrast();
        text.background_color = scale.alpha(9);
        break;
    case CodeVariant::Soft:
        text.color = scale.alpha(11);
        text.background_color = scale.alpha(3);
        break;
    case CodeVariant::Ghost: text.color = scale.alpha(11); break;
    case CodeVariant::Inherit: break;
    }
    return text;
}

rizu::TextStyleRefinement link_text_style(rizu::TextStyleRefinement text, const Theme& theme,
                                          std::optional<AccentColor> accent, ColorVariant color_variant)
{
    const Scale scale = scale_of(theme, accent, color_variant);
    text.color = scale.alpha(11);
    // The line colour blends the link's scale at alpha 5 with gray at alpha 6, which keeps it
    // apart from the alpha 11 text.
    text.underline = rizu::UnderlineStyle{
        .thickness = rizu::Pixels(1),
        .color = scale.alpha(5).blend(gray_alpha(theme, 6)),
        .wavy = false,
    };
    return text;
}

rizu::StyleRefinement form_label_style(rizu::StyleRefinement style, const Theme& theme)
{
    typography_cpp::set_text_px(style, kit_common::font_size(theme, 3), kit_common::line_height(theme, 3));
    style.text.font_weight = rizu::FontWeight::medium();
    style.padding.bottom = rizu::DefiniteLength(rizu::Pixels(kit_common::space(theme, 2)));
    return style;
}

rizu::StyleRefinement menu_item_text_style(rizu::StyleRefinement style, const Theme& theme,
                                           const MenuItemTextOptions& options)
{
    // Option sizes count from 0 and text steps from 1, so sizes 0, 1 and 2 become steps 1, 2 and
    // 3. Larger sizes also use step 3.
    const std::size_t k = std::min<std::size_t>(options.size, 2) + 1;
    typography_cpp::set_text_px(style, kit_common::font_size(theme, k), kit_common::line_height(theme, k));
    // Disabled is tested first and hides an accent. With neither, the text colour of the incoming
    // style is kept.
    if (options.disabled)
        style.text.color = gray_alpha(theme, 8);
    else if (options.accent)
        style.text.color = scale_of(theme, options.accent, options.color_variant).alpha(11);
    return style;
}

rizu::StyleRefinement dialog_top_section(rizu::StyleRefinement style, const Theme& theme)
{
    // Takes the drawer heading text unchanged and adds only the bottom margin, so an edit to the
    // drawer text also alters dialogs.
    style = drawer_top_section_text(std::move(style), theme);
    style.margin.bottom = rizu::Length(rizu::Pixels(kit_common::space(theme, 3)));
    return style;
}

rizu::StyleRefinement drawer_top_section_text(rizu::StyleRefinement style, const Theme& theme)
{
    typography_cpp::set_text_px(style, kit_common::font_size(theme, 5), kit_common::line_height(theme, 5));
    style.text.font_weight = rizu::FontWeight::bold();
    style.text.color = gray(theme, 12);
    return style;
}

rizu::StyleRefinement text_field_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    // Sizes above 3 count as 3. Height uses space step 4 + size, so size 0 takes step 4 and size 3
    // takes step 7; side padding changes from step 2 to step 3 at size 2.
    const std::size_t size = std::min<std::size_t>(o.size, 3);
    kit_common::set_corners(style, kit_common::radius_on(theme, o.radius, o.radius_custom, 2));
    kit_common::set_padding_x(style, kit_common::space(theme, size < 2 ? 2 : 3));
    style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    style.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
    kit_common::set_height(style, kit_common::space(theme, 4 + size));
    style.display = rizu::Display::Flex;
    style.align_items = rizu::AlignItems::Center;
    return style;
}

rizu::StyleRefinement field_look(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    const Scale scale = typography_cpp::field_scale(theme, o);
    const Scale accent = scale_of(theme, o.accent, o.color_variant);
    switch (o.variant) {
    case FieldVariant::Classic:
        style.background = rizu::Background(mode_surface(theme));
        style.box_shadow = shadow_level(theme, 1);
        break;
    case FieldVariant::Surface:
        style.background = rizu::Background(mode_surface(theme));
        style.box_shadow = std::vector<rizu::BoxShadow>{kit_common::ring(gray_alpha(theme, 7))};
        break;
    // Soft is tinted from the field's scale and adds no shadow. Ghost below leaves background and
    // shadow as they came in.
    case FieldVariant::Soft: style.background = rizu::Background(scale.alpha(3)); break;
    case FieldVariant::Ghost: break;
    }
    // Must stay after the switch, because it replaces the background of each variant, Ghost
    // included. The shadow chosen there remains.
    if (o.gray)
        style.background = rizu::Background(gray_alpha(theme, 3));

    // Sizes 0 to 3: 12/20, 14/24, 16/26, 18/28.
    static constexpr std::size_t line_steps[] = {2, 3, 4, 5};
    // The clamp also keeps the index inside line_steps. Line steps run one ahead of font steps:
    // size 1 takes font step 2 and line step 3.
    const std::size_t k = std::min<std::size_t>(o.size, 3);
    typography_cpp::set_text_px(style, kit_common::font_size(theme, k + 1), kit_common::line_height(theme, line_steps[k]));
    // Gray again comes first, so a gray Soft field does not get the accent text colour.
    if (o.gray)
        style.text.color = gray_alpha(theme, 6);
    else
        style.text.color = o.variant == FieldVariant::Soft ? accent.step(12) : gray(theme, 12);
    return style;
}

rizu::StyleRefinement field_focus(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    return kit_common::focus_outline(std::move(style), typography_cpp::field_scale(theme, o).alpha(8), std::nullopt,
                                true);
}

// Changes only background and text colour, so it can be laid over a finished field look without
// losing its size or shadow.
rizu::StyleRefinement field_alternate(rizu::StyleRefinement style, const Theme& theme)
{
    style.background = rizu::Background(gray_alpha(theme, 3));
    style.text.color = gray_alpha(theme, 9);
    return style;
}

rizu::StyleRefinement field_placeholder(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o)
{
    rizu::Hsla color =
        o.variant == FieldVariant::Soft ? scale_of(theme, o.accent, o.color_variant).step(12) : gray(theme, 12);
    // Replaces the alpha of the text colour instead of scaling it, so the placeholder has the hue
    // of normal text at 60 percent opacity.
    color.a = 0.6f;
    style.text.color = color;
    return style;
}

rizu::Hsla field_highlight(const Theme& theme, const FieldOptions& o)
{
    // The same scale as the focus outline, at alpha 5 instead of 8.
    return typography_cpp::field_scale(theme, o).alpha(5);
}

} // namespace radix_themes
