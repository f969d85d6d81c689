#pragma once

// Element styles. Elements and components build a `StyleRefinement` (every
// field optional) and layer refinements with `refine` (hover over base, a
// caller's over a theme's). The paint step writes the final refinement over
// `Style::default_style()` into a resolved `Style`, lays it out and paints it
// (style_paint.hpp).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rizu/color.hpp"
#include "rizu/content_mask.hpp"
#include "rizu/geometry.hpp"
#include "rizu/length.hpp"
#include "rizu/text_style.hpp"

namespace rizu {

class PaintContext;
struct GlassRequest;

// Variant order is the stored order; the first variant is value 0.
enum class Display : std::uint8_t { Block, Flex, Grid, None };
enum class Visibility : std::uint8_t { Visible, Hidden };
enum class Overflow : std::uint8_t { Visible, Clip, Hidden, Scroll };
enum class Position : std::uint8_t { Relative, Absolute };
enum class AlignItems : std::uint8_t { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignContent : std::uint8_t {
    Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
enum class BorderStyle : std::uint8_t { Solid, Dashed };
enum class CursorStyle : std::uint8_t {
    Arrow, IBeam, Crosshair, ClosedHand, OpenHand, PointingHand, ResizeLeft, ResizeRight,
    ResizeLeftRight, ResizeUp, ResizeDown, ResizeUpDown, ResizeUpLeftDownRight,
    ResizeUpRightDownLeft, ResizeColumn, ResizeRow, IBeamCursorForVerticalLayout,
    OperationNotAllowed, DragLink, DragCopy, ContextualMenu, None
};
enum class GlassType : std::uint8_t { Liquid, Frosted };
// Interpolation space of gradients.
enum class ColorSpace : std::uint8_t { Srgb, Oklab, Oklch, Lab, Lch, Hsl, Hsv, Xyz };
enum class RadialGradientShape : std::uint8_t { Eclipse, Circle };

struct Radians {
    float value = 0;
    bool operator==(const Radians&) const = default;
};

struct GridPlacement {
    enum class Kind : std::uint8_t { Line, Span, Auto };
    Kind kind = Kind::Auto;
    // Line: a signed line number; Span: a count.
    std::int32_t value = 0;

    static constexpr GridPlacement line(std::int16_t n) { return {Kind::Line, n}; }
    static constexpr GridPlacement span(std::uint16_t n) { return {Kind::Span, n}; }
    static constexpr GridPlacement auto_() { return {Kind::Auto, 0}; }
    bool operator==(const GridPlacement&) const = default;
};

struct GridRange {
    GridPlacement start;
    GridPlacement end;
    bool operator==(const GridRange&) const = default;
};

struct GridLocation {
    GridRange row;
    GridRange column;
    bool operator==(const GridLocation&) const = default;
};

struct ColorStop {
    float position = 0;
    Hsla color;

    ColorStop shift_alpha(float factor) const { return {position, color.shift_alpha(factor)}; }
    bool operator==(const ColorStop&) const = default;
};

inline constexpr std::size_t max_color_stops = 8;

struct LinearGradient {
    // Handed to the renderer unchanged.
    float angle = 0;
    ColorSpace color_space = ColorSpace::Srgb;
    std::uint32_t stop_count = 0;
    std::array<ColorStop, max_color_stops> color_stops{};
    bool operator==(const LinearGradient&) const = default;
};

struct RadialGradient {
    ColorSpace color_space = ColorSpace::Srgb;
    std::uint32_t stop_count = 0;
    std::array<ColorStop, max_color_stops> color_stops{};
    RadialGradientShape shape = RadialGradientShape::Eclipse;
    bool operator==(const RadialGradient&) const = default;
};

struct SlashPattern {
    Hsla color;
    float height = 0;
    bool operator==(const SlashPattern&) const = default;
};

struct CheckerboardPattern {
    Hsla color;
    float size = 0;
    bool operator==(const CheckerboardPattern&) const = default;
};

// A solid colour, a gradient or a pattern; maps one to one onto the GPU fill.
using Background = std::variant<Hsla, LinearGradient, RadialGradient, SlashPattern, CheckerboardPattern>;

// At most 8 stops are kept.
LinearGradient linear_gradient(float angle, std::initializer_list<ColorStop> stops,
                               ColorSpace space = ColorSpace::Srgb);
RadialGradient radial_gradient(std::initializer_list<ColorStop> stops,
                               RadialGradientShape shape = RadialGradientShape::Eclipse,
                               ColorSpace space = ColorSpace::Srgb);

struct BoxShadow {
    Pixels blur_radius{};
    Hsla color;
    bool inset = false;
    Point<Pixels> offset{};
    Pixels spread_radius{};
    bool operator==(const BoxShadow&) const = default;
};

struct LiquidGlassStyle {
    float blur_multiplier = 1;
    float saturation_multiplier = 1;
    float bright_multiplier = 1;
    float tint_opacity = 0.08f;
    float thickness_multiplier = 1;
    float refractive_index = 1.2f;
    float light_intensity = 0.7f;
    float outline_intensity = 1.3f;
    float ambient_strength = 0.08f;
    float white_overlay = 0;
    float chromatic_aberration = 0.01f;
    bool operator==(const LiquidGlassStyle&) const = default;
};

// Optional components, refined one by one.
template <typename T>
struct EdgesRefinement {
    std::optional<T> top, right, bottom, left;

