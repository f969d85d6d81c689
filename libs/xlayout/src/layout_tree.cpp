#include "xlayout/layout_tree.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <xstd/panic.hpp>
#include <xstd/stack_room.hpp>

#include "node.hpp"

namespace xlayout {

namespace {

// Above the version of every slot a clear gave back, in any tree: a slot
// made again at the same index starts past it, so an id of the slot given
// back never matches the new node.
std::atomic<std::uint32_t> g_given_back_versions{0};

} // namespace

LayoutTree::LayoutTree() = default;
LayoutTree::LayoutTree(std::size_t capacity) { m_nodes.reserve(capacity); }
LayoutTree::~LayoutTree() = default;
LayoutTree::LayoutTree(LayoutTree&&) noexcept = default;
LayoutTree& LayoutTree::operator=(LayoutTree&&) noexcept = default;

LayoutTree::Node& LayoutTree::node(NodeId id)
{
    return const_cast<Node&>(static_cast<const LayoutTree*>(this)->node(id));
}

const LayoutTree::Node& LayoutTree::node(NodeId id) const
{
    if (id.index() >= m_nodes.size() || m_nodes[id.index()].version != id.version()
        || id.version() % 2 == 0)
        xstd::panic("invalid slot map key");
    return m_nodes[id.index()];
}

bool LayoutTree::contains(NodeId id) const
{
    return id.index() < m_nodes.size() && id.version() % 2 == 1
        && m_nodes[id.index()].version == id.version();
}

namespace {

// A style from outside may hold NaN or infinite numbers, which would spread
// through every layout they touch: such a length counts as unset, such a
// factor takes its default, and an aspect ratio must be finite and positive.
void sanitize_dimension(Dimension& d, Dimension fallback)
{
    if (d.kind != Dimension::Kind::Auto && !std::isfinite(d.value))
        d = fallback;
}

void sanitize_length(LengthPercentage& l)
{
    if (!std::isfinite(l.value))
        l = LengthPercentage::points(0);
}

Style sanitized_style(Style s)
{
    const Style defaults;
    for (Dimension* d : {&s.inset.left, &s.inset.right, &s.inset.top, &s.inset.bottom, &s.size.width,
                         &s.size.height, &s.min_size.width, &s.min_size.height, &s.max_size.width,
                         &s.max_size.height, &s.flex_basis})
        sanitize_dimension(*d, Dimension::automatic());
    for (Dimension* d : {&s.margin.left, &s.margin.right, &s.margin.top, &s.margin.bottom})
        sanitize_dimension(*d, Dimension::points(0));
    for (LengthPercentage* l : {&s.padding.left, &s.padding.right, &s.padding.top, &s.padding.bottom,
                                &s.border.left, &s.border.right, &s.border.top, &s.border.bottom, &s.gap.width,
                                &s.gap.height})
        sanitize_length(*l);
    if (s.aspect_ratio && !(std::isfinite(*s.aspect_ratio) && *s.aspect_ratio > 0))
        s.aspect_ratio.reset();
    if (!std::isfinite(s.flex_grow))
        s.flex_grow = defaults.flex_grow;
    if (!std::isfinite(s.flex_shrink))
        s.flex_shrink = defaults.flex_shrink;
    if (!std::isfinite(s.scrollbar_width))
        s.scrollbar_width = defaults.scrollbar_width;
    return s;
}

} // namespace

NodeId LayoutTree::new_leaf(const Style& style)
{
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes.back().version = g_given_back_versions.load(std::memory_order_relaxed);
    }
    // A clear may have freed the style and cache room of this slot.
    if (index >= m_styles.size()) {
        m_styles.resize(index + 1);
        m_caches.resize(index + 1);
    }
    Node& n = m_nodes[index];
    n.version += 1;
    m_styles[index] = sanitized_style(style);
    n.touched = true;
    n.children.clear();
    n.parent.reset();
    n.measured = false;
    n.measure = nullptr;
    n.unrounded = {};
    n.rounded = {};
    m_caches[index].clear();
    ++m_live;
    return NodeId{(static_cast<std::uint64_t>(n.version) << 32) | index};
}

NodeId LayoutTree::new_leaf_with_measure(const Style& style, MeasureFunction measure)
{
    NodeId id = new_leaf(style);
    Node& n = m_nodes[id.index()];
    n.measured = true;
    n.measure = std::move(measure);
    return id;
}

