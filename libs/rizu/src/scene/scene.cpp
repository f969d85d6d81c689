/*
 * Collects the primitives of a frame, gives each a draw order and hands them out as batches.
 * Insertion clips a primitive against its mask, drops it if nothing is visible, and otherwise
 * stores it twice: in a list that finish later sorts, and in a copy list that keeps insertion
 * order. The paint operations index the copies and the layer bounds, which lets replay repeat a
 * range of an earlier scene. The order of calls is insertion or replay, then finish, then batches,
 * which merges the sorted lists; clear empties the scene for reuse.
 */
#include "rizu/scene.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "xstd/panic.hpp"

namespace rizu {

namespace {

// Maps a float to an integer whose ordinary comparison orders all floats, NaN included. For a
// negative value the shifts yield 0x7fffffff, which flips all bits but the sign, as larger
// magnitudes must sort lower. So -0.0 becomes -1 and sorts just below +0.0, which becomes 0.
std::int32_t total_key(float v)
{
    auto bits = std::bit_cast<std::int32_t>(v);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

float total_max(float a, float b) { return total_key(a) < total_key(b) ? b : a; }
float total_min(float a, float b) { return total_key(b) < total_key(a) ? b : a; }

// The visible part of `bounds` within the mask's bounds, compared under the
// total order of floats; the far corner never falls below the origin.
ScaledBounds clip(const ScaledBounds& bounds, const ScaledBounds& mask)
{
    // Bounds spanning x 10 to 30 under a mask spanning 20 to 25 give x = 20 and right = 25. Bounds
    // spanning 0 to 5 would have right raised to x = 20, making the width 0 and not negative.
    float x = total_max(bounds.origin.x.value, mask.origin.x.value);
    float y = total_max(bounds.origin.y.value, mask.origin.y.value);
    float right = total_max(total_min(bounds.right().value, mask.right().value), x);
    float bottom = total_max(total_min(bounds.bottom().value, mask.bottom().value), y);
    return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(right - x), ScaledPixels(bottom - y)}};
}

bounds_tree::Rect to_rect(const ScaledBounds& b)
{
    return {b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value};
}

// A shadow is clipped by the element it shades, not by its blurred extent.
const ScaledBounds& clip_bounds_of(const Shadow& s) { return s.element_bounds; }
template <typename P>
const ScaledBounds& clip_bounds_of(const P& p)
{
    return p.bounds;
}

} // namespace

// ---- fill ---------------------------------------------------------------------

Fill Fill::solid(Hsla color)
{
    Fill f;
    f.fill_type = Solid;
    f.color = color;
    return f;
}

Fill Fill::from_linear_gradient(const LinearGradient& g)
{
    Fill f;
    f.fill_type = Linear;
    f.linear_gradient.angle = g.angle;
    f.linear_gradient.color_space = static_cast<std::uint32_t>(g.color_space);
    f.linear_gradient.stop_count = std::min<std::uint32_t>(g.stop_count, max_color_stops);
    f.linear_gradient.color_stops = g.color_stops;
    return f;
}

Fill Fill::from_radial_gradient(const RadialGradient& g)
{
    Fill f;
    f.fill_type = Radial;
    f.radial_gradient.color_space = static_cast<std::uint32_t>(g.color_space);
    f.radial_gradient.stop_count = std::min<std::uint32_t>(g.stop_count, max_color_stops);
    f.radial_gradient.color_stops = g.color_stops;
    f.radial_gradient.shape = static_cast<std::uint32_t>(g.shape);
    return f;
}

Fill Fill::slash(Hsla color, float height)
{
    Fill f;
    f.fill_type = Slash;
    f.color = color;
    f.slash_pattern = {color, height};
    return f;
}

Fill Fill::checkerboard(Hsla color, float size)
{
    Fill f;
    f.fill_type = Checkerboard;
    f.color = color;
    f.checkerboard_pattern = {color, size};
    return f;
}

Fill Fill::from_background(const Background& background)
{
    // One overload per kind of background: adding an alternative that none of these accepts breaks
    // the build here instead of going unnoticed at run time.
    struct Convert {
        Fill operator()(const Hsla& c) const { return solid(c); }
        Fill operator()(const LinearGradient& g) const { return from_linear_gradient(g); }
        Fill operator()(const RadialGradient& g) const { return from_radial_gradient(g); }
        Fill operator()(const SlashPattern& p) const { return slash(p.color, p.height); }
        Fill operator()(const CheckerboardPattern& p) const { return checkerboard(p.color, p.size); }
    };
    return std::visit(Convert{}, background);
}

