/*
 * Turns a Style into paint primitives for one box and builds the clip its overflow settings ask
 * for. Lengths are resolved to pixels with the context's rem size, corner radii are then limited
 * to what the box can hold, and the same radii feed the glass, fill, shadow and border steps. The
 * outline is a separate call that takes its radii from the caller. Content masks and text styles
 * are pushed onto the paint context, so each push needs its matching pop once the content has been
 * painted.
 */
#include <algorithm>
#include <limits>

#include "rizu/paint_context.hpp"
#include "rizu/style.hpp"
#include "xlog/log.hpp"

namespace rizu {

namespace {

constexpr const char* style_paint_log = "rizu::style::style";

// Stops at zero, because a shrink can exceed the radius: 2 grown by -4 gives 0, not -2.
Pixels grow(Pixels radius, float by) { return Pixels(std::max(radius.value + by, 0.0f)); }

Corners<Pixels> grow(const Corners<Pixels>& c, float by)
{
    return {grow(c.top_left, by), grow(c.top_right, by), grow(c.bottom_right, by), grow(c.bottom_left, by)};
}

bool is_pattern(const Background& b)
{
    return std::holds_alternative<SlashPattern>(b) || std::holds_alternative<CheckerboardPattern>(b);
}

} // namespace

Corners<Pixels> Style::corner_radii_pixels(Pixels rem_size) const
{
    return corner_radii.map([rem_size](AbsoluteLength l) { return l.to_pixels(rem_size); });
}

namespace {

// A radius beyond half the shorter side would make the corners overlap, and a
// "full" radius is too large for the mask's distance field.
Corners<Pixels> radii_on(const Style& style, const Bounds<Pixels>& bounds, Pixels rem_size)
{
    // For a 100 by 40 box this is 20, so a radius of 9999 becomes 20 and a radius of 8 stays 8. A
    // box with zero width or height gets square corners.
    const float half = 0.5f * std::min(bounds.size.width.value, bounds.size.height.value);
    return style.corner_radii_pixels(rem_size).map([half](Pixels r) { return Pixels(std::min(r.value, half)); });
}

} // namespace

Edges<Pixels> Style::border_widths_pixels(Pixels rem_size) const
{
    return border_widths.map([rem_size](AbsoluteLength l) { return l.to_pixels(rem_size); });
}

void Style::paint_shadows(PaintContext& cx, const Bounds<Pixels>& bounds, const Corners<Pixels>& radii,
                          const std::vector<BoxShadow>& shadows, float corner_superellipse)
{
    const float shift = cx.opacity_shift();
    const auto mask = cx.scaled_content_mask();
    const auto transformation = cx.transformation();
    // Walks the list backwards so that the first shadow listed is inserted last, after the ones
    // that follow it.
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
        const BoxShadow& shadow = *it;
        Bounds<Pixels> rect = bounds.offset(shadow.offset);
        Corners<Pixels> shadow_radii = radii;
        const float r = shadow.spread_radius.value;
        if (r != 0) {
            // An inset shadow's shape shrinks by the spread, an outer one grows.
            const float signed_r = shadow.inset ? -r : r;
            // With radii of 8 and a spread of 4, an outer shadow gets corners of 12 and an inset
            // one 4. The unspread radii stay intact in the parameter, since the record below needs
            // both.
            shadow_radii = grow(radii, signed_r);
            rect = rect.dilate(Pixels(signed_r));
        }
        Shadow s;
        s.inset = shadow.inset ? 1 : 0;
        s.blur_radius = cx.scale(shadow.blur_radius).value;
        s.element_bounds = cx.scale(bounds);
        s.element_corner_radii = cx.scale(radii);
        s.bounds = cx.scale(rect);
        s.corner_radii = cx.scale(shadow_radii);
        s.content_mask = mask;
        s.color = shadow.color.shift_alpha(shift);
        s.corner_superellipse = corner_superellipse;
        s.transformation = transformation;
        cx.insert_primitive(s);
    }
}