NodeId LayoutTree::new_with_children(const Style& style, std::span<const NodeId> children)
{
    for (NodeId c : children)
        node(c);
    NodeId id = new_leaf(style);
    set_children(id, children);
    return id;
}

void LayoutTree::set_style(NodeId id, const Style& style)
{
    node(id);
    m_styles[id.index()] = sanitized_style(style);
    invalidate_upwards(id.index());
}

void LayoutTree::set_measure(NodeId id, MeasureFunction measure)
{
    Node& n = node(id);
    n.measured = true;
    n.measure = std::move(measure);
    invalidate_upwards(id.index());
}

void LayoutTree::set_children(NodeId id, std::span<const NodeId> children)
{
    Node& n = node(id);
    for (NodeId old : n.children)
        m_nodes[old.index()].parent.reset();
    n.children.assign(children.begin(), children.end());
    for (NodeId c : children) {
        Node& child = node(c);
        if (child.parent && *child.parent != id.index()) {
            auto& siblings = m_nodes[*child.parent].children;
            std::erase(siblings, c);
            invalidate_upwards(*child.parent);
        }
        child.parent = id.index();
    }
    invalidate_upwards(id.index());
}

void LayoutTree::add_child(NodeId parent, NodeId child)
{
    std::vector<NodeId> children = node(parent).children;
    children.push_back(child);
    set_children(parent, children);
}

void LayoutTree::remove(NodeId id)
{
    Node& n = node(id);
    if (n.parent) {
        std::erase(m_nodes[*n.parent].children, id);
        invalidate_upwards(*n.parent);
    }
    for (NodeId c : n.children)
        m_nodes[c.index()].parent.reset();
    n.children.clear();
    n.measure = nullptr;
    n.version += 1;
    m_free.push_back(id.index());
    --m_live;
}

void LayoutTree::mark_dirty(NodeId id)
{
    node(id);
    invalidate_upwards(id.index());
}

void LayoutTree::invalidate_upwards(std::uint32_t index)
{
    std::optional<std::uint32_t> at = index;
    while (at) {
        detail::Cache& cache = m_caches[*at];
        // An ancestor with an empty cache already had its own ancestors cleared.
        if (cache.empty() && *at != index)
            break;
        cache.clear();
        at = m_nodes[*at].parent;
    }
}

void LayoutTree::clear()
{
    // When this use needed far fewer slots than there are, the slots past
    // what it needed are freed with their style and cache room: one frame
    // laying out a long reply whole would keep them for the window's life.
    // Versions keep old ids from matching new nodes (past the slots kept,
    // through the versions given back); free slots are taken lowest first.
    constexpr std::size_t kept_slots = 1024;
    const std::size_t keep = std::max(m_live, kept_slots);
    if (m_styles.size() > 4 * keep || m_nodes.size() > 4 * keep) {
        if (m_styles.size() > keep) {
            m_styles.resize(keep);
            m_styles.shrink_to_fit();
            m_caches.resize(keep);
            m_caches.shrink_to_fit();
        }
        std::uint32_t highest = g_given_back_versions.load(std::memory_order_relaxed);
        for (std::size_t i = keep; i < m_nodes.size(); ++i)
            highest = std::max(highest, m_nodes[i].version + m_nodes[i].version % 2);
        std::uint32_t seen = g_given_back_versions.load(std::memory_order_relaxed);
        while (seen < highest && !g_given_back_versions.compare_exchange_weak(seen, highest, std::memory_order_relaxed)) {
        }
        if (m_nodes.size() > keep) {
            m_nodes.resize(keep);
            m_nodes.shrink_to_fit();
        }
    }
    m_free.clear();
    if (m_free.capacity() > 4 * keep)
        m_free.shrink_to_fit();
    for (std::uint32_t i = 0; i < m_nodes.size(); ++i) {
        Node& n = m_nodes[i];
        if (n.version % 2 == 1)
            n.version += 1;
        n.children.clear();
        n.parent.reset();
        n.measure = nullptr;
        m_free.push_back(static_cast<std::uint32_t>(m_nodes.size() - 1 - i));
    }
    m_live = 0;
}

const Style& LayoutTree::style(NodeId id) const
{
    node(id);
    return m_styles[id.index()];
}
std::span<const NodeId> LayoutTree::children(NodeId id) const { return node(id).children; }