Fill Fill::shift_alpha(float factor) const
{
    // No shift (no opacity around) changes nothing: the common case.
    if (factor == 0)
        return *this;
    Fill f = *this;
    // The colours of the inactive kinds are shifted too, so no switch on fill_type is needed.
    f.color = color.shift_alpha(factor);
    for (auto& stop : f.linear_gradient.color_stops)
        stop = stop.shift_alpha(factor);
    for (auto& stop : f.radial_gradient.color_stops)
        stop = stop.shift_alpha(factor);
    f.slash_pattern.color = slash_pattern.color.shift_alpha(factor);
    f.checkerboard_pattern.color = checkerboard_pattern.color.shift_alpha(factor);
    return f;
}

// ---- insertion ------------------------------------------------------------------

std::optional<DrawOrder> Scene::order_for(const ScaledBounds& bounds, const ScaledMask& mask)
{
    ScaledBounds visible = clip(bounds, mask.bounds);
    if (!(visible.size.width.value > 0) || !(visible.size.height.value > 0))
        return std::nullopt;
    // Primitives in a layer take the order of the innermost one and do not touch the tree; their
    // relative order then comes from kind, second sort key and insertion order.
    if (!m_layer_stack.empty())
        return m_layer_stack.back();
    return m_tree.insert(to_rect(visible));
}

template <typename P>
void Scene::insert(P primitive, std::vector<P>& list, std::vector<P>& copies, PrimitiveKind kind)
{
    auto order = order_for(clip_bounds_of(primitive), primitive.content_mask);
    if (!order)
        return;
    primitive.order = *order;
    // Reached only by primitives that were kept, so a dropped one leaves no operation. The index
    // is read before the push_back and names the copy about to be added.
    m_paint_operations.push_back(
        {PaintOperation::Op::Primitive, kind, static_cast<std::uint32_t>(copies.size())});
    // Copied before the move below. finish reorders list, while copies keeps the positions the
    // operations refer to.
    copies.push_back(primitive);
    list.push_back(std::move(primitive));
}

void Scene::insert_primitive(Shadow p) { insert(std::move(p), m_shadows, m_shadow_copies, PrimitiveKind::Shadow); }
void Scene::insert_primitive(Quad p) { insert(std::move(p), m_quads, m_quad_copies, PrimitiveKind::Quad); }
void Scene::insert_primitive(Glass p) { insert(std::move(p), m_glasses, m_glass_copies, PrimitiveKind::Glass); }
void Scene::insert_primitive(ScenePath<ScaledPixels> p)
{
    insert(std::move(p), m_paths, m_path_copies, PrimitiveKind::Path);
}
void Scene::insert_primitive(Underline p)
{
    insert(std::move(p), m_underlines, m_underline_copies, PrimitiveKind::Underline);
}
void Scene::insert_primitive(MonochromeSprite p)
{
    insert(std::move(p), m_monochrome_sprites, m_monochrome_copies, PrimitiveKind::MonochromeSprite);
}
void Scene::insert_primitive(SubpixelSprite p)
{
    insert(std::move(p), m_subpixel_sprites, m_subpixel_copies, PrimitiveKind::SubpixelSprite);
}
void Scene::insert_primitive(PolychromeSprite p)
{
    p.reserved = 0;
    insert(std::move(p), m_polychrome_sprites, m_polychrome_copies, PrimitiveKind::PolychromeSprite);
}
void Scene::insert_primitive(Surface p) { insert(std::move(p), m_surfaces, m_surface_copies, PrimitiveKind::Surface); }

void Scene::push_layer(const ScaledBounds& bounds)
{
    // The layer gets its order on push, so primitives drawn in it later share that order wherever
    // they lie.
    m_layer_stack.push_back(m_tree.insert(to_rect(bounds)));
    m_paint_operations.push_back(
        {PaintOperation::Op::StartLayer, PrimitiveKind::Quad, static_cast<std::uint32_t>(m_layer_bounds.size())});
    m_layer_bounds.push_back(bounds);
}

void Scene::pop_layer()
{
    if (!m_layer_stack.empty())
        m_layer_stack.pop_back();
    m_paint_operations.push_back({PaintOperation::Op::EndLayer, PrimitiveKind::Quad, 0});
}

// ---- replay -----------------------------------------------------------------------

