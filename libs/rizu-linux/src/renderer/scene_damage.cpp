#include "renderer/scene_damage.hpp"

#include "rizu/style.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace rizu_linux {

namespace {

// A 64-bit hash of raw bytes, eight at a time; the kind seeds it so that
// equal bytes of two kinds differ.
class DamageHasher {
public:
    explicit DamageHasher(std::uint64_t seed) : m_h(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    void bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        word(tail ^ (std::uint64_t{n} << 56));
    }
    template <typename T>
    void value(const T& v)
    {
        bytes(&v, sizeof(T));
    }
    std::uint64_t finish() const
    {
        std::uint64_t h = m_h;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }

private:
    void word(std::uint64_t w)
    {
        w *= 0x87C37B91114253D5ull;
        w = (w << 31) | (w >> 33);
        w *= 0x4CF5AD432745937Full;
        m_h ^= w;
        m_h = ((m_h << 27) | (m_h >> 37)) * 5 + 0x52DCE729;
    }
    std::uint64_t m_h;
};

struct FloatRect {
    float x0, y0, x1, y1;
};

FloatRect rect_of(const rizu::ScaledBounds& b)
{
    return {b.origin.x.value, b.origin.y.value, b.origin.x.value + b.size.width.value,
            b.origin.y.value + b.size.height.value};
}

FloatRect inflate(FloatRect r, float by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

FloatRect intersect(FloatRect a, FloatRect b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Where the shader places `r` under the transformation: the box of its corners.
FloatRect transformed(FloatRect r, const rizu::TransformationMatrix& t)
{
    if (t == rizu::TransformationMatrix::identity())
        return r;
    const auto& m = t.rotation_scale;
    float xs[4], ys[4];
    const float cx[4] = {r.x0, r.x1, r.x0, r.x1};
    const float cy[4] = {r.y0, r.y0, r.y1, r.y1};
    for (int i = 0; i < 4; ++i) {
        xs[i] = m[0][0] * cx[i] + m[0][1] * cy[i] + t.translation[0];
        ys[i] = m[1][0] * cx[i] + m[1][1] * cy[i] + t.translation[1];
    }
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

// Whole pixels around `r` with a pixel to spare for filtering; a NaN or
// an infinity damages the whole frame.
DamageRect snap(FloatRect r, std::int32_t width, std::int32_t height)
{
    const DamageRect whole{0, 0, width, height};
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        return whole;
    auto clamp = [](float v, std::int32_t hi) {
        return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(hi)));
    };
    DamageRect d{clamp(std::floor(r.x0) - 1, width), clamp(std::floor(r.y0) - 1, height),
                 clamp(std::ceil(r.x1) + 1, width), clamp(std::ceil(r.y1) + 1, height)};
    return d.empty() ? DamageRect{} : d;
}

DamageRect unite(const DamageRect& a, const DamageRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The parts of `r` (which may reach past the frame) that lie beyond an edge,
// moved to the far side where a wrapping sampler reads them.
std::vector<DamageRect> wrapped_parts(const DamageRect& r, std::int32_t width, std::int32_t height)
{
    struct Span {
        std::int32_t from, to;
        bool wrapped;
    };
    auto spans = [](std::int32_t lo, std::int32_t hi, std::int32_t size) {
        std::vector<Span> out{{std::max(lo, 0), std::min(hi, size), false}};
        if (lo < 0)
            out.push_back({std::max(lo + size, 0), size, true});
        if (hi > size)
            out.push_back({0, std::min(hi - size, size), true});
        return out;
    };
    std::vector<DamageRect> parts;
    for (const Span& x : spans(r.x0, r.x1, width))
        for (const Span& y : spans(r.y0, r.y1, height))
            if (x.wrapped || y.wrapped) {
                const DamageRect part{x.from, y.from, x.to, y.to};
                if (!part.empty())
                    parts.push_back(part);
            }
    return parts;
}

// A rectangle far past any frame, where whole pixels still fit in an int.
constexpr float kFar = 1 << 28;

DamageRect snap_unclamped(FloatRect r)
{
    auto whole = [](float v) { return static_cast<std::int32_t>(std::clamp(v, -kFar, kFar)); };
    return {whole(std::floor(r.x0)), whole(std::floor(r.y0)), whole(std::ceil(r.x1)), whole(std::ceil(r.y1))};
}

DamageRect clamped(const DamageRect& r, std::int32_t width, std::int32_t height)
{
    const DamageRect c{std::clamp(r.x0, 0, width), std::clamp(r.y0, 0, height), std::clamp(r.x1, 0, width),
                       std::clamp(r.y1, 0, height)};
    return c.empty() ? DamageRect{} : c;
}

bool touches_any(const std::vector<DamageRect>& rects, const DamageRect& r)
{
    return std::any_of(rects.begin(), rects.end(), [&](const DamageRect& x) { return touches(x, r); });
}

} // namespace

// Rectangles that touch are united until none do. Each one joins the kept
// ones, absorbing every kept one it touches (looking again once it grew), so
// the kept ones never touch each other. A few are compared with each other;
// more are found through a grid of cells, as a scrolled column moves thousands
// of glyphs that do not touch, and comparing each with all kept was quadratic.
void unite_touching(std::vector<DamageRect>& rects)
{
    constexpr std::size_t scan_limit = 64;
    if (rects.size() <= scan_limit) {
        std::vector<DamageRect> kept;
        kept.reserve(rects.size());
        for (DamageRect r : rects) {
            for (std::size_t i = 0; i < kept.size();) {
                if (!touches(kept[i], r)) {
                    ++i;
                    continue;
                }
                r = unite(r, kept[i]);
                kept[i] = kept.back();
                kept.pop_back();
                i = 0;
            }
            kept.push_back(r);
        }
        rects = std::move(kept);
        return;
    }

    DamageRect extent = rects.front();
    for (const DamageRect& r : rects)
        extent = unite(extent, r);
    constexpr std::int32_t cell = 64;
    const std::int64_t columns = (std::int64_t{extent.x1} - extent.x0) / cell + 1;
    const std::int64_t rows = (std::int64_t{extent.y1} - extent.y0) / cell + 1;
    // Cells of [a, b): an empty rectangle still has the cell of its corner.
    auto cells_of = [&](std::int32_t a, std::int32_t b, std::int32_t origin, std::int64_t count) {
        const std::int64_t first = (std::int64_t{a} - origin) / cell;
        const std::int64_t last = std::max(first, (std::int64_t{b} - 1 - origin) / cell);
        return std::pair(std::clamp<std::int64_t>(first, 0, count - 1), std::clamp<std::int64_t>(last, 0, count - 1));
    };
    std::vector<std::vector<std::uint32_t>> grid(static_cast<std::size_t>(columns * rows));
    std::vector<DamageRect> kept;
    std::vector<bool> alive;
    kept.reserve(rects.size());
    alive.reserve(rects.size());
    for (DamageRect r : rects) {
        for (bool grew = true; grew;) {
            grew = false;
            const auto [cx0, cx1] = cells_of(r.x0, r.x1, extent.x0, columns);
            const auto [cy0, cy1] = cells_of(r.y0, r.y1, extent.y0, rows);
            for (std::int64_t cy = cy0; cy <= cy1; ++cy)
                for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
                    auto& ids = grid[static_cast<std::size_t>(cy * columns + cx)];
                    for (std::size_t i = 0; i < ids.size();) {
                        const std::uint32_t id = ids[i];
                        if (!alive[id]) {
                            ids[i] = ids.back();
                            ids.pop_back();
                            continue;
                        }
                        if (touches(kept[id], r)) {
                            r = unite(r, kept[id]);
                            alive[id] = false;
                            grew = true;
                        }
                        ++i;
                    }
                }
        }
        const auto id = static_cast<std::uint32_t>(kept.size());
        kept.push_back(r);
        alive.push_back(true);
        const auto [cx0, cx1] = cells_of(r.x0, r.x1, extent.x0, columns);
        const auto [cy0, cy1] = cells_of(r.y0, r.y1, extent.y0, rows);
        for (std::int64_t cy = cy0; cy <= cy1; ++cy)
            for (std::int64_t cx = cx0; cx <= cx1; ++cx)
                grid[static_cast<std::size_t>(cy * columns + cx)].push_back(id);
    }
    rects.clear();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (alive[i])
            rects.push_back(kept[i]);
}

namespace {

// The cheapest pair is looked for among all pairs at most this many
// rectangles.
constexpr std::size_t exact_merge_limit = 32;

// Whether the union of `a` and `b` reaches into one of `keep_out` that
// neither of them does.
bool spills_into(const DamageRect& a, const DamageRect& b, const std::vector<DamageRect>& keep_out)
{
    if (keep_out.empty())
        return false;
    const DamageRect u = unite(a, b);
    return std::any_of(keep_out.begin(), keep_out.end(), [&](const DamageRect& k) {
        return touches(u, k) && !touches(a, k) && !touches(b, k);
    });
}

// Overlapping rectangles merge; then the pair whose union adds the fewest
// pixels merges until at most `limit` remain and no union adds fewer than
// `SceneDamage::pass_pixels`. Past a few dozen (the words of
// a changed list), neighbours in reading order are united in pairs first,
// those whose union adds few pixels before those far apart: neighbours in
// that order may lie in other columns, or hundreds of rows apart (a strip
// at the top of three scrolled columns, the new words at their bottom).
// A union that would reach into one of `keep_out` (glass that nothing
// changed for) is the last resort: redrawing a glass in part redraws all
// it reads.
void merge(std::vector<DamageRect>& rects, std::size_t limit, const std::vector<DamageRect>& keep_out = {})
{
    unite_touching(rects);
    constexpr std::int64_t any_cost = std::numeric_limits<std::int64_t>::max();
    std::int64_t allowed = SceneDamage::pass_pixels;
    for (bool careful = true; rects.size() > std::max(limit, exact_merge_limit);) {
        std::sort(rects.begin(), rects.end(), [](const DamageRect& a, const DamageRect& b) {
            return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
        });
        const std::size_t before = rects.size();
        std::size_t out = 0;
        for (std::size_t i = 0; i < rects.size();) {
            if (i + 1 < rects.size() && !(careful && spills_into(rects[i], rects[i + 1], keep_out)) &&
                (allowed == any_cost ||
                 unite(rects[i], rects[i + 1]).area() - rects[i].area() - rects[i + 1].area() <= allowed)) {
                rects[out++] = unite(rects[i], rects[i + 1]);
                i += 2;
            } else {
                rects[out++] = rects[i++];
            }
        }
        rects.resize(out);
        unite_touching(rects);
        // A round that joins few allows dearer unions in the next, so that
        // the rounds stay few.
        if (rects.size() > before - before / 8) {
            if (allowed != any_cost)
                allowed = allowed > any_cost / 8 ? any_cost : allowed * 8;
            else if (rects.size() == before)
                careful = false;
        }
    }
    constexpr std::int64_t spill_cost = std::int64_t{1} << 50;
    while (rects.size() > 1) {
        std::size_t bi = 0, bj = 1;
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                std::int64_t cost = unite(rects[i], rects[j]).area() - rects[i].area() - rects[j].area();
                if (spills_into(rects[i], rects[j], keep_out))
                    cost += spill_cost;
                if (cost < best) {
                    best = cost;
                    bi = i;
                    bj = j;
                }
            }
        if (rects.size() <= limit && best >= SceneDamage::pass_pixels)
            break;
        rects[bi] = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
        // A union may now overlap a third rectangle.
        unite_touching(rects);
    }
}

// The draw order is left out: it follows the depth of whatever lies under a
// primitive anywhere in its bounds, so it shifts for a composer or a
// scrollbar whenever the list under it scrolls, and their pixels stay.
// Whether the stacking changed is checked apart.
template <typename T>
std::uint64_t hash_record(rizu::PrimitiveKind kind, T record)
{
    record.order = 0;
    DamageHasher h(static_cast<std::uint64_t>(kind));
    h.value(record);
    return h.finish();
}

std::uint64_t hash_path(const rizu::ScenePath<rizu::ScaledPixels>& path)
{
    DamageHasher h(static_cast<std::uint64_t>(rizu::PrimitiveKind::Path));
    h.value(path.fill);
    h.value(path.bounds);
    h.value(path.content_mask);
    h.value(path.vertices.size());
    if (!path.vertices.empty())
        h.bytes(path.vertices.data(), path.vertices.size() * sizeof(path.vertices[0]));
    return h.finish();
}

// ---- moves ------------------------------------------------------------------

// Whether the pixels of a record follow a move of its bounds by whole rows:
// its shader reads its place only relative to its bounds and mask. Quads
// with a fill other than a plain colour or with dashes on their sides are
// left out.
template <typename T>
bool follows_moves(const T& r)
{
    if constexpr (requires { r.transformation; })
        if (!(r.transformation == rizu::TransformationMatrix::identity()))
            return false;
    if constexpr (std::is_same_v<T, rizu::Quad>) {
        if (r.fill.fill_type != rizu::Fill::Solid)
            return false;
        if (r.border_style != 0 && (r.border_widths.left.value > 0 || r.border_widths.right.value > 0))
            return false;
    }
    return true;
}

// Whether the rows an edge at `y` covers stay the same when it moves by
// whole rows: the rasteriser snaps vertices to a fine grid, and an edge
// through pixel centres covers them or not as the rounding of its place
// goes.
bool steady_edge(float y)
{
    const float f = y - std::floor(y);
    return std::abs(f - 0.5f) > 1.0f / 64;
}

bool steady_edges(const rizu::ScaledBounds& b)
{
    return steady_edge(b.origin.y.value) && steady_edge(b.origin.y.value + b.size.height.value);
}

// Whether the edges a record is drawn with are steady; a shadow is drawn
// over its bounds grown by three sigmas (its element's bounds when inset).
template <typename T>
bool steady_edges_of(const T& r)
{
    if constexpr (std::is_same_v<T, rizu::Shadow>) {
        if (r.inset != 0)
            return steady_edges(r.element_bounds);
        const float sigma = r.blur_radius;
        rizu::ScaledBounds grown = r.bounds;
        grown.origin.y.value += -3.0f * sigma;
        grown.size.height.value += 6.0f * sigma;
        return steady_edges(grown);
    } else {
        return steady_edges(r.bounds);
    }
}

// `v` moved by `dy` when the result is exactly a float: then every
// difference the shaders take between it and a moved pixel is the same as
// before the move.
bool move_exactly(float& v, std::int32_t dy)
{
    const double moved = double(v) + dy;
    const auto f = static_cast<float>(moved);
    if (double(f) != moved)
        return false;
    v = f;
    return true;
}

// The hash of `r` without its rows and its mask: what else a record moved
// with its clip keeps.
template <typename T>
std::uint64_t body_hash(rizu::PrimitiveKind kind, T r)
{
    r.bounds.origin.y.value = 0;
    if constexpr (std::is_same_v<T, rizu::Shadow>)
        r.element_bounds.origin.y.value = 0;
    r.content_mask = {};
    return hash_record(kind, r) ^ 0x7A61E3C5B2D49F08ull;
}

// The hash of `r` wherever it lies vertically: records that differ only
// in their row (glyphs of a scrolled line) share it.
template <typename T>
std::uint64_t level_hash(rizu::PrimitiveKind kind, T r)
{
    const float y = r.bounds.origin.y.value;
    r.bounds.origin.y.value = 0;
    if constexpr (std::is_same_v<T, rizu::Shadow>)
        r.element_bounds.origin.y.value -= y;
    return hash_record(kind, r) ^ 0x1F0E1D2C3B4A5968ull;
}

std::uint64_t mask_hash(const rizu::ScaledMask& mask)
{
    DamageHasher h(0x3A5C);
    h.value(mask);
    return h.finish();
}

// The rows over which a quad draws the same on every row: a solid fill,
// clear of its corners and of its top and bottom borders (with a pixel for
// the antialiasing), and of the rounded corners of its mask. Empty when none.
// A row is covered when its centre is, so whole rows within hold.
std::pair<float, float> even_rows(const rizu::Quad& q)
{
    if (!follows_moves(q))
        return {0, 0};
    const auto& w = q.border_widths;
    const FloatRect b = rect_of(q.bounds);
    const float r = q.corner_radii == rizu::ScaledCorners{}
                        ? 0.0f
                        : std::max(std::max(q.corner_radii.top_left.value, q.corner_radii.top_right.value),
                                   std::max(q.corner_radii.bottom_right.value, q.corner_radii.bottom_left.value));
    // A quad without corners or borders is drawn without antialiasing.
    const bool plain = r == 0 && w == rizu::ScaledEdges{};
    float top = plain ? b.y0 : b.y0 + std::max(r, w.top.value) + 1;
    float bottom = plain ? b.y1 : b.y1 - std::max(r, w.bottom.value) - 1;
    const FloatRect m = rect_of(q.content_mask.bounds);
    top = std::max(top, m.y0);
    bottom = std::min(bottom, m.y1);
    if (q.content_mask.has_corners()) {
        const FloatRect sdf = rect_of(q.content_mask.sdf_bounds);
        const float rm = q.content_mask.max_radius().value;
        top = std::max(top, sdf.y0 + rm + 1);
        bottom = std::min(bottom, sdf.y1 - rm - 1);
    }
    if (!(top < bottom) || !std::isfinite(top) || !std::isfinite(bottom))
        return {0, 0};
    return {top, bottom};
}

DamageRect moved_rect(const DamageRect& r, std::int32_t dy) { return {r.x0, r.y0 + dy, r.x1, r.y1 + dy}; }

} // namespace

