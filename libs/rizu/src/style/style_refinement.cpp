/*
 * Layers partial styles over each other, applies them to a full Style, blends two of them for
 * animation and prints them for diagnostics. A refinement records which fields were set: the layer
 * applied later replaces what it sets and keeps the rest. Interpolation covers a smaller group of
 * fields and lets the starting style decide which of them exist. The field lists are written out
 * by hand, so a new field has to be added to both refine methods and to debug_form, and to
 * interpolate if it should animate.
 */
#include "rizu/style.hpp"

#include <algorithm>

#include "style/debug_struct.hpp"
#include "style/optional_fields.hpp"

namespace rizu {

using style::DebugStruct;
using style::some;
using style::take;
using style::take_value;

namespace {

// Keeps the first eight stops: the GPU record has room for no more.
template <typename G>
void set_stops(G& gradient, std::initializer_list<ColorStop> stops)
{
    // Stops keep the order given and are not sorted by position. With ten stops, the last two are
    // dropped without an error and stop_count ends at 8.
    for (const auto& stop : stops) {
        if (gradient.stop_count == max_color_stops)
            break;
        // stop_count is both the number stored and the next free slot, so the gradient passed in
        // has to start with a count of zero.
        gradient.color_stops[gradient.stop_count++] = stop;
    }
}

} // namespace

LinearGradient linear_gradient(float angle, std::initializer_list<ColorStop> stops, ColorSpace space)
{
    LinearGradient g;
    g.angle = angle;
    g.color_space = space;
    set_stops(g, stops);
    return g;
}

RadialGradient radial_gradient(std::initializer_list<ColorStop> stops, RadialGradientShape shape,
                               ColorSpace space)
{
    RadialGradient g;
    g.color_space = space;
    g.shape = shape;
    set_stops(g, stops);
    return g;
}

// o is the upper layer. If this has opacity 1 and o has 0.5, the result is 0.5; if o leaves
// opacity unset, 1 stays. Through take, o cannot clear a field back to unset, since unset means it
// has nothing to say.
void StyleRefinement::refine(const StyleRefinement& o)
{
    take(display, o.display);
    take(visibility, o.visibility);
    overflow.refine(o.overflow);
    take(scrollbar_width, o.scrollbar_width);
    take(allow_concurrent_scroll, o.allow_concurrent_scroll);
    take(restrict_scroll_to_axis, o.restrict_scroll_to_axis);
    take(position, o.position);
    inset.refine(o.inset);
    size.refine(o.size);
    min_size.refine(o.min_size);
    max_size.refine(o.max_size);
    take(aspect_ratio, o.aspect_ratio);
    margin.refine(o.margin);
    padding.refine(o.padding);
    border_widths.refine(o.border_widths);
    take(outline_width, o.outline_width);
    take(outline_offset, o.outline_offset);
    take(align_items, o.align_items);
    take(align_self, o.align_self);
    take(align_content, o.align_content);
    take(justify_content, o.justify_content);
    gap.refine(o.gap);
    take(flex_direction, o.flex_direction);
    take(flex_wrap, o.flex_wrap);
    take(flex_basis, o.flex_basis);
    take(flex_grow, o.flex_grow);
    take(flex_shrink, o.flex_shrink);
    take(background, o.background);
    take(border_color, o.border_color);
    take(border_style, o.border_style);
    take(outline_color, o.outline_color);
    corner_radii.refine(o.corner_radii);
    // The shadow list is replaced as a whole, not appended to: two shadows refined with a list of
    // one leave one, and a set but empty list removes them all.
    take(box_shadow, o.box_shadow);
    text.refine(o.text);
    take(mouse_cursor, o.mouse_cursor);
    take(opacity, o.opacity);
    take(rotation, o.rotation);
    take(scale, o.scale);
    take(translate, o.translate);
    take(transform_origin, o.transform_origin);
    take(grid_cols, o.grid_cols);
    take(grid_cols_min_content, o.grid_cols_min_content);
    take(grid_rows, o.grid_rows);
    take(grid_location, o.grid_location);
    take(corner_superellipse, o.corner_superellipse);
    take(glass_type, o.glass_type);
    take(glass_tint, o.glass_tint);
    // Also replaced as one unit, so o has to carry every multiplier it wants, including those it
    // does not mean to change.
    take(glass_liquid_style, o.glass_liquid_style);
    take(glass_background_zoom, o.glass_background_zoom);
}

StyleRefinement StyleRefinement::refined(const std::optional<StyleRefinement>& other) const
{
    StyleRefinement copy = *this;
    copy.refine_opt(other);
    return copy;
}

// The reverse of refine: b goes underneath a, filling the gaps and giving way wherever a is set.
// With flex_grow 1 in a, and flex_grow 2 and opacity 0.5 in b, a ends with flex_grow 1 and opacity
// 0.5.
void StyleRefinement::refine_under(StyleRefinement& a, const StyleRefinement& b)
{
    StyleRefinement merged = b;
    merged.refine(a);
    a = std::move(merged);
}

// No list gives nullopt, while an empty list gives a refinement with nothing set, so callers can
// tell the two apart.
std::optional<StyleRefinement> fold_style_fns(const StyleFns& fns)
{
    if (!fns)
        return std::nullopt;
    StyleRefinement result;
    // Runs from the last function to the first, each taking over the result so far. For the list
    // f, g this computes f(g(empty)), so where both set a field f has the final say.
    for (auto it = fns->rbegin(); it != fns->rend(); ++it)
        result = (*it)(std::move(result));
    return result;
}

// A null pointer and an empty function both hand the target back as it came. The target is taken
// by value, so the caller gets the merged style through the return value.
StyleRefinement StyleRefinement::refine_with_fn(StyleRefinement target, const StyleFn* fn)
{
    // The function starts from an empty refinement, not from the target, so it cannot read or
    // clear what the target already holds; what it sets is layered on top.
    if (fn && *fn)
        target.refine((*fn)(StyleRefinement{}));
    return target;
}

// Applies a partial style to a complete one. take_value writes to members that hold a plain value
// in Style, take to those that stay optional there, so the choice between them follows the
// member's type in Style, not in the refinement.
void Style::refine(const StyleRefinement& r)
{
    take_value(display, r.display);
    take_value(visibility, r.visibility);
    take_value(overflow.x, r.overflow.x);
    take_value(overflow.y, r.overflow.y);
    take_value(scrollbar_width, r.scrollbar_width);
    take_value(allow_concurrent_scroll, r.allow_concurrent_scroll);
    take_value(restrict_scroll_to_axis, r.restrict_scroll_to_axis);
    take_value(position, r.position);
    // Generic because the groups differ in length type: inset and margin, for example, accept auto
    // where padding and border_widths do not.
    auto edges = [](auto& into, const auto& from) {
        take_value(into.top, from.top);
        take_value(into.right, from.right);
        take_value(into.bottom, from.bottom);
        take_value(into.left, from.left);
    };
    auto sizes = [](auto& into, const auto& from) {
        take_value(into.width, from.width);
        take_value(into.height, from.height);
    };
    edges(inset, r.inset);
    sizes(size, r.size);
    sizes(min_size, r.min_size);
    sizes(max_size, r.max_size);
    take(aspect_ratio, r.aspect_ratio);
    edges(margin, r.margin);
    edges(padding, r.padding);
    edges(border_widths, r.border_widths);
    take(outline_width, r.outline_width);
    take(outline_offset, r.outline_offset);
    take(align_items, r.align_items);
    take(align_self, r.align_self);
    take(align_content, r.align_content);
    take(justify_content, r.justify_content);
    sizes(gap, r.gap);
    take_value(flex_direction, r.flex_direction);
    take_value(flex_wrap, r.flex_wrap);
    take_value(flex_basis, r.flex_basis);
    take_value(flex_grow, r.flex_grow);
    take_value(flex_shrink, r.flex_shrink);
    take(background, r.background);
    take(border_color, r.border_color);
    take_value(border_style, r.border_style);
    take(outline_color, r.outline_color);
    take_value(corner_radii.top_left, r.corner_radii.top_left);
    take_value(corner_radii.top_right, r.corner_radii.top_right);
    take_value(corner_radii.bottom_right, r.corner_radii.bottom_right);
    take_value(corner_radii.bottom_left, r.corner_radii.bottom_left);
    take_value(box_shadow, r.box_shadow);
    text.refine(r.text);
    take(mouse_cursor, r.mouse_cursor);
    take(opacity, r.opacity);
    take(rotation, r.rotation);
    take(scale, r.scale);
    take(translate, r.translate);
    take(transform_origin, r.transform_origin);
    take(grid_cols, r.grid_cols);
    take(grid_cols_min_content, r.grid_cols_min_content);
    take(grid_rows, r.grid_rows);
    take(grid_location, r.grid_location);
    take(corner_superellipse, r.corner_superellipse);
    take(glass_type, r.glass_type);
    take(glass_tint, r.glass_tint);
    take(glass_liquid_style, r.glass_liquid_style);
    take(glass_background_zoom, r.glass_background_zoom);
}

// ---- interpolation ----------------------------------------------------------

EdgesRefinement<Length> blend(const EdgesRefinement<Length>& a, const EdgesRefinement<Length>& b, float t)
{
    // Each side goes through the optional Length overload by itself, so left can move while an
    // auto top holds its start value.
    return {blend(a.top, b.top, t), blend(a.right, b.right, t), blend(a.bottom, b.bottom, t),
            blend(a.left, b.left, t)};
}

namespace {

std::optional<Hsla> blend_color(const std::optional<Hsla>& a, const std::optional<Hsla>& b, float t)
{
    // A colour set on one end only does not fade in or out: the start's value is returned, which
    // may be unset.
    if (a && b)
        return a->mix(*b, t);
    return a;
}

std::optional<DefiniteLength> blend_definite(const std::optional<DefiniteLength>& a,
                                             const std::optional<DefiniteLength>& b, float t)
{
    // Same rule as for colours. A fraction on either end makes the inner blend return the start as
    // well, so 50% to 20px stays at 50%.
    if (!a || !b)
        return a;
    return blend(*a, *b, t);
}

std::optional<AbsoluteLength> blend_absolute(const std::optional<AbsoluteLength>& a,
                                             const std::optional<AbsoluteLength>& b, float t)
{
    if (!a || !b)
        return a;
    return blend(*a, *b, t);
}

} // namespace

// Builds a fresh refinement for one moment between two styles. The start decides which fields
// appear: a field it leaves unset stays unset, even if the end sets it. Fields that are not
// assigned below, such as opacity or border_color, are absent from the result whatever the two
// ends hold.
StyleRefinement StyleRefinement::interpolate(const StyleRefinement& from, const StyleRefinement& to, float t)
{
    StyleRefinement out;
    // The text fields are copied before the two colours are blended over them; in the other order
    // the copy would undo the blend.
    out.text = from.text;
    out.text.color = blend_color(from.text.color, to.text.color, t);
    out.text.background_color = blend_color(from.text.background_color, to.text.background_color, t);

    if (from.background) {
        // Only two solid colours can be mixed. If either end is a gradient or pattern, or the end
        // has no background, the start's is kept for every t.
        const auto* a = std::get_if<Hsla>(&*from.background);
        const auto* b = to.background ? std::get_if<Hsla>(&*to.background) : nullptr;
        out.background = a && b ? Background(a->mix(*b, t)) : *from.background;
    }

    out.inset = blend(from.inset, to.inset, t);
    out.margin = blend(from.margin, to.margin, t);
    out.size.width = blend(from.size.width, to.size.width, t);
    out.size.height = blend(from.size.height, to.size.height, t);
    out.padding.top = blend_definite(from.padding.top, to.padding.top, t);
    out.padding.right = blend_definite(from.padding.right, to.padding.right, t);
    out.padding.bottom = blend_definite(from.padding.bottom, to.padding.bottom, t);
    out.padding.left = blend_definite(from.padding.left, to.padding.left, t);
    out.corner_radii.top_left = blend_absolute(from.corner_radii.top_left, to.corner_radii.top_left, t);
    out.corner_radii.top_right = blend_absolute(from.corner_radii.top_right, to.corner_radii.top_right, t);
    out.corner_radii.bottom_right =
        blend_absolute(from.corner_radii.bottom_right, to.corner_radii.bottom_right, t);
    out.corner_radii.bottom_left =
        blend_absolute(from.corner_radii.bottom_left, to.corner_radii.bottom_left, t);
    return out;
}

// ---- diagnostic forms -------------------------------------------------------

namespace {

// Indexes the table by the enumerator's number, so each table below must list its names in the
// order of those numbers; an enumerator inserted in the middle shifts every later name. A value
// outside the table gives "?", and so does a negative one, which the cast turns into a huge index.
template <std::size_t N>
std::string_view name_of(const std::string_view (&names)[N], auto value)
{
    auto i = static_cast<std::size_t>(value);
    return i < N ? names[i] : "?";
}

std::string_view name(Display v)
{
    static constexpr std::string_view n[] = {"Block", "Flex", "Grid", "None"};
    return name_of(n, v);
}
std::string_view name(Visibility v)
{
    static constexpr std::string_view n[] = {"Visible", "Hidden"};
    return name_of(n, v);
}
std::string_view name(Overflow v)
{
    static constexpr std::string_view n[] = {"Visible", "Clip", "Hidden", "Scroll"};
    return name_of(n, v);
}
std::string_view name(Position v)
{
    static constexpr std::string_view n[] = {"Relative", "Absolute"};
    return name_of(n, v);
}
std::string_view name(AlignItems v)
{
    static constexpr std::string_view n[] = {"Start", "End", "FlexStart", "FlexEnd", "Center", "Baseline", "Stretch"};
    return name_of(n, v);
}
std::string_view name(AlignContent v)
{
    static constexpr std::string_view n[] = {"Start",  "End",          "FlexStart",   "FlexEnd",    "Center",
                                             "Stretch", "SpaceBetween", "SpaceEvenly", "SpaceAround"};
    return name_of(n, v);
}
std::string_view name(FlexDirection v)
{
    static constexpr std::string_view n[] = {"Row", "Column", "RowReverse", "ColumnReverse"};
    return name_of(n, v);
}
std::string_view name(FlexWrap v)
{
    static constexpr std::string_view n[] = {"NoWrap", "Wrap", "WrapReverse"};
    return name_of(n, v);
}
std::string_view name(BorderStyle v)
{
    static constexpr std::string_view n[] = {"Solid", "Dashed"};
    return name_of(n, v);
}
std::string_view name(CursorStyle v)
{
    static constexpr std::string_view n[] = {
        "Arrow", "IBeam", "Crosshair", "ClosedHand", "OpenHand", "PointingHand", "ResizeLeft", "ResizeRight",
        "ResizeLeftRight", "ResizeUp", "ResizeDown", "ResizeUpDown", "ResizeUpLeftDownRight",
        "ResizeUpRightDownLeft", "ResizeColumn", "ResizeRow", "IBeamCursorForVerticalLayout",
        "OperationNotAllowed", "DragLink", "DragCopy", "ContextualMenu", "None"};
    return name_of(n, v);
}
std::string_view name(GlassType v)
{
    static constexpr std::string_view n[] = {"Liquid", "Frosted"};
    return name_of(n, v);
}
std::string_view name(ColorSpace v)
{
    static constexpr std::string_view n[] = {"Srgb", "Oklab", "Oklch", "Lab", "Lch", "Hsl", "Hsv", "Xyz"};
    return name_of(n, v);
}
// Any value other than Eclipse prints as Circle, so a new shape needs its own case here.
std::string_view name(RadialGradientShape v) { return v == RadialGradientShape::Eclipse ? "Eclipse" : "Circle"; }

std::string placement(const GridPlacement& p)
{
    switch (p.kind) {
    case GridPlacement::Kind::Line: return fmt::format("Line({})", p.value);
    case GridPlacement::Kind::Span: return fmt::format("Span({})", p.value);
    case GridPlacement::Kind::Auto: break;
    }
    return "Auto";
}

std::string range(const GridRange& r) { return placement(r.start) + ".." + placement(r.end); }

std::string stops(std::uint32_t count, const std::array<ColorStop, max_color_stops>& s)
{
    std::string out = "[";
    // The count is limited here because it arrives apart from the array; a larger one would read
    // past the array's end.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, max_color_stops); ++i) {
        if (i)
            out += ", ";
        out += DebugStruct("ColorStop")
                   .field("position", fmt::format("{}", s[i].position))
                   .field("color", to_string(s[i].color))
                   .finish();
    }
    return out + "]";
}

std::string point_pixels(const Point<Pixels>& p)
{
    return DebugStruct("Point").field("x", pixels_debug(p.x)).field("y", pixels_debug(p.y)).finish();
}

// Unset sides are left out and the record closes with "..": a top of 1.5rem alone gives
// "EdgesRefinement { top: Some(1.5rem), .. }". print receives the inner value and is not called
// for an unset side.
template <typename T, typename F>
std::string edges_form(const EdgesRefinement<T>& e, F print)
{
    return DebugStruct("EdgesRefinement")
        .set_field("top", e.top, print)
        .set_field("right", e.right, print)
        .set_field("bottom", e.bottom, print)
        .set_field("left", e.left, print)
        .finish();
}

template <typename T, typename F>
std::string size_form(const SizeRefinement<T>& s, F print)
{
    return DebugStruct("SizeRefinement").set_field("width", s.width, print).set_field("height", s.height, print).finish();
}

template <typename T, typename F>
std::string corners_form(const CornersRefinement<T>& c, F print)
{
    return DebugStruct("CornersRefinement")
        .set_field("top_left", c.top_left, print)
        .set_field("top_right", c.top_right, print)
        .set_field("bottom_right", c.bottom_right, print)
        .set_field("bottom_left", c.bottom_left, print)
        .finish();
}

std::string liquid(const LiquidGlassStyle& s)
{
    auto n = [](float v) { return fmt::format("{}", v); };
    return DebugStruct("LiquidGlassStyle")
        .field("blur_multiplier", n(s.blur_multiplier))
        .field("saturation_multiplier", n(s.saturation_multiplier))
        .field("bright_multiplier", n(s.bright_multiplier))
        .field("tint_opacity", n(s.tint_opacity))
        .field("thickness_multiplier", n(s.thickness_multiplier))
        .field("refractive_index", n(s.refractive_index))
        .field("light_intensity", n(s.light_intensity))
        .field("outline_intensity", n(s.outline_intensity))
        .field("ambient_strength", n(s.ambient_strength))
        .field("white_overlay", n(s.white_overlay))
        .field("chromatic_aberration", n(s.chromatic_aberration))
        .finish();
}

} // namespace