void Style::paint_border(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, float corner_superellipse,
                         PaintContext& cx) const
{
    // An unset or fully transparent colour, or zero width on all four sides, adds no quad. Widths
    // are tested before conversion, since zero is zero in pixels and in rems.
    if (!border_color || border_color->a == 0)
        return;
    if (border_widths.top.value() == 0 && border_widths.right.value() == 0 && border_widths.bottom.value() == 0
        && border_widths.left.value() == 0)
        return;
    QuadRequest q;
    q.border_style = border_style;
    // The fill is the border colour at zero opacity, so the quad shows its edges and leaves the
    // background beneath visible.
    q.fill = Fill::solid(border_color->opacity(0));
    q.border_color = *border_color;
    q.border_widths = border_widths_pixels(cx.rem_size());
    q.bounds = bounds;
    q.corner_radii = radii;
    q.corner_superellipse = corner_superellipse;
    cx.paint_quad(q);
}

void Style::paint_outline(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, float corner_superellipse,
                          PaintContext& cx) const
{
    if (!outline_color || outline_color->a == 0 || !outline_width || outline_width->value() == 0)
        return;
    const Pixels rem = cx.rem_size();
    const Edges<Pixels> borders = border_widths_pixels(rem);
    // One growth value has to serve corners whose two sides may differ in border width, so the
    // widest border is used.
    const float m = std::max({borders.top.value, borders.right.value, borders.bottom.value, borders.left.value});
    XLOG_DEBUG(style_paint_log, "border_widths={}", debug_form(borders));

    const float w = outline_width->to_pixels(rem).value;
    const Edges<Pixels> outline_widths = Edges<Pixels>::all(Pixels(w));
    XLOG_DEBUG(style_paint_log, "outline_widths={}", debug_form(outline_widths));

    // With borders of 2, an outline of 3 and a radius of 6, the outline radius is 11. Bounds at
    // (10, 10) sized 100 by 40 become (5, 5) sized 110 by 50: each side moves out by its own
    // border plus the outline width.
    Corners<Pixels> outline_radii = grow(grow(radii, w), m);
    Bounds<Pixels> rect{{bounds.origin.x - borders.left - Pixels(w), bounds.origin.y - borders.top - Pixels(w)},
                        {bounds.size.width + borders.left + borders.right + Pixels(2 * w),
                         bounds.size.height + borders.top + borders.bottom + Pixels(2 * w)}};
    if (outline_offset) {
        // A positive offset moves the outline further out and rounds it more; a negative one pulls
        // it in, with radii held at zero or above.
        const float k = outline_offset->to_pixels(rem).value;
        outline_radii = grow(outline_radii, k);
        rect = rect.dilate(Pixels(k));
    }

    QuadRequest q;
    q.border_style = border_style;
    q.fill = Fill::solid(outline_color->opacity(0));
    q.border_color = *outline_color;
    q.border_widths = outline_widths;
    q.bounds = rect;
    q.corner_radii = outline_radii;
    q.corner_superellipse = corner_superellipse;
    cx.paint_quad(q);
}

void Style::paint_glass(PaintContext& cx, const GlassRequest& request)
{
    const LiquidGlassStyle style = request.liquid_style.value_or(LiquidGlassStyle{});
    const float s = cx.scale_factor();
    const auto mask = cx.scaled_content_mask();

    Glass g;
    g.glass_type = static_cast<std::uint32_t>(request.glass_type);
    g.bounds = cx.scale(request.bounds);
    g.content_mask = mask;
    g.corner_radii = cx.scale(request.corner_radii);
    g.clip_bounds = mask.bounds;
    g.tint_color = request.tint_color;
    g.blur_radius = request.blur_radius * s * style.blur_multiplier;
    g.saturation = request.saturation * style.saturation_multiplier;
    g.brightness = request.brightness * style.bright_multiplier;
    g.noise_amount = request.noise_amount;
    g.light_angle = request.light_angle;
    g.tint_opacity = style.tint_opacity;
    g.chromatic_aberration = style.chromatic_aberration;
    // Measured after scaling, so the cap of 25 below is in scaled pixels: a shorter side of 80
    // gives 16, and 125 or more gives 25. The multiplier comes after the cap and can push the
    // result past it.
    const float shorter = std::min(request.bounds.size.width.value * s, request.bounds.size.height.value * s);
    g.thickness_px = std::min(0.2f * shorter, 25.0f) * style.thickness_multiplier;
    g.refractive_index = style.refractive_index;
    g.light_intensity = style.light_intensity;
    g.outline_intensity = style.outline_intensity;
    g.ambient_strength = style.ambient_strength;
    g.white_overlay = style.white_overlay;
    g.corner_superellipse = request.corner_superellipse;
    g.background_zoom = request.background_zoom;
    g.transformation = cx.transformation();
    cx.insert_primitive(g);
}

