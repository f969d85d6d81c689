/*
 * Collects contours of straight segments and turns them into triangles, either filled or stroked.
 * Curves and arcs are flattened as they are added, so m_contours holds nothing but points. build
 * checks the input, sends the contours through fill_slabs or stroke_polyline into one shared
 * Tessellation, and path_from_triangles expands the result into a ScenePath with its bounds. Bad
 * input and too many vertices come back as errors from build, while the drawing methods return the
 * builder itself for chaining.
 */
#include "rizu/path_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "xstd/panic.hpp"

namespace rizu {

namespace {

using P = Point<float>;

P to_f(Point<Pixels> p) { return {p.x.value, p.y.value}; }

float length(P v) { return std::hypot(v.x, v.y); }

// Segment counts bounded so that a huge curve cannot exhaust memory.
constexpr int max_curve_segments = 1024;

// Splitting a curve into n parts shrinks its distance from the chords by n squared, hence the
// square root: a deviation of 4 with tolerance 0.25 gives sqrt(16) = 4 segments.
int segments_for(float deviation, float tolerance)
{
    // Written as a negation so that NaN also ends up here, along with a curve that is already
    // straight.
    if (!(deviation > 0))
        return 1;
    float n = std::ceil(std::sqrt(deviation / tolerance));
    return static_cast<int>(std::clamp(n, 1.0f, static_cast<float>(max_curve_segments)));
}

// Triangles with 16-bit indices. They do not share vertices: each one kept adds three, so 65535
// vertices hold at most 21845 triangles.
struct Tessellation {
    std::vector<P> vertices;
    std::vector<std::uint16_t> indices;
    bool overflow = false;

    std::uint16_t vertex(P p)
    {
        // The highest index handed out is 65534. Beyond that 0 is returned so that tessellation
        // can run on, and build reports the overflow instead of using the indices.
        if (vertices.size() >= std::numeric_limits<std::uint16_t>::max()) {
            overflow = true;
            return 0;
        }
        vertices.push_back(p);
        return static_cast<std::uint16_t>(vertices.size() - 1);
    }
    void triangle(P a, P b, P c)
    {
        // Degenerate triangles cover nothing.
        float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0)
            return;
        std::uint16_t i = vertex(a), j = vertex(b), k = vertex(c);
        indices.insert(indices.end(), {i, j, k});
    }
    void quad(P a, P b, P c, P d)
    {
        // Both halves fan out from a, so the corners must come in order around the shape. Where a
        // slab narrows to a point, two corners coincide and triangle drops the empty half.
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

// ---- fill: horizontal slabs ----------------------------------------------------

struct Edge {
    P top;
    P bottom;
    // 1 if the contour runs towards larger y along this edge, -1 if it runs back; top and bottom
    // are already in y order.
    int winding;

    float x_at(float y) const
    {
        if (bottom.y == top.y)
            return top.x;
        return top.x + (bottom.x - top.x) * ((y - top.y) / (bottom.y - top.y));
    }
};

// Cuts the polygons into horizontal slabs at their vertices and crossings. Inside a slab the edges
// run from top to bottom without crossing, so sorting them by x and counting windings yields plain
// trapezoids.
void fill_slabs(const std::vector<std::vector<P>>& polygons, FillRule rule, Tessellation& out)
{
    std::vector<Edge> edges;
    std::vector<float> ys;
    for (const auto& poly : polygons) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            P a = poly[i];
            // The modulo joins the last point to the first, so a fill treats its contours as
            // closed whether or not close was called.
            P b = poly[(i + 1) % poly.size()];
            ys.push_back(a.y);
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
        }
    }
    if (edges.empty())
        return;

