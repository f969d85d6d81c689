/*
 * Derives the fills, rings, shadows, text colours and sizes of buttons and checkboxes from the
 * theme and a set of options. For a button, `button_styles` takes the resting style from
 * `button_base_style` and the outline from `button_focus_style`, then adds small hover, pressed
 * and selected refinements; a disabled button stops after the resting style. `checkbox_styles`
 * works apart from these and returns an unchecked and a checked style with the icon's side and
 * colour. No state is kept between calls.
 */
#include "radix-themes/button_style.hpp"

namespace radix_themes {

namespace button_style_cpp {

using kit_common::ring;
using kit_common::shadow_layer;
using Shadows = std::vector<rizu::BoxShadow>;

// The variants filled with step 9 or 12 of their scale; they need contrasting text and a focus
// outline set off from the box.
bool solid_like(ButtonVariant v) { return v == ButtonVariant::Classic || v == ButtonVariant::Solid; }

// A disabled button passes false, which leaves out the alpha 9 ring of its scale and keeps the
// gray and white layers.
Shadows classic_layers(const Theme& t, const Scale& s, bool with_accent_ring)
{
    Shadows layers{ring(gray_alpha(t, 4)), shadow_layer(gray_alpha(t, 3), 0, -2, 1, 0, true)};
    if (with_accent_ring)
        layers.push_back(ring(s.alpha(9)));
    layers.push_back(shadow_layer(white_alpha(t, 9), 0, 4, 2, -2, true));
    layers.push_back(shadow_layer(white_alpha(t, 9), 0, 2, 1, -1, true));
    return layers;
}

// The scale's ring is unconditional here because `button_styles` returns before building pressed
// styles for a disabled button.
Shadows classic_pressed_layers(const Theme& t, const Scale& s)
{
    return {
        shadow_layer(gray_alpha(t, 4), 0, 4, 2, -2, true), shadow_layer(gray_alpha(t, 7), 0, 1, 1, 0, true),
        ring(gray_alpha(t, 5)),                            ring(s.alpha(9)),
        shadow_layer(gray_alpha(t, 3), 0, 3, 2, 0, true),  ring(white_alpha(t, 7)),
        shadow_layer(white_alpha(t, 5), 0, -2, 1, 0, true),
    };
}

rizu::Background classic_pressed_gradient(const Scale& s)
{
    // The top end closes 30% of the gap to full opacity: an alpha of 0.5 becomes 0.5 + 0.5 * 0.3 =
    // 0.65, while an alpha of 1 stays 1 and both ends match.
    rizu::Hsla top = s.step(9);
    top.a = top.a + (1 - top.a) * 0.3f;
    // Top to bottom over the full height.
    return rizu::linear_gradient(180, {{0, top}, {1, s.step(9)}});
}

// Solid-like state backgrounds; high contrast works from step 12.
rizu::Hsla solid_hover(const Scale& s, bool hc)
{
    return hc ? kit_common::contrast(kit_common::saturate(s.step(12), 1.1f), 0.88f, 1.1f) : s.step(10);
}
rizu::Hsla solid_pressed(const Scale& s, bool hc)
{
    return hc ? kit_common::contrast(kit_common::saturate(s.step(12), 1.2f), 0.82f, 1.16f)
              : kit_common::brighten(kit_common::saturate(s.step(10), 1.1f), 0.92f);
}
// Each state goes further than the one before: in high contrast the saturation factor climbs 1.1,
// 1.2, 1.25 from hover to selected. Otherwise hover is plain step 10, and pressed and selected
// start from that same step, with brightness 0.92 and then 0.88.
rizu::Hsla solid_selected(const Scale& s, bool hc)
{
    return hc ? kit_common::contrast(kit_common::saturate(s.step(12), 1.25f), 0.78f, 1.2f)
              : kit_common::brighten(kit_common::saturate(s.step(10), 1.15f), 0.88f);
}

void fill(rizu::StyleRefinement& style, rizu::Hsla color) { style.background = rizu::Background(color); }

rizu::UnderlineStyle link_underline() { return rizu::UnderlineStyle{.thickness = rizu::Pixels(1)}; }

} // namespace button_style_cpp

kit_common::ButtonSizeRow button_size_row(const Theme& t, std::uint8_t size, kit_common::Spacing spacing)
{
    auto sp = [&](std::size_t step) { return kit_common::space(t, step, spacing); };
    // The first value climbs through spacing steps 4, 5, 6 and 7 for sizes 0 to 3. Size 2 has no
    // case of its own, so it shares the default with sizes above 3.
    switch (size) {
    case 0: return {sp(4), sp(1), sp(1)};
    case 1: return {sp(5), sp(2), sp(2)};
    case 3: return {sp(7), sp(4), sp(3)};
    default: return {sp(6), sp(3), sp(2)};
    }
}

// Layout comes first (row, corners, size), then the colours of the variant. The result stands
// alone as the resting look, so callers with no hover or pressed look can use it without
// `button_styles`.
rizu::StyleRefinement button_base_style(const Theme& t, const ButtonLook& a)
{
    using namespace button_style_cpp;
    rizu::StyleRefinement style = kit_common::button_row_style({});
    kit_common::set_corners(style, kit_common::radius_on(t, a.radius, a.radius_custom, 2));
    style = kit_common::button_size_style(std::move(style), t, a.size, button_size_row(t, a.size, a.spacing),
                                          a.icon_only, false);

    const Scale s = scale_of(t, a.accent, a.color_variant);
    const bool hc = a.high_contrast;
    // Disabled colours come from the gray scale whatever the accent. The early return also skips
    // high contrast and the underline, so a Link with `LinkUnderline::Always` is not underlined
    // while disabled.
    if (a.disabled) {
        switch (a.variant) {
        case ButtonVariant::Classic:
            fill(style, gray(t, 2));
            style.box_shadow = classic_layers(t, s, false);
            break;
        case ButtonVariant::Solid:
        case ButtonVariant::Soft: fill(style, gray_alpha(t, 3)); break;
        case ButtonVariant::Surface:
            fill(style, gray_alpha(t, 2));
            style.box_shadow = Shadows{ring(gray_alpha(t, 6))};
            break;
        case ButtonVariant::Outline:
            // An explicit transparent fill, whereas the enabled Outline and Ghost below leave the
            // background unset.
            fill(style, rizu::Hsla::transparent_black());
            style.box_shadow = Shadows{ring(gray_alpha(t, 7))};
            break;
        case ButtonVariant::Ghost: fill(style, rizu::Hsla::transparent_black()); break;
        case ButtonVariant::Link: break;
        }
        style.text.color = gray_alpha(t, 8);
        style.mouse_cursor = rizu::CursorStyle::OperationNotAllowed;
        return style;
    }

    switch (a.variant) {
    case ButtonVariant::Classic:
        fill(style, hc ? s.step(12) : s.step(9));
        style.box_shadow = classic_layers(t, s, true);
        break;
    case ButtonVariant::Solid: fill(style, hc ? s.step(12) : s.step(9)); break;
    case ButtonVariant::Soft: fill(style, s.alpha(3)); break;
    case ButtonVariant::Surface:
        fill(style, s.surface());
        style.box_shadow = Shadows{ring(s.alpha(7))};
        break;
    case ButtonVariant::Outline: style.box_shadow = Shadows{ring(s.alpha(8))}; break;
    case ButtonVariant::Ghost:
    case ButtonVariant::Link: break;
    }
    // Text must stand out from the fill chosen above: step 1 on a step 12 fill, the scale's
    // contrast colour on step 9. The lightly filled or unfilled variants use the scale's own dark
    // end instead.
    if (solid_like(a.variant))
        style.text.color = hc ? s.step(1) : s.contrast();
    else
        style.text.color = hc ? s.step(12) : s.alpha(11);
    // `LinkUnderline::Hover` is handled by the hover style in `button_styles`, so it adds nothing
    // here.
    if (a.variant == ButtonVariant::Link && a.underline == kit_common::LinkUnderline::Always)
        style.text.underline = link_underline();
    return style;
}

std::optional<rizu::StyleRefinement> button_focus_style(const Theme& t, const ButtonLook& a)
{
    // `button_styles` has already returned for a disabled button; this check serves callers that
    // ask for the focus style directly.
    if (a.disabled)
        return std::nullopt;
    // Solid-like buttons get an outline offset of 2, the others -1, and a Link passes no offset at
    // all.
    std::optional<float> offset;
    if (button_style_cpp::solid_like(a.variant))
        offset = 2;
    else if (a.variant != ButtonVariant::Link)
        offset = -1;
    return kit_common::focus_outline({}, scale_of(t, a.accent, a.color_variant).alpha(8), offset, true);
}

// The state refinements hold just the fields that the state changes, and are meant to be laid over
// `base`. For a disabled button they and `focus` keep their default values.
ButtonStyles button_styles(const Theme& t, const ButtonLook& a)
{
    using namespace button_style_cpp;
    ButtonStyles out;
    out.base = button_base_style(t, a);
    if (a.disabled)
        return out;
    out.focus = button_focus_style(t, a);

    const Scale s = scale_of(t, a.accent, a.color_variant);
    const bool hc = a.high_contrast;
    rizu::StyleRefinement hover, pressed, selected;
    switch (a.variant) {
    case ButtonVariant::Classic:
        fill(hover, solid_hover(s, hc));
        // Pressing swaps both the fill and the shadow layers; hover and selected set a fill alone
        // and leave the layers to the base.
        pressed.background = classic_pressed_gradient(s);
        pressed.box_shadow = classic_pressed_layers(t, s);
        fill(selected, solid_selected(s, hc));
        break;
    case ButtonVariant::Solid:
        fill(hover, solid_hover(s, hc));
        fill(pressed, solid_pressed(s, hc));
        fill(selected, solid_selected(s, hc));
        break;
    case ButtonVariant::Soft:
        fill(hover, s.alpha(4));
        fill(pressed, s.alpha(5));
        fill(selected, s.alpha(6));
        break;
    case ButtonVariant::Surface:
        // Only the ring changes on hover, from alpha 7 to alpha 8; the fill stays unset.
        hover.box_shadow = Shadows{ring(s.alpha(8))};
        fill(pressed, s.alpha(3));
        pressed.box_shadow = Shadows{ring(s.alpha(8))};
        fill(selected, s.alpha(4));
        selected.box_shadow = Shadows{ring(s.alpha(8))};
        break;
    case ButtonVariant::Outline:
        fill(hover, s.alpha(2));
        fill(pressed, s.alpha(3));
        fill(selected, s.alpha(4));
        break;
    case ButtonVariant::Ghost:
        fill(hover, s.alpha(3));
        fill(pressed, s.alpha(4));
        fill(selected, s.alpha(5));
        break;
    case ButtonVariant::Link:
        // Pressed and selected stay empty for a Link. With `LinkUnderline::None` hover changes the
        // colour alone.
        hover.text.color = s.alpha(12);
        if (a.underline != kit_common::LinkUnderline::None)
            hover.text.underline = link_underline();
        if (a.underline == kit_common::LinkUnderline::Hover)
            hover.mouse_cursor = rizu::CursorStyle::PointingHand;
        break;
    }
    out.hover = std::move(hover);
    out.pressed = std::move(pressed);
    out.selected = std::move(selected);
    return out;
}

CheckboxStyles checkbox_styles(const Theme& t, const headless::CheckboxAppearance& a, bool disabled)
{
    // The options carry plain numbers, so a variant above 2 falls back to 1 before the cast, and a
    // size above 2 falls back to factor 1 below.
    const auto variant = static_cast<CheckboxVariant>(a.variant < 3 ? a.variant : 1);
    using namespace button_style_cpp;
    static constexpr float factors[] = {0.875f, 1, 1.25f};
    const float factor = factors[a.size < 3 ? a.size : 1];
    // With a spacing step 4 of 16 pixels the three sizes give sides of 14, 16 and 20. The corners
    // are scaled by the same factor to keep the proportions.
    const float side = kit_common::space(t, 4) * factor;
    const Scale s = scale_of(t, a.accent, a.color_variant);
    const bool hc = a.high_contrast;

    CheckboxStyles out;
    out.icon_side = side;
    rizu::StyleRefinement box;
    box.size.width = rizu::Length(rizu::Pixels(side));
    box.size.height = rizu::Length(rizu::Pixels(side));
    box.flex_shrink = 0;
    kit_common::set_corners(box, kit_common::radius_step(t, 1) * factor);

    if (disabled) {
        out.icon_color = gray_alpha(t, 8);
        fill(box, gray_alpha(t, 3));
        if (variant == CheckboxVariant::Classic)
            box.box_shadow = shadow_level(t, 1);
        else if (variant == CheckboxVariant::Surface)
            box.box_shadow = Shadows{ring(gray_alpha(t, 6))};
        // Copied first and moved second; the other order would copy from a moved-from style.
        out.base = box;
        out.checked = std::move(box);
        return out;
    }

    out.icon_color = variant == CheckboxVariant::Soft ? (hc ? s.step(12) : s.alpha(11)) : (hc ? s.step(1) : s.contrast());
    // Taken before the switch, so both styles share side and corners while their fills and shadows
    // are set separately.
    rizu::StyleRefinement checked = box;
    switch (variant) {
    case CheckboxVariant::Classic: {
        fill(box, mode_surface(t));
        Shadows layers{ring(gray_alpha(t, 3))};
        for (auto& layer : shadow_level(t, 1))
            layers.push_back(layer);
        box.box_shadow = std::move(layers);
        fill(checked, hc ? s.step(12) : s.step(9));
        checked.box_shadow = Shadows{shadow_layer(white_alpha(t, 4), 0, 0.5f, 0.5f, 0, true),
                                     shadow_layer(black_alpha(t, 4), 0, -0.5f, 0.5f, 0, true)};
        break;
    }
    case CheckboxVariant::Surface:
        fill(box, mode_surface(t));
        box.box_shadow = Shadows{ring(gray_alpha(t, 7))};
        fill(checked, hc ? s.step(12) : s.step(9));
        // An explicit empty list: the copy was made before the ring was added, and an unset field
        // would say nothing about the ring in the base style.
        checked.box_shadow = Shadows{};
        break;
    case CheckboxVariant::Soft:
        fill(box, s.alpha(5));
        // Checked and unchecked boxes look alike here, so the icon alone tells them apart.
        checked = box;
        break;
    }
    out.base = std::move(box);
    out.checked = std::move(checked);
    return out;
}

} // namespace radix_themes