namespace {

// Whether `rect` lies within `b` shrunk by `by` on every side.
bool holds(const rizu::ScaledBounds& b, float by, const DamageRect& rect)
{
    return b.origin.x.value + by <= static_cast<float>(rect.x0) && b.origin.y.value + by <= static_cast<float>(rect.y0) &&
           static_cast<float>(rect.x1) <= b.origin.x.value + b.size.width.value - by &&
           static_cast<float>(rect.y1) <= b.origin.y.value + b.size.height.value - by;
}

float largest(const rizu::ScaledCorners& c)
{
    return std::max({c.top_left.value, c.top_right.value, c.bottom_right.value, c.bottom_left.value, 0.0f});
}

float largest(const rizu::ScaledEdges& e)
{
    return std::max({e.top.value, e.right.value, e.bottom.value, e.left.value, 0.0f});
}

// Whether the quad's shader gives `rect` its solid fill colour as it is:
// past the rounded corners and the border, with a pixel of margin that
// keeps the edge's antialiasing away, and wholly inside its content mask.
bool shows_plain_fill(const rizu::Quad& quad, const DamageRect& rect)
{
    if (rect.empty() || quad.fill.fill_type != rizu::Fill::Solid ||
        !(quad.transformation == rizu::TransformationMatrix::identity()))
        return false;
    if (!holds(quad.bounds, largest(quad.corner_radii) + largest(quad.border_widths) + 1.0f, rect) ||
        !holds(quad.content_mask.bounds, 0.0f, rect))
        return false;
    const float mask_radius = largest(quad.content_mask.corner_radii);
    return !(mask_radius > 0.0f) || holds(quad.content_mask.sdf_bounds, mask_radius + 1.0f, rect);
}

} // namespace