void Scene::replay_primitive(const PaintOperation& op, const Scene& previous)
{
    // The copies go through insert_primitive again, so they are clipped anew, get an order from
    // this scene's own tree or layer, and are recorded here, which lets this scene be replayed in
    // turn.
    switch (op.kind) {
    case PrimitiveKind::Shadow: insert_primitive(previous.m_shadow_copies[op.index]); break;
    case PrimitiveKind::Quad: insert_primitive(previous.m_quad_copies[op.index]); break;
    case PrimitiveKind::Glass: insert_primitive(previous.m_glass_copies[op.index]); break;
    case PrimitiveKind::Path: insert_primitive(previous.m_path_copies[op.index]); break;
    case PrimitiveKind::Underline: insert_primitive(previous.m_underline_copies[op.index]); break;
    case PrimitiveKind::MonochromeSprite: insert_primitive(previous.m_monochrome_copies[op.index]); break;
    case PrimitiveKind::SubpixelSprite: insert_primitive(previous.m_subpixel_copies[op.index]); break;
    case PrimitiveKind::PolychromeSprite: insert_primitive(previous.m_polychrome_copies[op.index]); break;
    case PrimitiveKind::Surface: insert_primitive(previous.m_surface_copies[op.index]); break;
    }
}

// Repeats the operations of previous from begin up to, but not including, end. previous must be a
// different scene, because the loop holds a reference into its operations while insertion appends
// to this scene's. A range that starts a layer without ending it leaves that layer open here.
void Scene::replay(std::size_t begin, std::size_t end, const Scene& previous)
{
    const std::size_t len = previous.m_paint_operations.size();
    if (begin > end)
        xstd::panic(fmt::format("slice index starts at {} but ends at {}", begin, end));
    if (end > len)
        xstd::panic(fmt::format("range end index {} out of range for slice of length {}", end, len));
    for (std::size_t i = begin; i < end; ++i) {
        const PaintOperation& op = previous.m_paint_operations[i];
        switch (op.op) {
        case PaintOperation::Op::Primitive: replay_primitive(op, previous); break;
        case PaintOperation::Op::StartLayer: push_layer(previous.m_layer_bounds[op.index]); break;
        case PaintOperation::Op::EndLayer: pop_layer(); break;
        }
    }
}

// ---- frame end ---------------------------------------------------------------------

