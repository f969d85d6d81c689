#pragma once

// A frame's display list. Painters insert primitives in device pixels; each
// is clipped against its content mask, dropped when nothing of it remains
// visible, given a draw order by the bounds tree and appended to the list of
// its kind. The scene also logs every operation in paint order, so that a
// cached view can replay a range of the previous frame's scene. `finish`
// sorts every list by draw order; the renderer then walks `batches()`.
//
// The primitive records are uploaded to the GPU byte for byte: their field
// order, widths and offsets are fixed and pinned below.
//
// Main thread only. Storage is kept across `clear` (two scenes alternate).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "bounds-tree/bounds_tree.hpp"
#include "rizu/color.hpp"
#include "rizu/content_mask.hpp"
#include "rizu/geometry.hpp"
#include "rizu/style.hpp"

namespace rizu {

// Its number breaks ties between equal draw orders in batching.
enum class PrimitiveKind : std::uint32_t {
    Shadow = 0,
    Quad = 1,
    Glass = 2,
    Path = 3,
    Underline = 4,
    MonochromeSprite = 5,
    SubpixelSprite = 6,
    PolychromeSprite = 7,
    Surface = 8,
};
inline constexpr std::size_t primitive_kind_count = 9;

using DrawOrder = std::uint32_t;
using ScaledBounds = Bounds<ScaledPixels>;
using ScaledCorners = Corners<ScaledPixels>;
using ScaledEdges = Edges<ScaledPixels>;
using ScaledMask = ContentMask<ScaledPixels>;

// ---- fill -------------------------------------------------------------------

struct FillLinearGradient {
    float angle = 0;
    std::uint32_t color_space = 0;
    std::uint32_t stop_count = 0;
    std::array<ColorStop, max_color_stops> color_stops{};
};

struct FillRadialGradient {
    std::uint32_t color_space = 0;
    std::uint32_t stop_count = 0;
    std::array<ColorStop, max_color_stops> color_stops{};
    std::uint32_t shape = 0;
};

struct FillPattern {
    Hsla color;
    // Stripe height of the slash pattern, cell size of the checkerboard.
    float extent = 0;
};

// The background of a quad or path. Parts that `fill_type` does not use are zero.
struct Fill {
    enum Type : std::uint32_t { Solid = 0, Linear = 1, Radial = 2, Slash = 3, Checkerboard = 4 };

    std::uint32_t fill_type = Solid;
    Hsla color;
    FillLinearGradient linear_gradient;
    FillRadialGradient radial_gradient;
    FillPattern slash_pattern;
    FillPattern checkerboard_pattern;

    static Fill solid(Hsla color);
    static Fill from_linear_gradient(const LinearGradient& g);
    static Fill from_radial_gradient(const RadialGradient& g);
    static Fill slash(Hsla color, float height);
    static Fill checkerboard(Hsla color, float size);
    static Fill from_background(const Background& background);