DamageRect overlap(const DamageRect& a, const DamageRect& b)
{
    const DamageRect o{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return o.empty() ? DamageRect{} : o;
}

bool touches(const DamageRect& a, const DamageRect& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool contains(const DamageRect& outer, const DamageRect& inner)
{
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

std::int32_t whole_pixel(float v, bool up, std::int32_t hi)
{
    if (!std::isfinite(v))
        return v < 0 ? 0 : hi;
    return static_cast<std::int32_t>(std::clamp(up ? std::ceil(v) : std::floor(v), 0.0f, float(hi)));
}

bool paints_opaque(const rizu::Quad& quad, const DamageRect& rect)
{
    return quad.fill.color.a >= 1.0f && shows_plain_fill(quad, rect);
}

bool draws_nothing_in(const rizu::Quad& quad, const DamageRect& rect)
{
    return quad.fill.color.a == 0.0f && shows_plain_fill(quad, rect);
}

bool draws_nothing_in(const rizu::Shadow& shadow, const DamageRect& rect)
{
    // The shader fades an outer shadow out over the element's edge and
    // gives it no alpha a pixel inside.
    return !rect.empty() && shadow.inset == 0 &&
           shadow.transformation == rizu::TransformationMatrix::identity() &&
           holds(shadow.element_bounds, largest(shadow.element_corner_radii) + 1.0f, rect);
}

DamageRect glass_area(const rizu::Glass& g, std::int32_t width, std::int32_t height)
{
    return snap(intersect(transformed(rect_of(g.bounds), g.transformation), rect_of(g.content_mask.bounds)), width,
                height);
}

std::optional<DamageRect> glass_read_area(const rizu::Glass& g, const DamageRect& area)
{
    if (area.empty())
        return area;
    const bool identity = g.transformation == rizu::TransformationMatrix::identity();
    // The whole shape, of which `area` may show a part.
    const DamageRect shape = snap_unclamped(transformed(rect_of(g.bounds), g.transformation));
    float extra = 0, beyond_shape = 0;
    // Frosted glass reads straight under each pixel.
    if (g.glass_type != static_cast<std::uint32_t>(rizu::GlassType::Frosted)) {
        const float t = g.thickness_px;
        const float zoom = g.background_zoom;
        if (std::isnan(t) || !std::isfinite(zoom) || zoom <= 0)
            return std::nullopt;
        float offset = 0;
        if (t > 0) {
            // The steepest bend, at the rim, where the ray leaves nearly
            // along the surface: the offset is the refracted ray's slope
            // times at most nine thicknesses, longer for the colour fringes.
            const float eta = 1.0f / g.refractive_index;
            if (!std::isfinite(eta) || !std::isfinite(t) || eta <= 0 || eta > 1)
                return std::nullopt;
            offset = 9 * t * std::sqrt(1 - eta * eta) / eta * (1 + std::abs(g.chromatic_aberration) / 2);
        }
        const float w = static_cast<float>(shape.x1 - shape.x0), h = static_cast<float>(shape.y1 - shape.y0);
        // Zooming out reads from around the glass.
        extra = offset + (zoom < 1 ? (1 / zoom - 1) * std::max(w, h) / 2 : 0);
        // The bend points inward, away from the nearest side, and only
        // within a thickness of it: the read leaves the shape only where
        // it is longer than the rest of the shape is deep (a few pixels
        // spare for the derivatives the normal comes from).
        beyond_shape = identity && zoom >= 1 ? std::max(0.0f, offset + std::max(t, 0.0f) - std::min(w, h) + 4) : extra;
        if (!std::isfinite(extra))
            return std::nullopt;
    }
    auto grown_by = [](const DamageRect& r, float by) {
        return snap_unclamped({static_cast<float>(r.x0) - by, static_cast<float>(r.y0) - by,
                               static_cast<float>(r.x1) + by, static_cast<float>(r.y1) + by});
    };
    DamageRect read = overlap(grown_by(area, extra), grown_by(shape, beyond_shape + 1));
    // Reads are clamped into the clip where the glass has one.
    const FloatRect clip = rect_of(g.clip_bounds);
    if (identity && clip.x0 >= -5000.0f && std::isfinite(clip.x1) && std::isfinite(clip.y0) && std::isfinite(clip.y1)) {
        const DamageRect within = overlap(read, snap_unclamped(inflate(clip, 1)));
        if (!within.empty())
            read = within;
    }
    return read.empty() ? area : read;
}

std::int32_t SceneDamage::glass_reach(std::uint32_t width, std::uint32_t height)
{
    // The blur's texels are this many pixels apart.
    const double scale = std::max(double(std::max(width, 1u)) / std::max(width / 4, 1u),
                                  double(std::max(height, 1u)) / std::max(height / 4, 1u));
    return static_cast<std::int32_t>(std::ceil(14 * scale)) + 2;
}

struct SceneDamage::Region {
    std::uint64_t mask_hash = 0;
    // The clip's bounds; the whole pixels inside them within the frame, and
    // those they touch.
    Box mask;
    DamageRect rect, outer;
    std::int32_t dy = 0;
    std::int64_t votes = 0;

    // Where the moved pixels land: the clip but for the strip uncovered.
    DamageRect to() const
    {
        return dy < 0 ? DamageRect{rect.x0, rect.y0, rect.x1, rect.y1 + dy}
                      : DamageRect{rect.x0, rect.y0 + dy, rect.x1, rect.y1};
    }
    // Whether `e` is drawn within the clip and may move with it: clipped
    // to it, or to a clip inside it whose top and bottom cover the same
    // rows when moved.
    bool may_move(const Entry& e) const
    {
        if (e.level_hash == 0 || e.rect.y0 >= rect.y1)
            return false;
        if (e.mask_hash == mask_hash)
            return true;
        return e.steady_mask && mask.x0 <= e.mask.x0 && mask.y0 <= e.mask.y0 && e.mask.x1 <= mask.x1 &&
               e.mask.y1 <= mask.y1;
    }
    // The hash of `e` moved down by `by` rows as the clip's content: with
    // its mask moved too and cut to the clip. Within the pixels moved, a
    // record of the last scene so moved draws what a new one with the same
    // hash draws. Of the mask only what lies within them counts (the rest
    // is drawn again), and the rounded shape when it has one. None when
    // the moved places are not exactly floats.
    std::optional<std::uint64_t> key(const Entry& e, std::int32_t by, std::uint64_t tag) const
    {
        float y = e.y, element_y = e.element_y;
        rizu::ScaledMask m = e.clip;
        const bool shadow = e.kind == static_cast<std::uint32_t>(rizu::PrimitiveKind::Shadow);
        if (by != 0 && !(move_exactly(y, by) && (!shadow || move_exactly(element_y, by)) &&
                         move_exactly(m.bounds.origin.y.value, by) && move_exactly(m.sdf_bounds.origin.y.value, by)))
            return std::nullopt;
        if (!m.has_corners()) {
            m.sdf_bounds = {};
            m.corner_superellipse = 0;
        }
        const DamageRect t = to();
        FloatRect b = intersect(rect_of(m.bounds), {float(t.x0), float(t.y0), float(t.x1), float(t.y1)});
        if (!(b.x0 < b.x1 && b.y0 < b.y1))
            b = {0, 0, 0, 0};
        m.bounds = {{rizu::ScaledPixels(b.x0), rizu::ScaledPixels(b.y0)},
                    {rizu::ScaledPixels(b.x1 - b.x0), rizu::ScaledPixels(b.y1 - b.y0)}};
        DamageHasher h(tag);
        h.value(e.body_hash);
        h.value(y);
        h.value(element_y);
        h.value(m);
        return h.finish();
    }
};

// The frame's pixels inside a plain rectangular clip move when most of what
// it holds moved by the same whole number of rows. The last scene is then
// looked at as if it had been drawn moved, and compared with the new one
// as usual: the records clipped to it (or to a clip inside it that moved
// along) stand moved by the same rows, and what overlaps the clip without
// moving along is damaged where it was, where its pixels were moved to and
// where it is, unless it draws the same on every row of the clip (the
// clip's background). The strip the move uncovers and the pixels the clip
// covers in part are damaged too.
std::vector<SceneDamage::Region> SceneDamage::find_moves(const rizu::Scene& scene, const std::vector<Entry>& current,
                                                         std::vector<Entry>& last_moved, std::vector<Entry>& moved_now,
                                                         std::vector<DamageRect>& rects, std::int32_t width,
                                                         std::int32_t height) const
{
    const std::vector<Entry>& last = m_last;
    if (!scene.surfaces().empty())
        return {};
    // The last entries per level hash.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    absl::flat_hash_map<std::uint64_t, std::uint32_t> first_with;
    std::vector<std::uint32_t> next(last.size(), none);
    for (std::uint32_t i = 0; i < last.size(); ++i) {
        if (last[i].level_hash == 0 || !last[i].plain_mask)
            continue;
        auto [it, added] = first_with.try_emplace(last[i].level_hash, i);
        if (!added) {
            next[i] = it->second;
            it->second = i;
        }
    }
    if (first_with.empty())
        return {};
    // Each new record votes for the rows it may have moved by within its
    // clip: one per record of the last scene equal to it but for its row
    // (a few at most: the same glyph at the same place of many lines says
    // little).
    absl::flat_hash_map<std::pair<std::uint64_t, std::int32_t>, std::int64_t> votes;
    absl::flat_hash_map<std::uint64_t, Box> masks;
    for (const Entry& e : current) {
        if (e.level_hash == 0 || !e.plain_mask)
            continue;
        auto it = first_with.find(e.level_hash);
        if (it == first_with.end())
            continue;
        int seen = 0;
        for (std::uint32_t o = it->second; o != none && seen < 4; o = next[o], ++seen) {
            const double dy = double(e.y) - double(last[o].y);
            if (dy != std::floor(dy) || std::abs(dy) >= height)
                continue;
            ++votes[{e.mask_hash, static_cast<std::int32_t>(dy)}];
            masks.try_emplace(e.mask_hash, e.mask);
        }
    }
    std::vector<Region> candidates;
    for (const auto& [key, count] : votes) {
        if (key.second == 0 || count < 4)
            continue;
        auto still = votes.find({key.first, 0});
        if (still != votes.end() && still->second >= count)
            continue;
        Region r;
        r.mask_hash = key.first;
        r.mask = masks.at(key.first);
        r.dy = key.second;
        r.votes = count;
        candidates.push_back(r);
    }
    // The clip's most voted move first.
    std::sort(candidates.begin(), candidates.end(), [](const Region& a, const Region& b) {
        return a.votes != b.votes ? a.votes > b.votes
                                  : (a.mask_hash != b.mask_hash ? a.mask_hash < b.mask_hash : a.dy < b.dy);
    });

    absl::flat_hash_set<std::uint64_t> last_hashes, current_hashes;
    if (!candidates.empty()) {
        last_hashes.reserve(last.size());
        for (const Entry& e : last)
            last_hashes.insert(e.hash);
        current_hashes.reserve(current.size());
        for (const Entry& e : current)
            current_hashes.insert(e.hash);
    }
    // The row where the clip's moving content ends: below it every record
    // of either scene within the clip is drawn the same at the same place
    // in the other, and none reaches across it. The clip's bottom when
    // nothing stays.
    auto moving_rows_end = [&](const Region& g) {
        std::int32_t end = g.rect.y0;
        std::vector<std::pair<std::int32_t, std::int32_t>> kept;
        auto look = [&](const std::vector<Entry>& entries, const absl::flat_hash_set<std::uint64_t>& other) {
            for (const Entry& e : entries) {
                if (e.rect.empty() || !g.may_move(e))
                    continue;
                if (other.contains(e.hash))
                    kept.emplace_back(e.rect.y0, e.rect.y1);
                else
                    end = std::max(end, e.rect.y1);
            }
        };
        look(last, current_hashes);
        look(current, last_hashes);
        std::sort(kept.begin(), kept.end());
        for (std::size_t i = 0; i < kept.size() && kept[i].first < end; ++i)
            end = std::max(end, kept[i].second);
        return std::min(end, g.rect.y1);
    };
    constexpr std::size_t max_regions = 8;
    std::vector<Region> regions;
    std::vector<std::uint64_t> tags;
    std::vector<DamageRect> dirty;
    // Each candidate looks at every last entry: a few are tried.
    constexpr std::size_t max_tried = 16;
    std::size_t tried = 0;
    for (Region& g : candidates) {
        if (regions.size() == max_regions || tried == max_tried)
            break;
        if (std::any_of(regions.begin(), regions.end(), [&](const Region& r) { return r.mask_hash == g.mask_hash; }))
            continue;
        g.rect = {whole_pixel(g.mask.x0, true, width), whole_pixel(g.mask.y0, true, height),
                  whole_pixel(g.mask.x1, false, width), whole_pixel(g.mask.y1, false, height)};
        g.outer = {whole_pixel(g.mask.x0, false, width), whole_pixel(g.mask.y0, false, height),
                   whole_pixel(g.mask.x1, true, width), whole_pixel(g.mask.y1, true, height)};
        if (g.rect.empty() || std::abs(g.dy) >= g.rect.y1 - g.rect.y0)
            continue;
        if (std::any_of(regions.begin(), regions.end(), [&](const Region& r) { return touches(r.outer, g.outer); }))
            continue;
        // What stays in place below the content that moved (the end of a
        // reply kept scrolled to its bottom while it grows) keeps its pixels.
        const std::int32_t end = moving_rows_end(g);
        if (end < g.rect.y1) {
            if (end - g.rect.y0 <= std::abs(g.dy))
                continue;
            g.rect.y1 = end;
            g.outer.y1 = end;
        }
        ++tried;
        // Damage: the strip uncovered, and the pixels the clip covers in part.
        std::vector<DamageRect> damage;
        const DamageRect to = g.to();
        damage.push_back(g.dy < 0 ? DamageRect{g.rect.x0, to.y1, g.rect.x1, g.rect.y1}
                                  : DamageRect{g.rect.x0, g.rect.y0, g.rect.x1, to.y0});
        damage.push_back({g.outer.x0, g.outer.y0, g.outer.x1, g.rect.y0});
        damage.push_back({g.outer.x0, g.rect.y1, g.outer.x1, g.outer.y1});
        damage.push_back({g.outer.x0, g.rect.y0, g.rect.x0, g.rect.y1});
        damage.push_back({g.rect.x1, g.rect.y0, g.outer.x1, g.rect.y1});
        std::vector<std::pair<std::uint32_t, std::uint64_t>> along;
        DamageHasher tag_hash(0x6D0F);
        tag_hash.value(g.mask_hash);
        tag_hash.value(g.dy);
        const std::uint64_t tag = tag_hash.finish();
        for (std::uint32_t i = 0; i < last.size(); ++i) {
            const Entry& e = last[i];
            if (g.may_move(e))
                if (auto key = g.key(e, g.dy, tag)) {
                    along.push_back({i, *key});
                    continue;
                }
            if (!touches(e.rect, g.rect) || (e.even_y0 <= float(g.rect.y0) && float(g.rect.y1) <= e.even_y1))
                continue;
            damage.push_back(overlap(e.rect, g.rect));
            damage.push_back(overlap(moved_rect(e.rect, g.dy), g.rect));
        }
        // Worth it unless most of the clip is drawn again all the same.
        std::vector<DamageRect> united;
        for (const DamageRect& d : damage)
            if (!d.empty())
                united.push_back(d);
        unite_touching(united);
        std::int64_t area = 0;
        for (const DamageRect& d : united)
            area += d.area();
        if (area * 4 > g.rect.area() * 3)
            continue;
        // The last scene as if drawn moved.
        if (regions.empty())
            last_moved = last;
        for (const auto& [i, key] : along) {
            Entry& e = last_moved[i];
            e.hash = key;
            e.rect = overlap(moved_rect(e.rect, g.dy), g.outer);
        }
        for (const DamageRect& d : damage)
            if (!d.empty())
                dirty.push_back(d);
        regions.push_back(g);
        tags.push_back(tag);
    }
    if (regions.empty())
        return {};
    // The new records in a moved clip, compared as they are.
    moved_now = current;
    for (Entry& e : moved_now)
        for (std::size_t k = 0; k < regions.size(); ++k)
            if (regions[k].may_move(e)) {
                if (auto key = regions[k].key(e, 0, tags[k]))
                    e.hash = *key;
                break;
            }
    rects.insert(rects.end(), dirty.begin(), dirty.end());
    return regions;
}

std::vector<DamageRect> SceneDamage::update(const rizu::Scene& scene, std::uint32_t width, std::uint32_t height)
{
    const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(width, std::numeric_limits<std::int32_t>::max()));
    const auto h = static_cast<std::int32_t>(std::min<std::uint32_t>(height, std::numeric_limits<std::int32_t>::max()));
    const DamageRect whole{0, 0, w, h};

    std::vector<Entry> current;
    current.reserve(m_last.size() + 16);
    auto add = [&](std::uint64_t hash, FloatRect extent, const rizu::ScaledMask& mask,
                   const rizu::TransformationMatrix& t, rizu::DrawOrder order) -> Entry& {
        current.push_back({hash, snap(intersect(transformed(extent, t), rect_of(mask.bounds)), w, h), order});
        Entry& e = current.back();
        e.mask_hash = mask_hash(mask);
        const FloatRect m = rect_of(mask.bounds);
        e.mask = {m.x0, m.y0, m.x1, m.y1};
        return e;
    };
    using K = rizu::PrimitiveKind;
    // What a move of the frame's pixels needs to know of a record.
    auto note = [](Entry& e, K kind, const auto& r) {
        if (!follows_moves(r) || !steady_edges_of(r))
            return;
        e.level_hash = level_hash(kind, r);
        e.body_hash = body_hash(kind, r);
        e.y = r.bounds.origin.y.value;
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, rizu::Shadow>)
            e.element_y = r.element_bounds.origin.y.value;
        e.clip = r.content_mask;
        e.plain_mask = !r.content_mask.has_corners();
        e.steady_mask = steady_edges(r.content_mask.bounds);
    };
    const rizu::TransformationMatrix identity;
    // A record byte for byte the same as one of the last scene has its
    // entry: most of a frame (all but a typed glyph, say) is taken over
    // instead of hashed again. The lists are walked side by side; a record
    // that matches none near the walk's place in the last list is new, and
    // one a few places ahead skips the last records before it, gone.
    const bool reuse = m_width == width && m_height == height;
    const std::array<std::size_t, rizu::primitive_kind_count> last_first = m_first;
    // For each entry, the last entry it was taken over from.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> taken_over;
    taken_over.reserve(m_last.size() + 16);
    std::size_t made = 0;
    auto each = [&](K kind, const auto& records, auto& last_records, auto make) {
        const auto k = static_cast<std::size_t>(kind);
        m_first[k] = current.size();
        const std::size_t last_end = k + 1 < last_first.size() ? last_first[k + 1] : m_last.size();
        const std::size_t last_count =
            reuse && last_end <= m_last.size() ? std::min(last_records.size(), last_end - last_first[k]) : 0;
        auto same = [&](const auto& r, std::size_t i) {
            return std::memcmp(&r, &last_records[i], sizeof(r)) == 0;
        };
        // Looking ahead stops while nothing is found (a scroll moved every record).
        constexpr std::size_t look_ahead = 8, give_up = 64;
        std::size_t at = 0, misses = 0;
        for (const auto& r : records) {
            std::size_t hit = last_count;
            if (at < last_count && same(r, at))
                hit = at;
            else if (misses < give_up)
                for (std::size_t i = at + 1; i < std::min(at + 1 + look_ahead, last_count); ++i)
                    if (same(r, i)) {
                        hit = i;
                        break;
                    }
            if (hit < last_count) {
                current.push_back(m_last[last_first[k] + hit]);
                taken_over.push_back(static_cast<std::uint32_t>(last_first[k] + hit));
                at = hit + 1;
                misses = 0;
            } else {
                make(r);
                taken_over.push_back(none);
                ++made;
                ++misses;
            }
        }
        last_records.assign(records.begin(), records.end());
    };
    each(K::Shadow, scene.shadows(), m_last_shadows, [&](const rizu::Shadow& s) {
        // The blur spreads three sigmas past the shape.
        FloatRect extent = inflate(rect_of(s.bounds), 3 * std::abs(s.blur_radius) + 1);
        FloatRect element = rect_of(s.element_bounds);
        extent = {std::min(extent.x0, element.x0), std::min(extent.y0, element.y0), std::max(extent.x1, element.x1),
                  std::max(extent.y1, element.y1)};
        note(add(hash_record(K::Shadow, s), extent, s.content_mask, s.transformation, s.order), K::Shadow, s);
    });
    each(K::Quad, scene.quads(), m_last_quads, [&](const rizu::Quad& q) {
        Entry& e = add(hash_record(K::Quad, q), rect_of(q.bounds), q.content_mask, q.transformation, q.order);
        note(e, K::Quad, q);
        std::tie(e.even_y0, e.even_y1) = even_rows(q);
    });
    each(K::Glass, scene.glasses(), m_last_glasses, [&](const rizu::Glass& g) {
        add(hash_record(K::Glass, g), rect_of(g.bounds), g.content_mask, g.transformation, g.order);
    });
    // Paths hold their vertices apart: they are few, and always hashed.
    m_first[static_cast<std::size_t>(K::Path)] = current.size();
    for (const auto& p : scene.paths()) {
        add(hash_path(p), rect_of(p.bounds), p.content_mask, identity, p.order);
        taken_over.push_back(none);
        ++made;
    }
    each(K::Underline, scene.underlines(), m_last_underlines, [&](const rizu::Underline& u) {
        note(add(hash_record(K::Underline, u), inflate(rect_of(u.bounds), std::abs(u.thickness) + 2), u.content_mask,
                 identity, u.order),
             K::Underline, u);
    });
    each(K::MonochromeSprite, scene.monochrome_sprites(), m_last_monochrome, [&](const rizu::MonochromeSprite& s) {
        note(add(hash_record(K::MonochromeSprite, s), rect_of(s.bounds), s.content_mask, s.transformation, s.order),
             K::MonochromeSprite, s);
    });
    each(K::SubpixelSprite, scene.subpixel_sprites(), m_last_subpixel, [&](const rizu::SubpixelSprite& s) {
        note(add(hash_record(K::SubpixelSprite, s), rect_of(s.bounds), s.content_mask, s.transformation, s.order),
             K::SubpixelSprite, s);
    });
    each(K::PolychromeSprite, scene.polychrome_sprites(), m_last_polychrome, [&](const rizu::PolychromeSprite& s) {
        note(add(hash_record(K::PolychromeSprite, s), rect_of(s.bounds), s.content_mask, s.transformation, s.order),
             K::PolychromeSprite, s);
    });
    m_first[static_cast<std::size_t>(K::Surface)] = current.size();
    for (std::size_t k = 0; k + 1 < m_first.size(); ++k)
        for (std::size_t i = m_first[k]; i < m_first[k + 1]; ++i)
            current[i].kind = static_cast<std::uint32_t>(k);

    std::vector<DamageRect> rects;
    std::vector<DamageMove> moves;
    if (!m_valid || width != m_width || height != m_height) {
        rects.push_back(whole);
    } else {
        std::vector<Entry> last_moved, moved_now;
        // Content that moved changed the bytes of its records: with
        // fewer than the votes a move needs, drawing what changed is all.
        const std::vector<Region> regions =
            made < 4 ? std::vector<Region>{} : find_moves(scene, current, last_moved, moved_now, rects, w, h);
        for (const Region& region : regions)
            moves.push_back({region.to(), region.dy});
        if (regions.empty())
            match(m_last, current, rects, &taken_over);
        else
            match(last_moved, moved_now, rects);
        // Pixels left undrawn last time, where they stand and where a
        // move takes them.
        for (const DamageRect& o : m_owed) {
            rects.push_back(o);
            for (const DamageMove& m : moves) {
                if (touches(o, m.from()))
                    rects.push_back(overlap(moved_rect(o, m.dy), m.to));
            }
        }
        unite_touching(rects);
        // Each glass's area, and the backdrop around it that its blur reads
        // (with the far sides where that wraps): a glass is drawn again,
        // with all of that, only when something changed within it, another
        // glass drawn again included.
        struct GlassReach {
            DamageRect area, backdrop;
            std::vector<DamageRect> far_sides;
        };
        const std::int32_t blur_reach = glass_reach(width, height);
        std::vector<GlassReach> glasses;
        glasses.reserve(scene.glasses().size());
        for (const auto& g : scene.glasses()) {
            const DamageRect area = glass_area(g, w, h);
            if (area.empty())
                continue;
            const std::optional<DamageRect> read = glass_read_area(g, area);
            if (!read) {
                glasses.push_back({area, whole, {}});
                continue;
            }
            const std::int32_t r = blur_reach;
            const DamageRect reach{read->x0 - r, read->y0 - r, read->x1 + r, read->y1 + r};
            glasses.push_back({area, unite(area, clamped(reach, w, h)), wrapped_parts(reach, w, h)});
        }
        std::vector<bool> redrawn(glasses.size(), false);
        std::vector<DamageRect> changed = rects, backdrops;
        // Moved pixels changed too.
        for (const DamageMove& move : moves)
            changed.push_back(move.to);
        struct FarSide {
            DamageRect part, backdrop;
        };
        std::vector<FarSide> far_sides;
        auto redraw = [&](std::size_t i) {
            redrawn[i] = true;
            changed.push_back(glasses[i].area);
            backdrops.push_back(glasses[i].backdrop);
            rects.push_back(glasses[i].backdrop);
            for (const DamageRect& part : glasses[i].far_sides)
                far_sides.push_back({part, glasses[i].backdrop});
        };
        auto spread = [&] {
            for (bool again = true; again;) {
                again = false;
                for (std::size_t i = 0; i < glasses.size(); ++i) {
                    if (redrawn[i])
                        continue;
                    const GlassReach& g = glasses[i];
                    // Something changed where it reads, or the backdrop
                    // drawn again for another glass covers it.
                    if (touches_any(changed, g.backdrop) || touches_any(backdrops, g.area) ||
                        std::any_of(g.far_sides.begin(), g.far_sides.end(),
                                    [&](const DamageRect& p) { return touches_any(changed, p); })) {
                        redraw(i);
                        again = true;
                    }
                }
            }
        };
        if (!changed.empty())
            spread();
        // Unions keep out of the glass left alone where they can; one that
        // reaches into it all the same draws it again too.
        for (bool again = true; again;) {
            std::vector<DamageRect> keep_out;
            for (std::size_t i = 0; i < glasses.size(); ++i)
                if (!redrawn[i])
                    keep_out.push_back(glasses[i].area);
            merge(rects, max_rects, keep_out);
            again = false;
            for (std::size_t i = 0; i < glasses.size(); ++i)
                if (!redrawn[i] && touches_any(rects, glasses[i].area)) {
                    redraw(i);
                    again = true;
                }
            if (again)
                spread();
        }
        // The far side is read as the last frame left it (the blur reads
        // the frame as drawn so far): that holds unless it changes in
        // another pass than the glass's own.
        for (const FarSide& far : far_sides) {
            if (std::any_of(rects.begin(), rects.end(),
                            [&](const DamageRect& r) {
                                return touches(r, far.part) && !(contains(r, far.part) && contains(r, far.backdrop));
                            }) ||
                std::any_of(moves.begin(), moves.end(),
                            [&](const DamageMove& move) { return touches(move.to, far.part); })) {
                rects.assign(1, whole);
                break;
            }
        }
        // Past most of the frame, one pass over all of it is cheaper.
        std::int64_t total = 0;
        for (const DamageRect& r : rects)
            total += r.area();
        if (total * 10 > whole.area() * 6)
            rects.assign(1, whole);
        if (rects.size() == 1 && rects[0] == whole)
            moves.clear();
    }
    m_owed.clear();
    m_moves = std::move(moves);
    m_last = std::move(current);
    m_width = width;
    m_height = height;
    m_valid = true;
    return rects;
}

void SceneDamage::match(const std::vector<Entry>& last, const std::vector<Entry>& current,
                        std::vector<DamageRect>& rects, const std::vector<std::uint32_t>* taken_over)
{
    // Entries in drawing order: by draw order, a lower kind first, then as
    // listed (each kind's list is sorted by draw order).
    auto in_drawing_order = [](const std::vector<Entry>& entries) {
        std::vector<std::uint32_t> order(entries.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The entries stand kind by kind, each kind's by draw order as the
        // scene sorts them: merged kind after kind, in one pass each.
        std::vector<std::uint32_t> kind_starts;
        bool listed = true;
        for (std::uint32_t i = 1; i < entries.size() && listed; ++i) {
            if (entries[i].kind != entries[i - 1].kind) {
                listed = entries[i].kind > entries[i - 1].kind;
                kind_starts.push_back(i);
            } else {
                listed = entries[i].order >= entries[i - 1].order;
            }
        }
        if (listed) {
            kind_starts.push_back(static_cast<std::uint32_t>(entries.size()));
            auto by_order = [&](std::uint32_t a, std::uint32_t b) { return entries[a].order < entries[b].order; };
            for (std::size_t k = 0; k + 1 < kind_starts.size(); ++k)
                std::inplace_merge(order.begin(), order.begin() + kind_starts[k], order.begin() + kind_starts[k + 1],
                                   by_order);
            return order;
        }
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const Entry& x = entries[a];
            const Entry& y = entries[b];
            if (x.order != y.order)
                return x.order < y.order;
            return x.kind != y.kind ? x.kind < y.kind : a < b;
        });
        return order;
    };
    const std::vector<std::uint32_t> last_order = in_drawing_order(last);
    // Where each last entry stands in drawing order, and per hash the last
    // entries with it, earliest drawn first.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> rank(last.size()), next(last.size(), none);
    // Entries taken over are matched already: only the others are looked up.
    std::vector<bool> taken(last.size(), false);
    std::size_t looked_up = last.size();
    if (taken_over)
        for (std::uint32_t was : *taken_over)
            if (was != none && was < last.size() && !taken[was]) {
                taken[was] = true;
                --looked_up;
            }
    absl::flat_hash_map<std::uint64_t, std::uint32_t> first_with;
    first_with.reserve(looked_up);
    for (std::uint32_t r = static_cast<std::uint32_t>(last_order.size()); r-- > 0;) {
        const std::uint32_t i = last_order[r];
        rank[i] = r;
        if (taken[i])
            continue;
        auto [it, added] = first_with.try_emplace(last[i].hash, i);
        if (!added) {
            next[i] = it->second;
            it->second = i;
        }
    }
    std::vector<bool> kept(last.size(), false);
    // The unchanged entries drawn in the same order as before keep their
    // stacking among themselves; one drawn before an entry it was drawn
    // after is damaged, and every pixel outside the damage is then covered
    // by the same entries in the same order.
    std::int64_t latest = -1;
    for (std::uint32_t i : in_drawing_order(current)) {
        const Entry& e = current[i];
        std::uint32_t was = taken_over && i < taken_over->size() ? (*taken_over)[i] : none;
        if (was == none || was >= last.size()) {
            auto it = first_with.find(e.hash);
            if (it == first_with.end() || it->second == none) {
                if (!e.rect.empty())
                    rects.push_back(e.rect);
                continue;
            }
            was = it->second;
            it->second = next[was];
        }
        kept[was] = true;
        if (rank[was] < latest) {
            if (!e.rect.empty())
                rects.push_back(e.rect);
            if (!last[was].rect.empty() && !(last[was].rect == e.rect))
                rects.push_back(last[was].rect);
        } else {
            latest = rank[was];
        }
    }
    // What went away leaves its area to be drawn over.
    for (std::size_t i = 0; i < last.size(); ++i)
        if (!kept[i] && !last[i].rect.empty())
            rects.push_back(last[i].rect);
}

