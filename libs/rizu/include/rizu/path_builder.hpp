#pragma once

// Builds filled or stroked vector shapes (the rounded outlines of text
// selections, for one) as triangle lists for the scene. Curves and arcs are
// flattened into line segments within a tolerance; fills are split into
// horizontal slabs between every vertex and crossing, which handles holes,
// self-intersections and both fill rules; strokes are a quad per segment
// with joins and caps. Coordinates are logical pixels.

#include <cstdint>
#include <span>
#include <vector>

#include "rizu/geometry.hpp"
#include "rizu/scene.hpp"
#include "xstd/error.hpp"

namespace rizu {

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class LineJoin : std::uint8_t { Miter, Bevel, Round };
enum class LineCap : std::uint8_t { Butt, Square, Round };

struct FillOptions {
    FillRule rule = FillRule::NonZero;
    // The largest distance between a curve and its flattened segments.
    float tolerance = 0.1f;
};

struct StrokeOptions {
    float line_width = 1;
    LineJoin join = LineJoin::Miter;
    LineCap cap = LineCap::Butt;
    // A miter longer than this many half widths becomes a bevel.
    float miter_limit = 4;
    float tolerance = 0.1f;
};

class PathBuilder {
public:
    // creation
    static PathBuilder fill(FillOptions options = {});
    static PathBuilder stroke(StrokeOptions options);
    static PathBuilder stroke(Pixels width);

    // outline commands; a command without a current point starts one there
    PathBuilder& move_to(Point<Pixels> to);
    PathBuilder& line_to(Point<Pixels> to);
    // Quadratic curve.
    PathBuilder& curve_to(Point<Pixels> to, Point<Pixels> control);
    PathBuilder& cubic_bezier_to(Point<Pixels> to, Point<Pixels> control_a, Point<Pixels> control_b);
    // Elliptical arc as in SVG path data.
    PathBuilder& arc_to(Point<Pixels> radii, float x_rotation, bool large_arc, bool sweep, Point<Pixels> to);
    PathBuilder& close();
    PathBuilder& add_polygon(std::span<const Point<Pixels>> points, bool closed);

    // Tessellates the outline. Errors read "UnsupportedParamater(..)",
    // "GeometryBuilder(..)" or "Internal(..)".
    xstd::Result<ScenePath<Pixels>> build() const;

private:
    struct Contour {
        std::vector<Point<float>> points;
        bool closed = false;
    };

    PathBuilder() = default;
    Contour& current_contour();
    float tolerance() const { return m_is_fill ? m_fill.tolerance : m_stroke.tolerance; }

    bool m_is_fill = true;
    FillOptions m_fill;
    StrokeOptions m_stroke;
    std::vector<Contour> m_contours;
    bool m_open = false;
};

// Turns tessellation output (vertices and u16 indices, three per triangle)
// into a scene path: s, t = 0, 1 on every vertex, an empty content mask,
// bounds holding the first vertex and every triangle vertex. A final
// incomplete triple is ignored; an index past the vertices stops the process.
ScenePath<Pixels> path_from_triangles(std::span<const Point<float>> vertices,
                                      std::span<const std::uint16_t> indices);

} // namespace rizu