    // Crossings become slab boundaries, so no two edges cross inside a slab.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top.y < b.top.y; });
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // Sorting by top.y lets the search stop at the first edge that starts at or beyond the
        // bottom of edge i.
        for (std::size_t j = i + 1; j < edges.size() && edges[j].top.y < edges[i].bottom.y; ++j) {
            const Edge& a = edges[i];
            const Edge& b = edges[j];
            float y0 = std::max(a.top.y, b.top.y);
            float y1 = std::min(a.bottom.y, b.bottom.y);
            if (!(y1 > y0))
                continue;
            // A crossing shows as a change of sign in the horizontal gap. With gaps of -2 at y0 =
            // 0 and 6 at y1 = 8 the fraction is -2 / -8 = 0.25, so the boundary lands at y = 2.
            float d0 = a.x_at(y0) - b.x_at(y0);
            float d1 = a.x_at(y1) - b.x_at(y1);
            if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0))
                ys.push_back(y0 + (y1 - y0) * (d0 / (d0 - d1)));
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    struct Active {
        float x0, x1, mid;
        int winding;
    };
    std::vector<Active> active;
    std::size_t first_edge = 0;
    for (std::size_t s = 0; s + 1 < ys.size(); ++s) {
        const float y0 = ys[s];
        const float y1 = ys[s + 1];
        const float ym = (y0 + y1) / 2;
        while (first_edge < edges.size() && edges[first_edge].bottom.y <= y0)
            ++first_edge;
        active.clear();
        for (std::size_t e = first_edge; e < edges.size() && edges[e].top.y <= y0; ++e) {
            const Edge& edge = edges[e];
            if (edge.top.y <= y0 && edge.bottom.y >= y1)
                active.push_back({edge.x_at(y0), edge.x_at(y1), edge.x_at(ym), edge.winding});
        }
        // Edges may meet at either end of the slab, for instance at a shared vertex, so the middle
        // gives the left-to-right order.
        std::sort(active.begin(), active.end(), [](const Active& a, const Active& b) { return a.mid < b.mid; });

        // For two nested squares drawn the same way the windings are 1, 1, -1, -1. NonZero enters
        // at the first edge and leaves at the fourth, giving one trapezoid; EvenOdd leaves at the
        // second and enters again at the third, which keeps the hole.
        int winding = 0;
        std::size_t enter = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            bool was_inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
            winding += active[k].winding;
            bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
            if (!was_inside && inside) {
                enter = k;
            } else if (was_inside && !inside) {
                const Active& l = active[enter];
                const Active& r = active[k];
                out.quad({l.x0, y0}, {r.x0, y0}, {r.x1, y1}, {l.x1, y1});
            }
        }
    }
}

// ---- stroke --------------------------------------------------------------------

void round_fan(Tessellation& out, P center, float radius, float from, float sweep, float tolerance)
{
    // The largest angle whose chord stays within tolerance of the circle, from radius * (1 -
    // cos(step / 2)) = tolerance. Radius 10 with tolerance 0.1 allows about 0.283 radians, so a
    // half circle takes 12 steps.
    float step_limit = radius > tolerance ? 2 * std::acos(1 - tolerance / radius) : std::numbers::pi_v<float>;
    int steps = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step_limit)), 1, max_curve_segments);
    P prev{center.x + radius * std::cos(from), center.y + radius * std::sin(from)};
    for (int i = 1; i <= steps; ++i) {
        float a = from + sweep * static_cast<float>(i) / static_cast<float>(steps);
        P next{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
        out.triangle(center, prev, next);
        prev = next;
    }
}