bool SceneDamage::may_draw_in(rizu::PrimitiveKind kind, std::uint32_t start, std::uint32_t end,
                              const DamageRect& rect) const
{
    const auto k = static_cast<std::size_t>(kind);
    // Kinds without entries (surfaces) are not known to stay out.
    if (k >= m_first.size() || kind == rizu::PrimitiveKind::Surface)
        return true;
    const std::size_t limit = k + 1 < m_first.size() ? m_first[k + 1] : m_last.size();
    for (std::size_t i = m_first[k] + start; i < m_first[k] + end && i < limit; ++i) {
        const DamageRect& r = m_last[i].rect;
        if (!r.empty() && r.x0 < rect.x1 && rect.x0 < r.x1 && r.y0 < rect.y1 && rect.y0 < r.y1)
            return true;
    }
    return false;
}

void SceneDamage::primitives_in(rizu::PrimitiveKind kind, const DamageRect& rect,
                                std::vector<std::uint32_t>& out) const
{
    const auto k = static_cast<std::size_t>(kind);
    if (k >= m_first.size())
        return;
    const std::size_t first = m_first[k];
    const std::size_t limit = k + 1 < m_first.size() ? m_first[k + 1] : m_last.size();
    for (std::size_t i = first; i < limit; ++i) {
        const DamageRect& r = m_last[i].rect;
        if (!r.empty() && r.x0 < rect.x1 && rect.x0 < r.x1 && r.y0 < rect.y1 && rect.y0 < r.y1)
            out.push_back(static_cast<std::uint32_t>(i - first));
    }
}

} // namespace rizu_linux