std::string debug_form(const Background& background)
{
    // std::visit needs a call operator that accepts each alternative, so a background kind added
    // to the variant without one fails to compile.
    struct Printer {
        std::string operator()(const Hsla& c) const { return to_string(c); }
        std::string operator()(const LinearGradient& g) const
        {
            return fmt::format("LinearGradient({}, {}, {})", g.angle, name(g.color_space),
                               stops(g.stop_count, g.color_stops));
        }
        std::string operator()(const RadialGradient& g) const
        {
            return fmt::format("RadialGradient({}, {}, {})", name(g.shape), name(g.color_space),
                               stops(g.stop_count, g.color_stops));
        }
        std::string operator()(const SlashPattern& p) const
        {
            return fmt::format("SlashPattern({}, {})", p.height, to_string(p.color));
        }
        std::string operator()(const CheckerboardPattern& p) const
        {
            return fmt::format("CheckerboardPattern({}, {})", p.size, to_string(p.color));
        }
    };
    return std::visit(Printer{}, background);
}

std::string debug_form(const BoxShadow& s)
{
    return DebugStruct("BoxShadow")
        .field("blur_radius", pixels_debug(s.blur_radius))
        .field("color", to_string(s.color))
        .field("inset", s.inset ? "true" : "false")
        .field("offset", point_pixels(s.offset))
        .field("spread_radius", pixels_debug(s.spread_radius))
        .finish();
}