    // Hsla::shift_alpha on every colour, stops included (used or not).
    Fill shift_alpha(float factor) const;
};

// ---- primitive records --------------------------------------------------------

struct Shadow {
    DrawOrder order = 0;
    std::uint32_t inset = 0;
    float blur_radius = 0;
    std::uint32_t pad = 0;
    ScaledBounds element_bounds;
    ScaledCorners element_corner_radii;
    ScaledBounds bounds;
    ScaledCorners corner_radii;
    ScaledMask content_mask;
    Hsla color;
    float corner_superellipse = 0;
    std::uint32_t pad_1 = 0;
    TransformationMatrix transformation;
};

struct Quad {
    DrawOrder order = 0;
    std::uint32_t border_style = 0;
    ScaledBounds bounds;
    ScaledMask content_mask;
    Fill fill;
    Hsla border_color;
    ScaledCorners corner_radii;
    ScaledEdges border_widths;
    float corner_superellipse = 0;
    std::uint32_t pad = 0;
    TransformationMatrix transformation;
};

struct Glass {
    DrawOrder order = 0;
    std::uint32_t glass_type = 0;
    ScaledBounds bounds;
    ScaledMask content_mask;
    ScaledCorners corner_radii;
    ScaledBounds clip_bounds;
    Hsla tint_color;
    float blur_radius = 0;
    float saturation = 0;
    float brightness = 0;
    float noise_amount = 0;
    float light_angle = 0;
    float tint_opacity = 0;
    float chromatic_aberration = 0;
    float thickness_px = 0;
    float refractive_index = 0;
    float light_intensity = 0;
    float outline_intensity = 0;
    float ambient_strength = 0;
    float white_overlay = 0;
    float corner_superellipse = 0;
    float background_zoom = 0;
    TransformationMatrix transformation;
};

struct Underline {
    DrawOrder order = 0;
    std::uint32_t pad = 0;
    ScaledBounds bounds;
    ScaledMask content_mask;
    Hsla color;
    float thickness = 0;
    std::uint32_t wavy = 0;
};

struct AtlasTextureId {
    std::uint32_t index = 0;
    std::uint32_t kind = 0;
    bool operator==(const AtlasTextureId&) const = default;
};

// A tile of the platform's sprite atlas; bounds in texels.
struct AtlasTile {
    AtlasTextureId texture_id;
    std::uint32_t tile_id = 0;
    std::uint32_t padding = 0;
    Bounds<DevicePixels> bounds;
};

// A single-channel tile tinted with one colour. Monochrome and subpixel
// sprites share the layout but are kept in separate lists.
template <PrimitiveKind K>
struct TintedSprite {
    DrawOrder order = 0;
    std::uint32_t pad = 0;
    ScaledBounds bounds;
    ScaledMask content_mask;
    Hsla color;
    AtlasTile tile;
    TransformationMatrix transformation;
};
using MonochromeSprite = TintedSprite<PrimitiveKind::MonochromeSprite>;
using SubpixelSprite = TintedSprite<PrimitiveKind::SubpixelSprite>;

struct PolychromeSprite {
    DrawOrder order = 0;
    std::uint32_t pad = 0;
    std::uint32_t grayscale = 0;
    float opacity = 1;
    ScaledBounds bounds;
    ScaledMask content_mask;
    ScaledCorners corner_radii;
    AtlasTile tile;
    float corner_superellipse = 0;
    TransformationMatrix transformation;
    // The shaders read the first 160 bytes; always written 0.
    std::uint32_t reserved = 0;
};

struct Surface {
    ScaledBounds bounds;
    DrawOrder order = 0;
    ScaledMask content_mask;
};

template <typename T>
struct PathVertex {
    Point<T> xy_position{};
    Point<float> st_position{};
    ContentMask<T> content_mask{};
};

// A triangulated shape, three vertices per triangle. Built in logical pixels
// by `PathBuilder` and scaled to device pixels when painted.
template <typename T>
struct ScenePath {
    std::vector<PathVertex<T>> vertices;
    // The smallest rectangle holding the start point and every vertex.
    Bounds<T> bounds{};
    Point<T> start{};
    Point<T> current{};
    std::uint64_t contour_count = 0;
    Fill fill;
    DrawOrder order = 0;
    ContentMask<T> content_mask{};