    void refine(const EdgesRefinement& o)
    {
        if (o.top) top = o.top;
        if (o.right) right = o.right;
        if (o.bottom) bottom = o.bottom;
        if (o.left) left = o.left;
    }
    bool is_empty() const { return !top && !right && !bottom && !left; }
    bool operator==(const EdgesRefinement&) const = default;
};

template <typename T>
struct SizeRefinement {
    std::optional<T> width, height;

    void refine(const SizeRefinement& o)
    {
        if (o.width) width = o.width;
        if (o.height) height = o.height;
    }
    bool is_empty() const { return !width && !height; }
    bool operator==(const SizeRefinement&) const = default;
};

template <typename T>
struct PointRefinement {
    std::optional<T> x, y;

    void refine(const PointRefinement& o)
    {
        if (o.x) x = o.x;
        if (o.y) y = o.y;
    }
    bool is_empty() const { return !x && !y; }
    bool operator==(const PointRefinement&) const = default;
};

template <typename T>
struct CornersRefinement {
    std::optional<T> top_left, top_right, bottom_right, bottom_left;

    void refine(const CornersRefinement& o)
    {
        if (o.top_left) top_left = o.top_left;
        if (o.top_right) top_right = o.top_right;
        if (o.bottom_right) bottom_right = o.bottom_right;
        if (o.bottom_left) bottom_left = o.bottom_left;
    }
    bool is_empty() const { return !top_left && !top_right && !bottom_right && !bottom_left; }
    bool operator==(const CornersRefinement&) const = default;
};

// Each side with the optional length blend, a's side with b's.
EdgesRefinement<Length> blend(const EdgesRefinement<Length>& a, const EdgesRefinement<Length>& b, float t);

struct StyleRefinement;
// A style adjustment supplied by a caller of a component.
using StyleFn = std::function<StyleRefinement(StyleRefinement)>;

// The style elements build: every field optional, owned by value.
struct StyleRefinement {
    std::optional<Display> display;
    std::optional<Visibility> visibility;
    PointRefinement<Overflow> overflow;
    std::optional<AbsoluteLength> scrollbar_width;
    std::optional<bool> allow_concurrent_scroll;
    std::optional<bool> restrict_scroll_to_axis;
    std::optional<Position> position;
    EdgesRefinement<Length> inset;
    SizeRefinement<Length> size;
    SizeRefinement<Length> min_size;
    SizeRefinement<Length> max_size;
    std::optional<float> aspect_ratio;
    EdgesRefinement<Length> margin;
    EdgesRefinement<DefiniteLength> padding;
    EdgesRefinement<AbsoluteLength> border_widths;
    std::optional<AbsoluteLength> outline_width;
    std::optional<AbsoluteLength> outline_offset;
    std::optional<AlignItems> align_items;
    std::optional<AlignItems> align_self;
    std::optional<AlignContent> align_content;
    std::optional<AlignContent> justify_content;
    SizeRefinement<DefiniteLength> gap;
    std::optional<FlexDirection> flex_direction;
    std::optional<FlexWrap> flex_wrap;
    std::optional<Length> flex_basis;
    std::optional<float> flex_grow;
    std::optional<float> flex_shrink;
    std::optional<Background> background;
    std::optional<Hsla> border_color;
    std::optional<BorderStyle> border_style;
    std::optional<Hsla> outline_color;
    CornersRefinement<AbsoluteLength> corner_radii;
    std::optional<std::vector<BoxShadow>> box_shadow;
    TextStyleRefinement text;
    std::optional<CursorStyle> mouse_cursor;
    std::optional<float> opacity;
    std::optional<Radians> rotation;
    std::optional<Size<float>> scale;
    std::optional<Point<Pixels>> translate;
    std::optional<Point<DefiniteLength>> transform_origin;
    std::optional<std::uint16_t> grid_cols;
    std::optional<std::uint16_t> grid_cols_min_content;
    std::optional<std::uint16_t> grid_rows;
    std::optional<GridLocation> grid_location;
    std::optional<float> corner_superellipse;
    std::optional<GlassType> glass_type;
    std::optional<Hsla> glass_tint;
    std::optional<LiquidGlassStyle> glass_liquid_style;
    std::optional<float> glass_background_zoom;