std::optional<NodeId> LayoutTree::parent(NodeId id) const
{
    const Node& n = node(id);
    if (!n.parent)
        return std::nullopt;
    const Node& p = m_nodes[*n.parent];
    return NodeId{(static_cast<std::uint64_t>(p.version) << 32) | *n.parent};
}

bool LayoutTree::is_dirty(NodeId id) const
{
    node(id);
    return m_caches[id.index()].empty();
}

const Layout& LayoutTree::layout(NodeId id) const
{
    const Node& n = node(id);
    return m_rounding ? n.rounded : n.unrounded;
}

const Layout& LayoutTree::unrounded_layout(NodeId id) const { return node(id).unrounded; }

void LayoutTree::compute_layout(NodeId id, Size<AvailableSpace> available)
{
    compute_layout(id, available, NodeMeasureFunction{});
}

void LayoutTree::compute_layout(NodeId id, Size<AvailableSpace> available,
                                const NodeMeasureFunction& measure)
{
    node(id);
    detail::Engine engine(*this, measure ? &measure : nullptr);
    engine.compute_root(id.index(), available);
    if (m_rounding)
        round_subtree(id.index(), 0.0f, 0.0f);
}

void LayoutTree::set_rounding(bool enabled)
{
    if (enabled && !m_rounding) {
        for (Node& n : m_nodes)
            n.touched = true;
    }
    m_rounding = enabled;
}

// Rounds the accumulated edges rather than each size, so that neighbours
// meet without gaps and a child's rounded box sums to its rounded absolute
// position. Subtrees whose layouts did not change and that moved by whole
// pixels keep their rounded layouts.
void LayoutTree::round_subtree(std::uint32_t index, float parent_x, float parent_y)
{
    // A loop, not a recursion: trees may be far deeper than the stack.
    struct Pending {
        std::uint32_t index;
        float parent_x, parent_y;
    };
    std::vector<Pending> pending{{index, parent_x, parent_y}};
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        Node& n = m_nodes[at.index];
        const Layout& u = n.unrounded;
        float x = at.parent_x + u.location.x;
        float y = at.parent_y + u.location.y;
        n.rounded.location = {std::round(x) - std::round(at.parent_x), std::round(y) - std::round(at.parent_y)};
        n.rounded.size = {std::round(x + u.size.width) - std::round(x),
                          std::round(y + u.size.height) - std::round(y)};
        if (!n.touched) {
            // Moving by whole pixels moves every rounded edge below by the same amount.
            float dx = x - n.rounded_from.x, dy = y - n.rounded_from.y;
            if (dx == std::floor(dx) && dy == std::floor(dy))
                continue;
        }
        n.touched = false;
        n.rounded_from = {x, y};
        for (NodeId c : n.children)
            pending.push_back({c.index(), x, y});
    }
}