    ScenePath<ScaledPixels> scale(float factor) const;
};

// ---- layout pins ---------------------------------------------------------------

#define RIZU_PIN(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

static_assert(sizeof(ScaledBounds) == 16 && sizeof(ScaledCorners) == 16 && sizeof(ScaledEdges) == 16);
static_assert(sizeof(ColorStop) == 20);
static_assert(sizeof(Fill) == 404);
RIZU_PIN(Fill, fill_type, 0);
RIZU_PIN(Fill, color, 4);
RIZU_PIN(Fill, linear_gradient, 20);
RIZU_PIN(Fill, linear_gradient.color_space, 24);
RIZU_PIN(Fill, linear_gradient.stop_count, 28);
RIZU_PIN(Fill, linear_gradient.color_stops, 32);
RIZU_PIN(Fill, radial_gradient, 192);
RIZU_PIN(Fill, radial_gradient.stop_count, 196);
RIZU_PIN(Fill, radial_gradient.color_stops, 200);
RIZU_PIN(Fill, radial_gradient.shape, 360);
RIZU_PIN(Fill, slash_pattern, 364);
RIZU_PIN(Fill, slash_pattern.extent, 380);
RIZU_PIN(Fill, checkerboard_pattern, 384);
RIZU_PIN(Fill, checkerboard_pattern.extent, 400);

RIZU_PIN(ScaledMask, sdf_bounds, 16);
RIZU_PIN(ScaledMask, corner_radii, 32);
RIZU_PIN(ScaledMask, corner_superellipse, 48);

static_assert(sizeof(Quad) == 560);
RIZU_PIN(Quad, border_style, 4);
RIZU_PIN(Quad, bounds, 8);
RIZU_PIN(Quad, content_mask, 24);
RIZU_PIN(Quad, fill, 76);
RIZU_PIN(Quad, border_color, 480);
RIZU_PIN(Quad, corner_radii, 496);
RIZU_PIN(Quad, border_widths, 512);
RIZU_PIN(Quad, corner_superellipse, 528);
RIZU_PIN(Quad, pad, 532);
RIZU_PIN(Quad, transformation, 536);

static_assert(sizeof(Shadow) == 180);
RIZU_PIN(Shadow, inset, 4);
RIZU_PIN(Shadow, blur_radius, 8);
RIZU_PIN(Shadow, pad, 12);
RIZU_PIN(Shadow, element_bounds, 16);
RIZU_PIN(Shadow, element_corner_radii, 32);
RIZU_PIN(Shadow, bounds, 48);
RIZU_PIN(Shadow, corner_radii, 64);
RIZU_PIN(Shadow, content_mask, 80);
RIZU_PIN(Shadow, color, 132);
RIZU_PIN(Shadow, corner_superellipse, 148);
RIZU_PIN(Shadow, pad_1, 152);
RIZU_PIN(Shadow, transformation, 156);

static_assert(sizeof(Glass) == 208);
RIZU_PIN(Glass, glass_type, 4);
RIZU_PIN(Glass, bounds, 8);
RIZU_PIN(Glass, content_mask, 24);
RIZU_PIN(Glass, corner_radii, 76);
RIZU_PIN(Glass, clip_bounds, 92);
RIZU_PIN(Glass, tint_color, 108);
RIZU_PIN(Glass, blur_radius, 124);
RIZU_PIN(Glass, saturation, 128);
RIZU_PIN(Glass, brightness, 132);
RIZU_PIN(Glass, noise_amount, 136);
RIZU_PIN(Glass, light_angle, 140);
RIZU_PIN(Glass, tint_opacity, 144);
RIZU_PIN(Glass, chromatic_aberration, 148);
RIZU_PIN(Glass, thickness_px, 152);
RIZU_PIN(Glass, refractive_index, 156);
RIZU_PIN(Glass, light_intensity, 160);
RIZU_PIN(Glass, outline_intensity, 164);
RIZU_PIN(Glass, ambient_strength, 168);
RIZU_PIN(Glass, white_overlay, 172);
RIZU_PIN(Glass, corner_superellipse, 176);
RIZU_PIN(Glass, background_zoom, 180);
RIZU_PIN(Glass, transformation, 184);

static_assert(sizeof(Underline) == 100);
RIZU_PIN(Underline, bounds, 8);
RIZU_PIN(Underline, content_mask, 24);
RIZU_PIN(Underline, color, 76);
RIZU_PIN(Underline, thickness, 92);
RIZU_PIN(Underline, wavy, 96);

static_assert(sizeof(AtlasTile) == 32);
RIZU_PIN(AtlasTile, tile_id, 8);
RIZU_PIN(AtlasTile, bounds, 16);

static_assert(sizeof(MonochromeSprite) == 148 && sizeof(SubpixelSprite) == 148);
RIZU_PIN(MonochromeSprite, bounds, 8);
RIZU_PIN(MonochromeSprite, content_mask, 24);
RIZU_PIN(MonochromeSprite, color, 76);
RIZU_PIN(MonochromeSprite, tile, 92);
RIZU_PIN(MonochromeSprite, transformation, 124);

static_assert(sizeof(PolychromeSprite) == 164);
RIZU_PIN(PolychromeSprite, grayscale, 8);
RIZU_PIN(PolychromeSprite, opacity, 12);
RIZU_PIN(PolychromeSprite, bounds, 16);
RIZU_PIN(PolychromeSprite, content_mask, 32);
RIZU_PIN(PolychromeSprite, corner_radii, 84);
RIZU_PIN(PolychromeSprite, tile, 100);
RIZU_PIN(PolychromeSprite, corner_superellipse, 132);
RIZU_PIN(PolychromeSprite, transformation, 136);
RIZU_PIN(PolychromeSprite, reserved, 160);

static_assert(sizeof(Surface) == 72);
RIZU_PIN(Surface, order, 16);
RIZU_PIN(Surface, content_mask, 20);

static_assert(sizeof(PathVertex<ScaledPixels>) == 68);
RIZU_PIN(PathVertex<ScaledPixels>, st_position, 8);
RIZU_PIN(PathVertex<ScaledPixels>, content_mask, 16);

#undef RIZU_PIN

// ---- the scene -------------------------------------------------------------------

// One entry of the operation log. A primitive entry names a copy kept in the
// scene (the lists themselves are re-sorted by `finish`, so indexes into them
// are not stable).
struct PaintOperation {
    enum class Op : std::uint8_t { Primitive, StartLayer, EndLayer };
    Op op = Op::Primitive;
    PrimitiveKind kind = PrimitiveKind::Quad;
    // Primitive: index of its copy in the log of its kind; StartLayer: index of its bounds.
    std::uint32_t index = 0;
};

// A run of one list that the renderer draws with one pipeline in one call:
// elements [start, end) of the list of `kind`; sprite runs share `texture_id`.
struct PrimitiveBatch {
    PrimitiveKind kind = PrimitiveKind::Quad;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::optional<AtlasTextureId> texture_id;
};

class Scene {
public:
    // mutation, while a frame is painted
    void insert_primitive(Shadow p);
    void insert_primitive(Quad p);
    void insert_primitive(Glass p);
    void insert_primitive(ScenePath<ScaledPixels> p);
    void insert_primitive(Underline p);
    void insert_primitive(MonochromeSprite p);
    void insert_primitive(SubpixelSprite p);
    void insert_primitive(PolychromeSprite p);
    void insert_primitive(Surface p);