    // Lays `other` over this one; never unsets a field.
    void refine(const StyleRefinement& other);
    // A copy refined by `other` when present.
    StyleRefinement refined(const std::optional<StyleRefinement>& other) const;
    void refine_opt(const std::optional<StyleRefinement>& other)
    {
        if (other)
            refine(*other);
    }
    // Stores `a` laid over `b` in `a`.
    static void refine_under(StyleRefinement& a, const StyleRefinement& b);
    // Refines `target` by the function's result on a default refinement;
    // without a function returns it unchanged.
    static StyleRefinement refine_with_fn(StyleRefinement target, const StyleFn* fn);

    // The refinement part-way from `from` to `to`. Only text colours, a solid
    // background, inset, margin, size, padding and corner radii are computed;
    // every other field is left unset.
    static StyleRefinement interpolate(const StyleRefinement& from, const StyleRefinement& to, float t);

    bool operator==(const StyleRefinement&) const = default;
};

// "StyleRefinement { display: Some(Flex), .. }": the set fields only.
std::string debug_form(const StyleRefinement& refinement);
std::string debug_form(const Background& background);
std::string debug_form(const BoxShadow& shadow);
std::string debug_form(const GridLocation& location);
// "Edges { top: 1 px, right: 1 px, bottom: 1 px, left: 1 px }".
std::string debug_form(const Edges<Pixels>& edges);

// Absent and empty differ: absent folds to nothing, empty to the default.
using StyleFns = std::optional<std::vector<StyleFn>>;

// Calls the functions from last to first, so the first has the final word.
std::optional<StyleRefinement> fold_style_fns(const StyleFns& fns);

// The resolved style: every field has a value (optional fields mean "none").
struct Style {
    Display display = Display::Block;
    Visibility visibility = Visibility::Visible;
    Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
    AbsoluteLength scrollbar_width;
    bool allow_concurrent_scroll = false;
    bool restrict_scroll_to_axis = false;
    Position position = Position::Relative;
    Edges<Length> inset = Edges<Length>::all(Length::auto_());
    Size<Length> size{Length::auto_(), Length::auto_()};
    Size<Length> min_size{Length::auto_(), Length::auto_()};
    Size<Length> max_size{Length::auto_(), Length::auto_()};
    std::optional<float> aspect_ratio;
    Edges<Length> margin = Edges<Length>::all(Length(Pixels(0)));
    Edges<DefiniteLength> padding = Edges<DefiniteLength>::all(DefiniteLength(Pixels(0)));
    Edges<AbsoluteLength> border_widths = Edges<AbsoluteLength>::all(AbsoluteLength(Pixels(0)));
    std::optional<AbsoluteLength> outline_width;
    std::optional<AbsoluteLength> outline_offset;
    std::optional<AlignItems> align_items;
    std::optional<AlignItems> align_self;
    std::optional<AlignContent> align_content;
    std::optional<AlignContent> justify_content;
    Size<DefiniteLength> gap{DefiniteLength(Pixels(0)), DefiniteLength(Pixels(0))};
    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    Length flex_basis = Length::auto_();
    float flex_grow = 0;
    float flex_shrink = 1;
    std::optional<Background> background;
    std::optional<Hsla> border_color;
    BorderStyle border_style = BorderStyle::Solid;
    std::optional<Hsla> outline_color;
    Corners<AbsoluteLength> corner_radii = Corners<AbsoluteLength>::all(AbsoluteLength(Pixels(0)));
    std::vector<BoxShadow> box_shadow;
    // Pushed on the window's text-style stack while the children paint.
    TextStyleRefinement text;
    std::optional<CursorStyle> mouse_cursor;
    std::optional<float> opacity;
    std::optional<Radians> rotation;
    std::optional<Size<float>> scale;
    std::optional<Point<Pixels>> translate;
    std::optional<Point<DefiniteLength>> transform_origin;
    std::optional<std::uint16_t> grid_cols;
    std::optional<std::uint16_t> grid_cols_min_content;
    std::optional<std::uint16_t> grid_rows;
    std::optional<GridLocation> grid_location;
    std::optional<float> corner_superellipse;
    std::optional<GlassType> glass_type;
    std::optional<Hsla> glass_tint;
    std::optional<LiquidGlassStyle> glass_liquid_style;
    std::optional<float> glass_background_zoom;