std::string debug_form(const GridLocation& l)
{
    return DebugStruct("GridLocation").field("row", range(l.row)).field("column", range(l.column)).finish();
}

// Takes resolved pixel edges, where all four sides have a value; Style::paint_outline logs border
// and outline widths through it.
std::string debug_form(const Edges<Pixels>& e)
{
    return DebugStruct("Edges")
        .field("top", pixels_debug(e.top))
        .field("right", pixels_debug(e.right))
        .field("bottom", pixels_debug(e.bottom))
        .field("left", pixels_debug(e.left))
        .finish();
}

// Lists the fields that are set. A style with just opacity 0.5 gives "StyleRefinement { opacity:
// Some(0.5), .. }", and one with nothing set gives "StyleRefinement { .. }".
std::string debug_form(const StyleRefinement& r)
{
    DebugStruct d("StyleRefinement");
    auto opt = [&](std::string_view field, const auto& value, auto&& print) { d.set_field(field, value, print); };
    // Groups are not optionals: an empty one counts as unset, and a set one prints without
    // Some(..) around it. The inner check avoids running print on an empty group, because field_if
    // takes finished text and the argument is built before the call.
    auto nested = [&](std::string_view field, const auto& value, auto&& print) {
        d.field_if(field, !value.is_empty(), value.is_empty() ? std::string() : print(value));
    };
    auto by_name = [](auto v) { return std::string(name(v)); };
    auto boolean = [](bool v) { return std::string(v ? "true" : "false"); };
    auto number = [](auto v) { return fmt::format("{}", v); };
    auto abs = [](AbsoluteLength l) { return to_string(l); };
    auto def = [](DefiniteLength l) { return to_string(l); };
    auto len = [](Length l) { return to_string(l); };
    auto color = [](Hsla c) { return to_string(c); };

    opt("display", r.display, by_name);
    opt("visibility", r.visibility, by_name);
    nested("overflow", r.overflow, [&](const PointRefinement<Overflow>& p) {
        return DebugStruct("PointRefinement").set_field("x", p.x, by_name).set_field("y", p.y, by_name).finish();
    });
    opt("scrollbar_width", r.scrollbar_width, abs);
    opt("allow_concurrent_scroll", r.allow_concurrent_scroll, boolean);
    opt("restrict_scroll_to_axis", r.restrict_scroll_to_axis, boolean);
    opt("position", r.position, by_name);
    nested("inset", r.inset, [&](const auto& e) { return edges_form(e, len); });
    nested("size", r.size, [&](const auto& s) { return size_form(s, len); });
    nested("min_size", r.min_size, [&](const auto& s) { return size_form(s, len); });
    nested("max_size", r.max_size, [&](const auto& s) { return size_form(s, len); });
    opt("aspect_ratio", r.aspect_ratio, number);
    nested("margin", r.margin, [&](const auto& e) { return edges_form(e, len); });
    nested("padding", r.padding, [&](const auto& e) { return edges_form(e, def); });
    nested("border_widths", r.border_widths, [&](const auto& e) { return edges_form(e, abs); });
    opt("outline_width", r.outline_width, abs);
    opt("outline_offset", r.outline_offset, abs);
    opt("align_items", r.align_items, by_name);
    opt("align_self", r.align_self, by_name);
    opt("align_content", r.align_content, by_name);
    opt("justify_content", r.justify_content, by_name);
    nested("gap", r.gap, [&](const auto& s) { return size_form(s, def); });
    opt("flex_direction", r.flex_direction, by_name);
    opt("flex_wrap", r.flex_wrap, by_name);
    opt("flex_basis", r.flex_basis, len);
    opt("flex_grow", r.flex_grow, number);
    opt("flex_shrink", r.flex_shrink, number);
    opt("background", r.background, [](const Background& b) { return debug_form(b); });
    opt("border_color", r.border_color, color);
    opt("border_style", r.border_style, by_name);
    opt("outline_color", r.outline_color, color);
    nested("corner_radii", r.corner_radii, [&](const auto& c) { return corners_form(c, abs); });
    opt("box_shadow", r.box_shadow, [](const std::vector<BoxShadow>& list) {
        std::string out = "[";
        // A set but empty list prints as "Some([])", which differs from an unset list, whose field
        // is left out.
        for (std::size_t i = 0; i < list.size(); ++i)
            out += (i ? ", " : "") + debug_form(list[i]);
        return out + "]";
    });
    nested("text", r.text, [](const TextStyleRefinement& t) { return debug_form(t); });
    opt("mouse_cursor", r.mouse_cursor, by_name);
    opt("opacity", r.opacity, number);
    opt("rotation", r.rotation, [](Radians a) { return fmt::format("Radians({})", a.value); });
    // The doubled braces are fmt escapes for literal ones: 1.5 by 0.5 prints as "Size { 1.5 × 0.5
    // }".
    opt("scale", r.scale, [](const Size<float>& s) { return fmt::format("Size {{ {} × {} }}", s.width, s.height); });
    opt("translate", r.translate, point_pixels);
    opt("transform_origin", r.transform_origin, [&](const Point<DefiniteLength>& p) {
        return DebugStruct("Point").field("x", def(p.x)).field("y", def(p.y)).finish();
    });
    opt("grid_cols", r.grid_cols, number);
    opt("grid_cols_min_content", r.grid_cols_min_content, number);
    opt("grid_rows", r.grid_rows, number);
    opt("grid_location", r.grid_location, [](const GridLocation& l) { return debug_form(l); });
    opt("corner_superellipse", r.corner_superellipse, number);
    opt("glass_type", r.glass_type, by_name);
    opt("glass_tint", r.glass_tint, color);
    opt("glass_liquid_style", r.glass_liquid_style, liquid);
    opt("glass_background_zoom", r.glass_background_zoom, number);
    // finish moves the text out of d, so it has to be the last call on it.
    return d.finish();
}

} // namespace rizu