namespace {

using SortKeys = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Sorts one run's keys, which share their order and arrive by index. A
// column of text is one run of thousands of glyphs whose tiles lie close
// together: counted into place, they cost one pass instead of a sort.
void sort_run(SortKeys::iterator first, SortKeys::iterator last)
{
    const auto n = static_cast<std::size_t>(last - first);
    if (n < 64) {
        std::sort(first, last);
        return;
    }
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max(), high = 0;
    for (auto it = first; it != last; ++it) {
        const auto second = static_cast<std::uint32_t>(it->first);
        low = std::min(low, second);
        high = std::max(high, second);
    }
    // Widened to size_t first, since a full 32-bit range plus one would wrap to 0.
    const std::size_t range = std::size_t{high} - low + 1;
    // A sparse range would cost more to clear and sum than a sort: 1000 keys are counted only if
    // their values span at most 5024.
    if (range > 4 * n + 1024) {
        std::sort(first, last);
        return;
    }
    std::vector<std::uint32_t> starts(range + 1, 0);
    // Counts go one slot up, so that after the running sum starts[v] is the number of smaller
    // keys, hence the first place for v. Tiles 7, 5, 7, 5 give starts of 0, 2, 2, 4: the 5s go to
    // places 0 and 1, the 7s to 2 and 3.
    for (auto it = first; it != last; ++it)
        ++starts[static_cast<std::uint32_t>(it->first) - low + 1];
    for (std::size_t i = 1; i <= range; ++i)
        starts[i] += starts[i - 1];
    SortKeys counted(n);
    // Keys of one value keep their order: their indices stay ascending.
    for (auto it = first; it != last; ++it)
        counted[starts[static_cast<std::uint32_t>(it->first) - low]++] = *it;
    std::copy(counted.begin(), counted.end(), first);
}

// Sorts a list by its order, then by a second key within an order, equal
// keys keeping their insertion order. A layer's primitives arrive together
// and share its order, so the list is a few runs of one order each: each run
// is sorted on its own, the runs are put in order as wholes, and each
// primitive (148 bytes for a sprite) is moved once.
template <class P, class SecondOf>
void sort_by_order(std::vector<P>& list, SecondOf second_of)
{
    // The order fills the upper 32 bits, so it decides first and the second key only among equals.
    auto key_of = [&](const P& p) { return (std::uint64_t{p.order} << 32) | std::uint64_t{second_of(p)}; };
    // Most lists arrive in order (a frame replays most of the last one): a
    // look costs less than a sort.
    if (std::is_sorted(list.begin(), list.end(), [&](const P& a, const P& b) { return key_of(a) < key_of(b); }))
        return;
    // Scratch lists of the frame's size, let go after the sort: kept, they
    // would hold a megabyte for a window full of text.
    SortKeys keys(list.size());
    struct Run {
        DrawOrder order;
        std::uint32_t begin, end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The original index travels with the key: it breaks ties and later says where to fetch
        // the primitive from.
        keys[i] = {key_of(list[i]), static_cast<std::uint32_t>(i)};
        if (runs.empty() || runs.back().order != list[i].order)
            runs.push_back({list[i].order, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
        runs.back().end = static_cast<std::uint32_t>(i + 1);
    }
    // Within a run the order is the same: the index breaks ties.
    for (const Run& run : runs)
        sort_run(keys.begin() + run.begin, keys.begin() + run.end);
    const bool runs_in_order =
        std::is_sorted(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.order < b.order; });
    if (!runs_in_order) {
        // Orders 5, 5, 3, 3, 5 make the runs 5, 3, 5, which become 3, 5, 5; the two runs of 5 are
        // then laid end to end and sorted as one group.
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.order < b.order; });
        SortKeys runs_sorted;
        runs_sorted.reserve(keys.size());
        // Runs of one order (a layer's primitives on both sides of a nested
        // layer) are merged by their second key.
        for (std::size_t r = 0; r < runs.size();) {
            const std::size_t group = runs_sorted.size();
            std::size_t e = r;
            for (; e < runs.size() && runs[e].order == runs[r].order; ++e)
                runs_sorted.insert(runs_sorted.end(), keys.begin() + runs[e].begin, keys.begin() + runs[e].end);
            if (e - r > 1)
                std::sort(runs_sorted.begin() + static_cast<std::ptrdiff_t>(group), runs_sorted.end());
            r = e;
        }
        keys.swap(runs_sorted);
    }
    // Place k takes the primitive at keys[k].second: each cycle of that
    // permutation is walked once, a place marked done as it is filled.
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].second == start)
            continue;
        // With sources 2, 0, 1 and a list A, B, C: A is held, C moves to place 0, B to place 2,
        // and A drops into place 1, giving C, A, B.
        P held = std::move(list[start]);
        std::size_t at = start;
        while (true) {
            // Storing at in its own slot marks the place as done, so the outer loop skips it
            // later.
            const std::size_t from = std::exchange(keys[at].second, static_cast<std::uint32_t>(at));
            if (from == start) {
                list[at] = std::move(held);
                break;
            }
            list[at] = std::move(list[from]);
            at = from;
        }
    }
}

} // namespace

// Must run before batches, which expects each list sorted by order. Sprites are also sorted by
// tile within an order; the other kinds keep insertion order there. The copy lists are left alone
// because the paint operations index them.
void Scene::finish()
{
    auto none = [](const auto&) { return std::uint32_t{0}; };
    auto tile = [](const auto& p) { return p.tile.tile_id; };
    sort_by_order(m_shadows, none);
    sort_by_order(m_quads, none);
    sort_by_order(m_glasses, none);
    sort_by_order(m_paths, none);
    sort_by_order(m_underlines, none);
    sort_by_order(m_monochrome_sprites, tile);
    sort_by_order(m_subpixel_sprites, tile);
    sort_by_order(m_polychrome_sprites, tile);
    sort_by_order(m_surfaces, none);
}

// Operations, layer bounds and copies have to go together, as the operations hold indices into the
// other two.
void Scene::clear()
{
    m_tree.clear();
    m_paint_operations.clear();
    m_layer_stack.clear();
    m_layer_bounds.clear();
    m_shadows.clear();
    m_quads.clear();
    m_glasses.clear();
    m_paths.clear();
    m_underlines.clear();
    m_monochrome_sprites.clear();
    m_subpixel_sprites.clear();
    m_polychrome_sprites.clear();
    m_surfaces.clear();
    m_shadow_copies.clear();
    m_quad_copies.clear();
    m_glass_copies.clear();
    m_path_copies.clear();
    m_underline_copies.clear();
    m_monochrome_copies.clear();
    m_subpixel_copies.clear();
    m_polychrome_copies.clear();
    m_surface_copies.clear();
}

