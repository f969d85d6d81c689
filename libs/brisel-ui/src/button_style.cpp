/*
 * Turns a theme and a component's appearance options into style values for buttons and checkboxes.
 * Each function computes its result afresh from its arguments and keeps no state between calls.
 * For a button, the size helpers feed the base style, and `button_styles` joins that base to the
 * focus style and, when the button is enabled, to the hover, pressed and selected styles. The
 * checkbox goes its own way but shares the fill, ring and corner helpers, so a change to one of
 * those shows in both components.
 */
#include "brisel-ui/button_style.hpp"

namespace brisel_ui {

namespace brisel_button_cpp {

using kit_common::ring;
using Shadows = std::vector<rizu::BoxShadow>;

// Groups the variants filled with the full base colour. They take the foreground text colour and a
// different focus outline from the rest.
bool solid_like(ButtonVariant v) { return v == ButtonVariant::Classic || v == ButtonVariant::Solid; }

void fill(rizu::StyleRefinement& style, rizu::Hsla color) { style.background = rizu::Background(color); }

rizu::UnderlineStyle underline() { return rizu::UnderlineStyle{.thickness = rizu::Pixels(1)}; }

void corners(rizu::StyleRefinement& style, float px)
{
    kit_common::set_corners(style, px);
    style.corner_superellipse = 0.5f;
}

} // namespace brisel_button_cpp

// Size 2 has no case of its own: it shares the default with every value above 3, so an
// out-of-range size still gets a valid row.
kit_common::ButtonSizeRow button_size_row(const Theme& t, std::uint8_t size)
{
    auto sp = [&](std::size_t step) { return kit_common::space(t, step); };
    switch (size) {
    case 0: return {sp(4) * 1.25f, sp(1), sp(1)};
    case 1: return {sp(5), sp(3), sp(1)};
    case 3: return {sp(7), sp(4), sp(2)};
    default: return {sp(6), sp(4), sp(2)};
    }
}

std::size_t button_radius_step(std::uint8_t size)
{
    return size <= 1 ? 3 : size == 2 ? 4 : 5;
}

// Sets up layout, corners and size first, then colours by variant. The disabled branch returns
// early, so nothing after it, the link underline included, reaches a disabled button.
rizu::StyleRefinement button_base_style(const Theme& t, const ButtonLook& a)
{
    using namespace brisel_button_cpp;
    rizu::StyleRefinement style = kit_common::button_row_style({});
    corners(style, radius_px(t, a.radius, button_radius_step(a.size)));
    style = kit_common::button_size_style(std::move(style), t, a.size, button_size_row(t, a.size), a.icon_only,
                                          true);

    const VariantColors c = variant_colors(t, a.color_variant);
    // Backgrounds and rings turn neutral here, and the variant only decides which of them are
    // drawn. The colour variant survives just in the text, halfway between its base and neutral
    // alpha 8.
    if (a.disabled) {
        switch (a.variant) {
        case ButtonVariant::Classic:
        case ButtonVariant::Solid:
        case ButtonVariant::Soft: fill(style, neutral_alpha(t, 3)); break;
        case ButtonVariant::Surface:
            fill(style, neutral_alpha(t, 2));
            style.box_shadow = Shadows{ring(neutral_alpha(t, 6))};
            break;
        case ButtonVariant::Outline:
            fill(style, rizu::Hsla::transparent_black());
            style.box_shadow = Shadows{ring(neutral_alpha(t, 7))};
            break;
        case ButtonVariant::Ghost:
        case ButtonVariant::Link: fill(style, rizu::Hsla::transparent_black()); break;
        }
        style.text.color = midpoint(c.base, neutral_alpha(t, 8));
        style.mouse_cursor = rizu::CursorStyle::OperationNotAllowed;
        return style;
    }

    switch (a.variant) {
    case ButtonVariant::Classic: {
        fill(style, c.base);
        // The shadow reuses the base colour at 30 % of its alpha, so an opaque base gives 0.3.
        rizu::Hsla drop = c.base;
        drop.a *= 0.3f;
        style.box_shadow = Shadows{kit_common::shadow_layer(drop, 0, 2, 0, 0, false)};
        break;
    }
    case ButtonVariant::Solid: fill(style, c.base); break;
    case ButtonVariant::Soft: fill(style, c.soft); break;
    case ButtonVariant::Surface:
        fill(style, surface_tint(c.soft));
        style.box_shadow = Shadows{ring(surface_tint(c.outline))};
        break;
    // Only the ring is set. The background stays unset here, whereas the disabled form writes
    // transparent black.
    case ButtonVariant::Outline: style.box_shadow = Shadows{ring(c.outline)}; break;
    case ButtonVariant::Ghost:
    case ButtonVariant::Link: break;
    }
    style.text.color = solid_like(a.variant) ? c.foreground : c.text;
    // Only the Always underline belongs to the base; the Hover one is added by `button_styles` to
    // the hover style.
    if (a.variant == ButtonVariant::Link && a.underline == kit_common::LinkUnderline::Always)
        style.text.underline = underline();
    return style;
}

rizu::StyleRefinement button_focus_style(const Theme& t, const ButtonLook& a)
{
    const rizu::Hsla color = a.disabled ? neutral_alpha(t, 8) : alpha(t, a.color_variant, 8);
    return kit_common::focus_outline({}, color, brisel_button_cpp::solid_like(a.variant) ? 2.0f : -1.0f, false);
}

// The three interaction styles hold only what they change: the background or, for Link, the text
// colour and underline. Outside Link, selected is a further shift of the pressed colour, so
// changing pressed moves selected too.
ButtonStyles button_styles(const Theme& t, const ButtonLook& a)
{
    using namespace brisel_button_cpp;
    ButtonStyles out;
    out.base = button_base_style(t, a);
    out.focus = button_focus_style(t, a);
    if (a.disabled)
        return out;

    const VariantColors c = variant_colors(t, a.color_variant);
    rizu::StyleRefinement hover, pressed, selected;
    switch (a.variant) {
    case ButtonVariant::Classic:
    case ButtonVariant::Solid:
        fill(hover, c.hover);
        fill(pressed, c.pressed);
        fill(selected, shift_selected(t, c.pressed));
        break;
    case ButtonVariant::Soft:
        fill(hover, c.soft_hover);
        fill(pressed, c.soft_pressed);
        fill(selected, shift_selected(t, c.soft_pressed));
        break;
    case ButtonVariant::Surface:
    case ButtonVariant::Outline:
    case ButtonVariant::Ghost:
        fill(hover, surface_tint(c.soft_hover));
        fill(pressed, c.soft_pressed);
        fill(selected, shift_selected(t, c.soft_pressed));
        break;
    // A link has no fill to change, so its states shift the text colour. Selected starts from the
    // resting text colour, not from the pressed one.
    case ButtonVariant::Link: {
        const auto& p = polychromy(t);
        hover.text.color = p.shift_hover(c.text);
        if (a.underline == kit_common::LinkUnderline::Hover)
            hover.text.underline = underline();
        pressed.text.color = p.shift_active(c.text);
        selected.text.color = shift_selected(t, c.text);
        break;
    }
    }
    out.hover = std::move(hover);
    out.pressed = std::move(pressed);
    out.selected = std::move(selected);
    return out;
}

CheckboxStyles checkbox_styles(const Theme& t, const headless::CheckboxAppearance& a, bool disabled)
{
    using namespace brisel_button_cpp;
    static constexpr float factors[] = {0.875f, 1, 1.25f};
    // Sizes above 2 fall back to 1, which also keeps the index inside `factors`.
    const std::uint8_t size = a.size < 3 ? a.size : 1;
    // With spacing step 4 at 16 pixels, the factors give 14, 16 and 20.
    const float side = kit_common::space(t, 4) * factors[size];
    const bool soft = a.variant == 2;
    const VariantColors c = variant_colors(t, a.color_variant);

    CheckboxStyles out;
    out.icon_side = side;
    out.icon_color = soft ? alpha(t, a.color_variant, 11) : solid(t, a.color_variant, 2);
    rizu::StyleRefinement box;
    box.size.width = rizu::Length(rizu::Pixels(side));
    box.size.height = rizu::Length(rizu::Pixels(side));
    box.flex_shrink = 0;
    // Sizes 0, 1 and 2 use radius steps 3, 4 and 5.
    corners(box, radius_px(t, a.radius, static_cast<std::size_t>(size) + 3));

    // Copied while the box holds only its size and corners. Taken any later, the checked style
    // would also carry the unchecked ring.
    rizu::StyleRefinement checked = box;
    // Being disabled changes only the unchecked fill and ring; the checked fill and the icon keep
    // their variant colours.
    if (disabled) {
        fill(box, neutral_alpha(t, 3));
        if (!soft)
            box.box_shadow = Shadows{ring(neutral_alpha(t, 6))};
    } else if (soft) {
        fill(box, c.soft);
    } else {
        fill(box, surface_tint(c.soft));
        box.box_shadow = Shadows{ring(surface_tint(c.outline))};
    }
    // High contrast moves the checked fill further up its scale: alpha 5 to 6 when soft, solid 9
    // to 12 otherwise.
    if (soft)
        fill(checked, alpha(t, a.color_variant, a.high_contrast ? 6 : 5));
    else
        fill(checked, solid(t, a.color_variant, a.high_contrast ? 12 : 9));
    out.base = std::move(box);
    out.checked = std::move(checked);
    return out;
}

} // namespace brisel_ui