    static Style default_style() { return Style{}; }
    // Writes every field the refinement sets over this style.
    void refine(const StyleRefinement& refinement);
    bool operator==(const Style&) const = default;

    // painting (style_paint.cpp), in logical pixels

    // Paints the decoration around an element's content: glass, background,
    // shadows and border, then the content step, then the outline (later
    // primitives draw above earlier ones). Corner radii are clamped to half
    // the shorter side. Clipping and the text style of the content are the
    // caller's (paint_clipped_children).
    template <typename F>
    void paint(const Bounds<Pixels>& bounds, PaintContext& cx, F&& content) const
    {
        Corners<Pixels> radii = paint_background_layers(bounds, cx);
        content();
        paint_outline(bounds, radii, corner_superellipse.value_or(0), cx);
    }

    // Shadows are painted from the last in the list to the first.
    static void paint_shadows(PaintContext& cx, const Bounds<Pixels>& bounds, const Corners<Pixels>& radii,
                              const std::vector<BoxShadow>& shadows, float corner_superellipse);
    void paint_border(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, float corner_superellipse,
                      PaintContext& cx) const;
    void paint_outline(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, float corner_superellipse,
                       PaintContext& cx) const;
    static void paint_glass(PaintContext& cx, const GlassRequest& request);

    // Paints the children inside the overflow mask, when there is one, with
    // this style's text refinement pushed.
    template <typename F>
    void paint_clipped_children(const Bounds<Pixels>& bounds, PaintContext& cx, F&& paint_children) const
    {
        bool clipped = push_overflow_mask(bounds, cx);
        begin_text(cx);
        paint_children();
        end_text(cx);
        if (clipped)
            pop_overflow_mask(cx);
    }

    // None when both axes are visible; otherwise the bounds inset by the
    // border widths, unbounded along a visible axis, with the corner radii.
    std::optional<ContentMask<Pixels>> overflow_mask(const Bounds<Pixels>& bounds, Pixels rem_size) const;
    Corners<Pixels> corner_radii_pixels(Pixels rem_size) const;
    Edges<Pixels> border_widths_pixels(Pixels rem_size) const;

private:
    // Glass, background, shadows and border; returns the clamped radii.
    Corners<Pixels> paint_background_layers(const Bounds<Pixels>& bounds, PaintContext& cx) const;
    bool push_overflow_mask(const Bounds<Pixels>& bounds, PaintContext& cx) const;
    static void pop_overflow_mask(PaintContext& cx);
    void begin_text(PaintContext& cx) const;
    static void end_text(PaintContext& cx);
};

} // namespace rizu