// ---- batching --------------------------------------------------------------------

namespace {

// A uniform view of one list for the batcher: its length, the order of an
// element and, for sprites, its atlas texture.
struct ListView {
    PrimitiveKind kind;
    std::size_t size = 0;
    DrawOrder (*order_at)(const void* list, std::size_t i) = nullptr;
    std::optional<AtlasTextureId> (*texture_at)(const void* list, std::size_t i) = nullptr;
    // Borrowed, with its element type erased. The function pointers set by view_of cast it back,
    // so they fit only the type of list they were made for.
    const void* list = nullptr;
};

template <typename P>
ListView view_of(PrimitiveKind kind, const std::vector<P>& list)
{
    ListView v{kind, list.size(), nullptr, nullptr, &list};
    v.order_at = [](const void* l, std::size_t i) { return (*static_cast<const std::vector<P>*>(l))[i].order; };
    v.texture_at = [](const void* l, std::size_t i) -> std::optional<AtlasTextureId> {
        // Decided at compile time by whether P has a tile member, so kinds without one need no
        // texture field.
        if constexpr (requires(const P& p) { p.tile; })
            return (*static_cast<const std::vector<P>*>(l))[i].tile.texture_id;
        else
            return std::nullopt;
    };
    return v;
}

} // namespace

std::vector<PrimitiveBatch> Scene::batches() const
{
    std::vector<PrimitiveBatch> out;
    batches(out);
    return out;
}

// Merges the sorted lists by repeatedly taking the one with the smallest next key and emitting the
// longest run that may be drawn before another list is due. Results are appended to out, which is
// not cleared first.
void Scene::batches(std::vector<PrimitiveBatch>& out) const
{
    // The position in this array breaks ties between equal orders, so a shadow comes before a quad
    // of the same order, and moving an entry changes what is drawn first.
    const std::array<ListView, primitive_kind_count> lists = {
        view_of(PrimitiveKind::Shadow, m_shadows),
        view_of(PrimitiveKind::Quad, m_quads),
        view_of(PrimitiveKind::Glass, m_glasses),
        view_of(PrimitiveKind::Path, m_paths),
        view_of(PrimitiveKind::Underline, m_underlines),
        view_of(PrimitiveKind::MonochromeSprite, m_monochrome_sprites),
        view_of(PrimitiveKind::SubpixelSprite, m_subpixel_sprites),
        view_of(PrimitiveKind::PolychromeSprite, m_polychrome_sprites),
        view_of(PrimitiveKind::Surface, m_surfaces),
    };
    std::array<std::size_t, primitive_kind_count> cursor{};
    using Key = std::pair<DrawOrder, std::uint32_t>;
    // Finished lists get this key and so sort behind the rest; this relies on primitives having
    // smaller orders.
    constexpr DrawOrder exhausted = std::numeric_limits<DrawOrder>::max();

    while (true) {
        std::array<Key, primitive_kind_count> keys;
        for (std::size_t k = 0; k < primitive_kind_count; ++k) {
            bool done = cursor[k] >= lists[k].size;
            keys[k] = {done ? exhausted : lists[k].order_at(lists[k].list, cursor[k]), static_cast<std::uint32_t>(k)};
        }
        std::size_t smallest = static_cast<std::size_t>(std::min_element(keys.begin(), keys.end()) - keys.begin());
        if (cursor[smallest] >= lists[smallest].size)
            return;
        // The limit of the run: the second smallest key.
        Key limit{exhausted, std::numeric_limits<std::uint32_t>::max()};
        for (std::size_t k = 0; k < primitive_kind_count; ++k)
            if (k != smallest)
                limit = std::min(limit, keys[k]);

        const ListView& list = lists[smallest];
        std::size_t start = cursor[smallest];
        auto texture = list.texture_at(list.list, start);
        std::size_t end = start + 1;
        while (end < list.size) {
            // Quads of orders 1, 1, 4 and a path of order 2 give three batches: quads 0 to 2, the
            // path, then quads 2 to 3. A quad of order 4 also has to wait for a shadow of order 4,
            // whose kind comes first.
            Key key{list.order_at(list.list, end), static_cast<std::uint32_t>(smallest)};
            if (!(key < limit))
                break;
            // A batch names a single texture, so a change of texture ends it even where the order
            // would allow more.
            if (texture && list.texture_at(list.list, end) != texture)
                break;
            ++end;
        }
        out.push_back({list.kind, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), texture});
        cursor[smallest] = end;
    }
}

} // namespace rizu