void stroke_polyline(std::vector<P> pts, bool closed, const StrokeOptions& o, Tessellation& out)
{
    // Repeated points carry no direction.
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    // The closing segment comes from the modulo in direction, so a repeated start point would make
    // a segment of zero length and a division by zero.
    if (closed && pts.size() > 1 && pts.front() == pts.back())
        pts.pop_back();
    const float hw = o.line_width / 2;
    if (pts.size() < 2) {
        if (pts.size() == 1 && o.cap == LineCap::Round)
            round_fan(out, pts[0], hw, 0, 2 * std::numbers::pi_v<float>, o.tolerance);
        else if (pts.size() == 1 && o.cap == LineCap::Square)
            out.quad({pts[0].x - hw, pts[0].y - hw}, {pts[0].x + hw, pts[0].y - hw}, {pts[0].x + hw, pts[0].y + hw},
                     {pts[0].x - hw, pts[0].y + hw});
        return;
    }

    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;
    auto direction = [&](std::size_t i) {
        P d = pts[(i + 1) % n] - pts[i];
        return d / length(d);
    };
    auto normal = [](P d) { return P{-d.y, d.x}; };

    for (std::size_t i = 0; i < segments; ++i) {
        P a = pts[i];
        P b = pts[(i + 1) % n];
        P d = direction(i);
        P nrm = normal(d) * hw;
        if (!closed && o.cap == LineCap::Square) {
            if (i == 0)
                a = a - d * hw;
            if (i + 1 == segments)
                b = b + d * hw;
        }
        out.quad(a + nrm, b + nrm, b - nrm, a - nrm);
    }

    // Joins at every interior point (every point of a closed contour).
    const std::size_t first_join = closed ? 0 : 1;
    const std::size_t last_join = closed ? n : n - 1;
    for (std::size_t j = first_join; j < last_join; ++j) {
        P pivot = pts[j];
        P din = direction((j + n - 1) % n);
        P dout = direction(j);
        // Going (1, 0) and then (0, 1), cross is 1 and side is -1, so e0 and e1 lie at (0, -hw)
        // and (hw, 0) from the pivot, on the outside of the corner.
        float cross = din.x * dout.y - din.y * dout.x;
        if (cross == 0)
            continue;
        // The outer side is opposite the turn.
        float side = cross > 0 ? -1.0f : 1.0f;
        P e0 = pivot + normal(din) * (hw * side);
        P e1 = pivot + normal(dout) * (hw * side);
        if (o.join == LineJoin::Round) {
            float a0 = std::atan2(e0.y - pivot.y, e0.x - pivot.x);
            float a1 = std::atan2(e1.y - pivot.y, e1.x - pivot.x);
            float sweep = a1 - a0;
            // Brings the sweep into the range -pi to pi so the fan takes the short way round: from
            // 3 to -3 radians the difference of -6 becomes about 0.28.
            while (sweep > std::numbers::pi_v<float>)
                sweep -= 2 * std::numbers::pi_v<float>;
            while (sweep < -std::numbers::pi_v<float>)
                sweep += 2 * std::numbers::pi_v<float>;
            round_fan(out, pivot, hw, a0, sweep, o.tolerance);
            continue;
        }
        out.triangle(pivot, e0, e1);
        if (o.join == LineJoin::Miter) {
            P bisector = normal(din) + normal(dout);
            float blen = length(bisector);
            if (blen > 0) {
                // The sum of two unit normals has length 2 * cos(half the turn). For the right
                // angle from (1, 0) to (0, 1) that is 1.414, so miter_length is also 1.414 and the
                // tip lands at (hw, -hw) from the pivot.
                float cos_half = blen / 2;
                float miter_length = 1 / cos_half; // in half widths
                if (miter_length <= o.miter_limit) {
                    P tip = pivot + bisector / blen * (hw * miter_length * side);
                    out.triangle(e0, tip, e1);
                }
            }
        }
    }

    if (!closed && o.cap == LineCap::Round) {
        P d0 = direction(0);
        P d1 = direction(n - 2);
        // Half a turn from the normal passes through -d0, behind the start. The end cap below
        // starts from the opposite normal and so passes through d1, ahead of the end.
        float start_angle = std::atan2(d0.x, -d0.y);  // the normal side
        round_fan(out, pts.front(), hw, start_angle, std::numbers::pi_v<float>, o.tolerance);
        float end_angle = std::atan2(-d1.x, d1.y);
        round_fan(out, pts.back(), hw, end_angle, std::numbers::pi_v<float>, o.tolerance);
    }
}