namespace detail {

const Style& Engine::style(std::uint32_t node) const { return m_tree.m_styles[node]; }

std::span<const NodeId> Engine::children(std::uint32_t node) const
{
    return m_tree.m_nodes[node].children;
}

void Engine::set_layout(std::uint32_t node, Point<float> location, Size<float> size)
{
    auto& n = m_tree.m_nodes[node];
    n.unrounded = {location, size};
    n.touched = true;
}

void Engine::hide(std::uint32_t node)
{
    std::vector<std::uint32_t> pending{node};
    while (!pending.empty()) {
        auto& n = m_tree.m_nodes[pending.back()];
        // Its cached final layout no longer matches the zeroed layouts below it.
        m_tree.m_caches[pending.back()].has_final = false;
        pending.pop_back();
        n.unrounded = {};
        n.touched = true;
        for (NodeId c : n.children)
            pending.push_back(c.index());
    }
}

// Each level of a tree recurses through the algorithms below: deep trees
// continue on a fresh stack when this one runs low, instead of overflowing it.
constexpr std::size_t min_stack_room = 128 * 1024;
constexpr std::size_t grown_stack_size = 2 * 1024 * 1024;

LayoutOutput Engine::compute(std::uint32_t node, const LayoutInput& raw)
{
    LayoutOutput out;
    xstd::with_stack_room(min_stack_room, grown_stack_size, [&] { out = compute_here(node, raw); });
    return out;
}

LayoutOutput Engine::compute_here(std::uint32_t node, const LayoutInput& raw)
{
    // The room in an axis whose size is known does not change the result:
    // one key for all of them keeps the cache hit rate up.
    LayoutInput input = raw;
    if (input.known.width)
        input.available.width = AvailableSpace::definite(*input.known.width);
    if (input.known.height)
        input.available.height = AvailableSpace::definite(*input.known.height);
    Cache& cache = m_tree.m_caches[node];
    if (cache.has_final) {
        const LayoutInput& f = cache.final_layout.input;
        if (f.known == input.known && f.available == input.available && f.parent_size == input.parent_size
            && f.sizing_mode == input.sizing_mode && f.collapsible == input.collapsible)
            return cache.final_layout.output;
    }
    if (input.run_mode == RunMode::ComputeSize) {
        for (std::uint8_t i = 0; i < cache.count; ++i) {
            if (cache.sizes[i].input == input)
                return cache.sizes[i].output;
        }
    }
    LayoutOutput out = dispatch(node, input);
    // `cache` stays valid: no node is created during layout.
    if (input.run_mode == RunMode::PerformLayout) {
        cache.final_layout = Cache::Entry{input, out};
        cache.has_final = true;
    } else {
        cache.sizes[cache.next] = Cache::Entry{input, out};
        cache.next = static_cast<std::uint8_t>((cache.next + 1) % Cache::slots);
        cache.count = std::max(cache.count, cache.next == 0 ? std::uint8_t(Cache::slots) : cache.next);
    }
    return out;
}

LayoutOutput Engine::dispatch(std::uint32_t node, const LayoutInput& input)
{
    const auto& n = m_tree.m_nodes[node];
    const Display display = m_tree.m_styles[node].display;
    if (display == Display::None) {
        hide(node);
        return {};
    }
    // A grid keeps its explicit tracks and gaps even without items.
    if (n.children.empty() && (n.measured || display != Display::Grid))
        return compute_leaf(node, input);
    switch (display) {
    case Display::Flex: return compute_flexbox(node, input);
    case Display::Grid: return compute_grid(node, input);
    case Display::Block:
    case Display::None: break;
    }
    return compute_block(node, input);
}

void Engine::compute_root(std::uint32_t node, Size<AvailableSpace> available)
{
    const Style& s = style(node);
    Size<OptF> parent_size{available.width.as_optional(), available.height.as_optional()};
    Rect<OptF> margin = resolve_margins(s.margin, parent_size.width);
    Rect<float> pb = resolve_edges(s.padding, parent_size.width) + resolve_edges(s.border, parent_size.width);
    Size<float> pb_size = sum_axes(pb);
    Size<OptF> min = resolve(s.min_size, parent_size);
    Size<OptF> max = resolve(s.max_size, parent_size);
    Size<OptF> size = maybe_clamp(apply_aspect_ratio(resolve(s.size, parent_size), s.aspect_ratio), min, max);
    float margin_x = margin.left.value_or(0) + margin.right.value_or(0);
    // A root fills the available width like a block in normal flow.
    Size<OptF> known = size;
    if (!known.width && available.width.is_definite() && s.position != Position::Absolute)
        known.width = clamp_opt(available.width.value - margin_x, min.width, max.width);
    if (known.width)
        known.width = std::max(*known.width, pb_size.width);
    if (known.height)
        known.height = std::max(*known.height, pb_size.height);
    known = apply_aspect_ratio(known, s.aspect_ratio);
    LayoutOutput out = perform_layout(node, known, parent_size, available, SizingMode::InherentSize);
    // Auto side margins share the room left beside the root, as in normal flow.
    float left = margin.left.value_or(0);
    if (available.width.is_definite() && s.position != Position::Absolute && (!margin.left || !margin.right)) {
        float free = std::max(0.0f, available.width.value - out.size.width - margin_x);
        left = !margin.left ? (!margin.right ? free / 2 : free) : left;
    }
    set_layout(node, {left, margin.top.value_or(0)}, out.size);
    // The node's subtree was laid out apart from its ancestors: their final
    // layouts no longer hold for it, while their sizes still do.
    for (auto p = m_tree.m_nodes[node].parent; p; p = m_tree.m_nodes[*p].parent)
        m_tree.m_caches[*p].has_final = false;
}

LayoutOutput Engine::compute_leaf(std::uint32_t node, const LayoutInput& in)
{
    const auto& n = m_tree.m_nodes[node];
    const Style& s = m_tree.m_styles[node];
    Rect<OptF> margin = resolve_margins(s.margin, in.parent_size.width);
    Rect<float> padding = resolve_edges(s.padding, in.parent_size.width);
    Rect<float> border = resolve_edges(s.border, in.parent_size.width);
    Rect<float> pb = padding + border;
    Size<float> pb_size = sum_axes(pb);
    Size<float> gutter = scrollbar_gutter(s);

    Size<OptF> node_size = in.known;
    Size<OptF> min{}, max{};
    std::optional<float> ratio;
    if (in.sizing_mode == SizingMode::InherentSize) {
        ratio = s.aspect_ratio;
        min = resolve(s.min_size, in.parent_size);
        max = resolve(s.max_size, in.parent_size);
        node_size = either(in.known, apply_aspect_ratio(resolve(s.size, in.parent_size), ratio));
    }

    bool prevents_collapse = s.display != Display::Block || is_scroll_container(s.overflow.x)
        || is_scroll_container(s.overflow.y) || s.position == Position::Absolute
        || padding.top > 0 || padding.bottom > 0 || border.top > 0 || border.bottom > 0
        || (node_size.height && *node_size.height > 0) || (min.height && *min.height > 0);

    auto margins_out = [&](LayoutOutput out) {
        out.top_margin = MarginSet::from(margin.top.value_or(0));
        out.bottom_margin = MarginSet::from(margin.bottom.value_or(0));
        return out;
    };

    if (in.run_mode == RunMode::ComputeSize && node_size.width && node_size.height) {
        Size<float> sz{std::max(clamp_opt(*node_size.width, min.width, max.width), pb_size.width),
                       std::max(clamp_opt(*node_size.height, min.height, max.height), pb_size.height)};
        return margins_out({sz, {}, {}, false});
    }

    Size<float> inset{pb_size.width + gutter.width, pb_size.height + gutter.height};
    Size<float> content{0, 0};
    bool needs_content = !(node_size.width && node_size.height);
    if (needs_content && n.measured && (n.measure || m_measure)) {
        auto avail_axis = [&](OptF known, AvailableSpace avail, OptF m0, OptF m1, OptF mn, OptF mx,
                              float ins) {
            AvailableSpace a = known ? AvailableSpace::definite(*known) : avail;
            if (!known)
                a = space_minus(a, m0.value_or(0) + m1.value_or(0));
            if (a.is_definite())
                a.value = clamp_opt(a.value, mn, mx) - ins;
            if (a.is_definite())
                a.value = std::max(a.value, 0.0f);
            return a;
        };
        Size<AvailableSpace> avail{
            avail_axis(node_size.width, in.available.width, margin.left, margin.right, min.width,
                       max.width, inset.width),
            avail_axis(node_size.height, in.available.height, margin.top, margin.bottom, min.height,
                       max.height, inset.height)};
        Size<OptF> known_content{maybe_sub(node_size.width, inset.width),
                                 maybe_sub(node_size.height, inset.height)};
        if (known_content.width)
            known_content.width = std::max(*known_content.width, 0.0f);
        if (known_content.height)
            known_content.height = std::max(*known_content.height, 0.0f);
        NodeId id{(static_cast<std::uint64_t>(n.version) << 32) | node};
        content = n.measure ? n.measure(known_content, avail) : (*m_measure)(id, known_content, avail);
        // The content box may not be negative; keep a finite answer from a broken measure.
        if (!std::isfinite(content.width) || content.width < 0)
            content.width = 0;
        if (!std::isfinite(content.height) || content.height < 0)
            content.height = 0;
    }
    float width = node_size.width.value_or(content.width + inset.width);
    width = std::max(clamp_opt(width, min.width, max.width), pb_size.width);
    float height;
    if (node_size.height)
        height = *node_size.height;
    else if (ratio && !node_size.width && in.known.width)
        height = width / *ratio;
    else
        height = content.height + inset.height;
    height = std::max(clamp_opt(height, min.height, max.height), pb_size.height);
    bool can_collapse = !prevents_collapse && height == 0;
    return margins_out({{width, height}, {}, {}, can_collapse});
}

} // namespace detail
} // namespace xlayout