std::optional<ContentMask<Pixels>> Style::overflow_mask(const Bounds<Pixels>& bounds, Pixels rem_size) const
{
    if (overflow.x == Overflow::Visible && overflow.y == Overflow::Visible)
        return std::nullopt;
    const Edges<Pixels> borders = border_widths_pixels(rem_size);
    float left = bounds.left().value + borders.left.value;
    float top = bounds.top().value + borders.top.value;
    float right = bounds.right().value - borders.right.value;
    float bottom = bounds.bottom().value - borders.bottom.value;
    // Unbounded along a visible axis; intersecting with the enclosing mask
    // brings it back to finite values.
    constexpr float far = std::numeric_limits<float>::max() / 4;
    // A quarter of the float maximum keeps the width, far minus -far, finite: it comes to half the
    // maximum, where full-range edges would overflow to infinity.
    if (overflow.x == Overflow::Visible) {
        left = -far;
        right = far;
    }
    if (overflow.y == Overflow::Visible) {
        top = -far;
        bottom = far;
    }
    Bounds<Pixels> clip = Bounds<Pixels>::from_corners({Pixels(left), Pixels(top)}, {Pixels(right), Pixels(bottom)});
    ContentMask<Pixels> mask = ContentMask<Pixels>::covering(clip);
    mask.corner_radii = radii_on(*this, bounds, rem_size);
    mask.corner_superellipse = corner_superellipse.value_or(0);
    return mask;
}

// Returns whether a mask was pushed. Call pop_overflow_mask only after true; an extra pop would
// remove a mask that belongs to an enclosing element.
bool Style::push_overflow_mask(const Bounds<Pixels>& bounds, PaintContext& cx) const
{
    auto mask = overflow_mask(bounds, cx.rem_size());
    if (!mask)
        return false;
    // Intersecting keeps a child from painting outside the clip already in force.
    cx.push_content_mask(mask->intersect(cx.content_mask()));
    return true;
}

void Style::pop_overflow_mask(PaintContext& cx) { cx.pop_content_mask(); }

void Style::begin_text(PaintContext& cx) const { cx.push_text_style(text); }

void Style::end_text(PaintContext& cx) { cx.pop_text_style(); }

// Inserts glass, fill, shadows and border in that order and returns the limited radii, which
// paint_outline can take as its argument.
Corners<Pixels> Style::paint_background_layers(const Bounds<Pixels>& bounds, PaintContext& cx) const
{
    const Corners<Pixels> radii = radii_on(*this, bounds, cx.rem_size());
    const float superellipse = corner_superellipse.value_or(0);

    if (glass_type) {
        GlassRequest request;
        request.glass_type = *glass_type;
        request.liquid_style = glass_liquid_style;
        request.bounds = bounds;
        request.corner_radii = radii;
        request.tint_color = glass_tint.value_or(Hsla::transparent_black());
        request.corner_superellipse = superellipse;
        request.background_zoom = glass_background_zoom.value_or(1.0f);
        paint_glass(cx, request);
    }

    if (background) {
        const auto* solid = std::get_if<Hsla>(&*background);
        // A solid colour with zero alpha is skipped; gradients and patterns are painted without
        // looking at their colours.
        if (!solid || solid->a != 0) {
            QuadRequest q = fill_quad(bounds, Fill::from_background(*background), radii);
            q.border_color = solid ? solid->opacity(0) : Hsla{0, 0, 1, 0};
            q.border_style = is_pattern(*background) ? BorderStyle::Solid : border_style;
            q.corner_superellipse = superellipse;
            cx.paint_quad(q);
        }
    }

    paint_shadows(cx, bounds, radii, box_shadow, superellipse);
    paint_border(bounds, radii, superellipse, cx);
    return radii;
}

} // namespace rizu