bool finite(P p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

PathBuilder PathBuilder::fill(FillOptions options)
{
    PathBuilder b;
    b.m_is_fill = true;
    b.m_fill = options;
    return b;
}

PathBuilder PathBuilder::stroke(StrokeOptions options)
{
    PathBuilder b;
    b.m_is_fill = false;
    b.m_stroke = options;
    return b;
}

PathBuilder PathBuilder::stroke(Pixels width)
{
    StrokeOptions o;
    o.line_width = width.value;
    return stroke(o);
}

// Returns the contour being drawn and starts one if needed. After close, the new contour begins
// where the previous one began; with no contours yet, it begins at (0, 0). The reference holds
// until another contour is added.
PathBuilder::Contour& PathBuilder::current_contour()
{
    if (!m_open) {
        P start = m_contours.empty() || m_contours.back().points.empty() ? P{0, 0} : m_contours.back().points.front();
        m_contours.push_back({{start}, false});
        m_open = true;
    }
    return m_contours.back();
}

PathBuilder& PathBuilder::move_to(Point<Pixels> to)
{
    m_contours.push_back({{to_f(to)}, false});
    m_open = true;
    return *this;
}

PathBuilder& PathBuilder::line_to(Point<Pixels> to)
{
    current_contour().points.push_back(to_f(to));
    return *this;
}

PathBuilder& PathBuilder::curve_to(Point<Pixels> to, Point<Pixels> control)
{
    Contour& c = current_contour();
    P p0 = c.points.back(), p1 = to_f(control), p2 = to_f(to);
    // A quadratic strays from a single chord by at most a quarter of this second difference;
    // cubic_bezier_to uses 0.75 of the larger of its two.
    int n = segments_for(length(p0 - p1 * 2.0f + p2) / 4, tolerance());
    for (int i = 1; i <= n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        float u = 1 - t;
        c.points.push_back(p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t));
    }
    return *this;
}