    // Every primitive until the matching pop_layer draws at the layer's order.
    void push_layer(const ScaledBounds& bounds);
    void pop_layer();

    // Re-inserts operations [begin, end) of `previous`, clipping and ordering
    // them afresh. A range past the previous log stops the process.
    void replay(std::size_t begin, std::size_t end, const Scene& previous);

    // Sorts every list by draw order (sprites then by tile id), stably.
    void finish();
    // Empties everything, keeping storage.
    void clear();

    // queries
    // The number of paint operations.
    std::size_t len() const { return m_paint_operations.size(); }
    const std::vector<PaintOperation>& paint_operations() const { return m_paint_operations; }
    const std::vector<Shadow>& shadows() const { return m_shadows; }
    const std::vector<Quad>& quads() const { return m_quads; }
    // For switching a finished scene's blinking quads and stepped pictures
    // in place.
    std::vector<Quad>& quads_in_place() { return m_quads; }
    std::vector<MonochromeSprite>& monochrome_sprites_in_place() { return m_monochrome_sprites; }
    std::vector<PolychromeSprite>& polychrome_sprites_in_place() { return m_polychrome_sprites; }
    const std::vector<Glass>& glasses() const { return m_glasses; }
    const std::vector<ScenePath<ScaledPixels>>& paths() const { return m_paths; }
    const std::vector<Underline>& underlines() const { return m_underlines; }
    const std::vector<MonochromeSprite>& monochrome_sprites() const { return m_monochrome_sprites; }
    const std::vector<SubpixelSprite>& subpixel_sprites() const { return m_subpixel_sprites; }
    const std::vector<PolychromeSprite>& polychrome_sprites() const { return m_polychrome_sprites; }
    const std::vector<Surface>& surfaces() const { return m_surfaces; }
    const bounds_tree::BoundsTree& draw_order_tree() const { return m_tree; }
    std::size_t layer_depth() const { return m_layer_stack.size(); }

    // The batches in drawing order: by draw order, a lower kind first at equal
    // orders, consecutive elements of one kind (and one atlas texture) merged.
    std::vector<PrimitiveBatch> batches() const;
    // Same, appending into caller-owned storage to avoid a per-frame allocation.
    void batches(std::vector<PrimitiveBatch>& out) const;

private:
    template <typename P>
    void insert(P primitive, std::vector<P>& list, std::vector<P>& copies, PrimitiveKind kind);
    void replay_primitive(const PaintOperation& op, const Scene& previous);
    std::optional<DrawOrder> order_for(const ScaledBounds& bounds, const ScaledMask& mask);

    bounds_tree::BoundsTree m_tree;
    std::vector<PaintOperation> m_paint_operations;
    std::vector<DrawOrder> m_layer_stack;
    std::vector<ScaledBounds> m_layer_bounds;

    std::vector<Shadow> m_shadows;
    std::vector<Quad> m_quads;
    std::vector<Glass> m_glasses;
    std::vector<ScenePath<ScaledPixels>> m_paths;
    std::vector<Underline> m_underlines;
    std::vector<MonochromeSprite> m_monochrome_sprites;
    std::vector<SubpixelSprite> m_subpixel_sprites;
    std::vector<PolychromeSprite> m_polychrome_sprites;
    std::vector<Surface> m_surfaces;

    std::vector<Shadow> m_shadow_copies;
    std::vector<Quad> m_quad_copies;
    std::vector<Glass> m_glass_copies;
    std::vector<ScenePath<ScaledPixels>> m_path_copies;
    std::vector<Underline> m_underline_copies;
    std::vector<MonochromeSprite> m_monochrome_copies;
    std::vector<SubpixelSprite> m_subpixel_copies;
    std::vector<PolychromeSprite> m_polychrome_copies;
    std::vector<Surface> m_surface_copies;
};

template <typename T>
ScenePath<ScaledPixels> ScenePath<T>::scale(float factor) const
{
    auto s = [factor](T v) { return ScaledPixels(v.value * factor); };
    ScenePath<ScaledPixels> out;
    out.vertices.reserve(vertices.size());
    for (const auto& v : vertices)
        out.vertices.push_back({v.xy_position.map(s), v.st_position, v.content_mask.scale(factor)});
    out.bounds = bounds.map(s);
    out.start = start.map(s);
    out.current = current.map(s);
    out.contour_count = contour_count;
    out.fill = fill;
    out.order = order;
    out.content_mask = content_mask.scale(factor);
    return out;
}

} // namespace rizu