PathBuilder& PathBuilder::cubic_bezier_to(Point<Pixels> to, Point<Pixels> control_a, Point<Pixels> control_b)
{
    Contour& c = current_contour();
    P p0 = c.points.back(), p1 = to_f(control_a), p2 = to_f(control_b), p3 = to_f(to);
    float dd = std::max(length(p0 - p1 * 2.0f + p2), length(p1 - p2 * 2.0f + p3));
    int n = segments_for(dd * 0.75f, tolerance());
    for (int i = 1; i <= n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        float u = 1 - t;
        c.points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    return *this;
}

PathBuilder& PathBuilder::arc_to(Point<Pixels> radii, float x_rotation, bool large_arc, bool sweep, Point<Pixels> to)
{
    Contour& c = current_contour();
    const P p0 = c.points.back();
    const P p1 = to_f(to);
    float rx = std::abs(radii.x.value);
    float ry = std::abs(radii.y.value);
    if (p0 == p1)
        return *this;
    if (rx == 0 || ry == 0) {
        c.points.push_back(p1);
        return *this;
    }
    // Endpoint to centre parameterisation.
    const float cos_r = std::cos(x_rotation), sin_r = std::sin(x_rotation);
    const P half{(p0.x - p1.x) / 2, (p0.y - p1.y) / 2};
    const P q{cos_r * half.x + sin_r * half.y, -sin_r * half.x + cos_r * half.y};
    // Radii too small to span the endpoints are enlarged in proportion. Endpoints 20 apart with
    // both radii 5 give lambda = 4, so the radii double to 10.
    float lambda = (q.x * q.x) / (rx * rx) + (q.y * q.y) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    float num = rx * rx * ry * ry - rx * rx * q.y * q.y - ry * ry * q.x * q.x;
    float den = rx * rx * q.y * q.y + ry * ry * q.x * q.x;
    // Rounding can push num slightly below zero when the radii barely reach; the lower bound keeps
    // sqrt from returning NaN.
    float coef = den > 0 ? std::sqrt(std::max(0.0f, num / den)) : 0;
    // Two centres fit the same endpoints and radii; the sign picks the one that matches the flags.
    if (large_arc == sweep)
        coef = -coef;
    const P cq{coef * rx * q.y / ry, -coef * ry * q.x / rx};
    const P center{cos_r * cq.x - sin_r * cq.y + (p0.x + p1.x) / 2, sin_r * cq.x + cos_r * cq.y + (p0.y + p1.y) / 2};
    auto angle = [](P u, P v) {
        float a = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
        return a;
    };
    const P v0{(q.x - cq.x) / rx, (q.y - cq.y) / ry};
    const P v1{(-q.x - cq.x) / rx, (-q.y - cq.y) / ry};
    float theta = angle({1, 0}, v0);
    float delta = angle(v0, v1);
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi_v<float>;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi_v<float>;

    float r = std::max(rx, ry);
    float step_limit = r > tolerance() ? 2 * std::acos(1 - tolerance() / r) : std::numbers::pi_v<float>;
    int n = std::clamp(static_cast<int>(std::ceil(std::abs(delta) / step_limit)), 1, max_curve_segments);
    for (int i = 1; i < n; ++i) {
        float a = theta + delta * static_cast<float>(i) / static_cast<float>(n);
        P e{rx * std::cos(a), ry * std::sin(a)};
        c.points.push_back({cos_r * e.x - sin_r * e.y + center.x, sin_r * e.x + cos_r * e.y + center.y});
    }
    // The exact endpoint is stored instead of a computed one, so the next segment starts without
    // rounding drift.
    c.points.push_back(p1);
    return *this;
}

PathBuilder& PathBuilder::close()
{
    // The start point is not repeated: the flag is enough, since stroke_polyline wraps around by
    // itself.
    if (m_open) {
        m_contours.back().closed = true;
        m_open = false;
    }
    return *this;
}

PathBuilder& PathBuilder::add_polygon(std::span<const Point<Pixels>> points, bool closed)
{
    if (points.empty())
        return *this;
    move_to(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        line_to(points[i]);
    if (closed)
        close();
    return *this;
}

xstd::Result<ScenePath<Pixels>> PathBuilder::build() const
{
    for (const auto& contour : m_contours)
        for (P p : contour.points)
            if (!finite(p))
                return xstd::err(xstd::Error("UnsupportedParamater(non-finite coordinate)"));
    // The negated comparison also rejects NaN, for which line_width > 0 is false.
    if (!m_is_fill && !(m_stroke.line_width > 0 && std::isfinite(m_stroke.line_width)))
        return xstd::err(xstd::Error(fmt::format("UnsupportedParamater(line width {})", m_stroke.line_width)));
    if (!(tolerance() > 0))
        return xstd::err(xstd::Error(fmt::format("UnsupportedParamater(tolerance {})", tolerance())));

    Tessellation t;
    if (m_is_fill) {
        std::vector<std::vector<P>> polygons;
        for (const auto& contour : m_contours)
            if (contour.points.size() >= 3)
                polygons.push_back(contour.points);
        fill_slabs(polygons, m_fill.rule, t);
    } else {
        for (const auto& contour : m_contours)
            stroke_polyline(contour.points, contour.closed, m_stroke, t);
    }
    if (t.overflow)
        return xstd::err(xstd::Error("GeometryBuilder(TooManyVertices)"));
    return path_from_triangles(t.vertices, t.indices);
}

ScenePath<Pixels> path_from_triangles(std::span<const Point<float>> vertices, std::span<const std::uint16_t> indices)
{
    ScenePath<Pixels> path;
    if (vertices.empty())
        return path;
    auto px_point = [](P p) { return Point<Pixels>{Pixels(p.x), Pixels(p.y)}; };
    path.start = px_point(vertices.front());
    path.current = path.start;
    // Seeded with the first vertex rather than with a rectangle at the origin, which the bounds
    // could otherwise stretch to include.
    path.bounds = {path.start, {}};
    path.vertices.reserve(indices.size() / 3 * 3);
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            std::size_t index = indices[i + k];
            if (index >= vertices.size())
                xstd::panic(fmt::format("index out of bounds: the len is {} but the index is {}", vertices.size(), index));
            Point<Pixels> p = px_point(vertices[index]);
            path.bounds = path.bounds.union_with({p, {}});
            path.vertices.push_back({p, {0, 1}, {}});
        }
    }
    return path;
}

} // namespace rizu
