#include "bounds-tree/bounds_tree.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "xstd/panic.hpp"

namespace bounds_tree {

namespace {

// Maps a float's bits onto a signed integer with the same total order
// (-NaN < -inf < … < -0 < +0 < … < +inf < +NaN).
std::int32_t total_key(float v)
{
    auto bits = std::bit_cast<std::int32_t>(v);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

bool total_lt(float a, float b) { return total_key(a) < total_key(b); }

// Width plus height of the union, the cost of growing a node to hold `b`.
float union_extent(const Rect& a, const Rect& b)
{
    float w = std::max(a.x + a.width, b.x + b.width) - std::min(a.x, b.x);
    float h = std::max(a.y + a.height, b.y + b.height) - std::min(a.y, b.y);
    return w + h;
}

} // namespace

bool bounds_intersect(const Rect& a, const Rect& b)
{
    return total_lt(a.x, b.x + b.width) && total_lt(b.x, a.x + a.width)
        && total_lt(a.y, b.y + b.height) && total_lt(b.y, a.y + a.height);
}

Rect bounds_union(const Rect& a, const Rect& b)
{
    float x = std::min(a.x, b.x);
    float y = std::min(a.y, b.y);
    float right = std::max(a.x + a.width, b.x + b.width);
    float bottom = std::max(a.y + a.height, b.y + b.height);
    return {x, y, right - x, bottom - y};
}

void BoundsTree::clear()
{
    m_root.reset();
    m_nodes.clear();
    m_children.clear();
    m_path_stack.clear();
    m_max_order = 0;
}

// An internal node over two nodes, the lower order in the first slot.
std::uint32_t BoundsTree::push_internal(std::uint32_t a, std::uint32_t b)
{
    if (m_nodes[b].max_order < m_nodes[a].max_order)
        std::swap(a, b);
    Children c;
    c.count = 2;
    c.nodes[0] = a;
    c.nodes[1] = b;
    c.bounds[0] = m_nodes[a].bounds;
    c.bounds[1] = m_nodes[b].bounds;
    m_children.push_back(c);
    m_nodes.push_back({m_nodes[b].max_order, static_cast<std::uint32_t>(m_children.size() - 1),
                       bounds_union(c.bounds[0], c.bounds[1])});
    return static_cast<std::uint32_t>(m_nodes.size() - 1);
}

std::uint32_t BoundsTree::insert(const Rect& bounds)
{
    // No stored order exceeds the highest handed out, so the new order is
    // always the next one: finding the highest overlapping order could not
    // change it, and is not done.
    const std::uint32_t order = m_max_order + 1;
    m_max_order = order;

    const auto leaf = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.push_back({order, no_children, bounds});

    if (!m_root) {
        m_root = leaf;
        return order;
    }
    if (m_nodes[*m_root].is_leaf()) {
        m_root = push_internal(*m_root, leaf);
        return order;
    }

    // Descend to the leaf whose union with the new rectangle is smallest.
    m_path_stack.clear();
    std::uint32_t current = *m_root;
    while (true) {
        const Node& node = m_nodes[current];
        if (node.is_leaf())
            xstd::panic("internal error: entered unreachable code: Should only traverse internal nodes");
        const Children& c = m_children[node.children];
        std::uint8_t best_slot = 0;
        float best_cost = union_extent(bounds, c.bounds[0]);
        for (std::uint8_t i = 1; i < c.count; ++i) {
            float cost = union_extent(bounds, c.bounds[i]);
            if (cost < best_cost) {
                best_cost = cost;
                best_slot = i;
            }
        }
        m_path_stack.emplace_back(current, best_slot);
        std::uint32_t child = c.nodes[best_slot];
        if (m_nodes[child].is_leaf())
            break;
        current = child;
    }

    const auto [parent, slot] = m_path_stack.back();
    if (m_children[m_nodes[parent].children].count == max_children) {
        const std::uint32_t sibling = m_children[m_nodes[parent].children].nodes[slot];
        const std::uint32_t pair = push_internal(sibling, leaf);
        Children& c = m_children[m_nodes[parent].children];
        c.nodes[slot] = pair;
        c.bounds[slot] = m_nodes[pair].bounds;
        if (m_nodes[parent].max_order < m_nodes[pair].max_order) {
            std::swap(c.nodes[slot], c.nodes[max_children - 1]);
            std::swap(c.bounds[slot], c.bounds[max_children - 1]);
        }
    } else {
        Node& p = m_nodes[parent];
        Children& c = m_children[p.children];
        c.nodes[c.count] = leaf;
        c.bounds[c.count] = bounds;
        ++c.count;
        if (p.max_order >= order) {
            std::swap(c.nodes[c.count - 1], c.nodes[c.count - 2]);
            std::swap(c.bounds[c.count - 1], c.bounds[c.count - 2]);
        }
        p.bounds = bounds_union(p.bounds, bounds);
        p.max_order = std::max(p.max_order, order);
    }

    // Every node on the path now also holds the new rectangle; above the
    // parent, the child the path went through becomes the highest and moves
    // to the last slot.
    for (std::size_t depth = m_path_stack.size(); depth-- > 0;) {
        const auto [index, through] = m_path_stack[depth];
        Node& node = m_nodes[index];
        Children& c = m_children[node.children];
        node.bounds = bounds_union(node.bounds, bounds);
        const bool above_parent = depth + 1 < m_path_stack.size();
        if (above_parent)
            c.bounds[through] = bounds_union(c.bounds[through], bounds);
        if (node.max_order < order) {
            node.max_order = order;
            const std::uint8_t last = c.count - 1;
            if (above_parent && through != last) {
                std::swap(c.nodes[through], c.nodes[last]);
                std::swap(c.bounds[through], c.bounds[last]);
            }
        }
    }
    return order;
}

} // namespace bounds_tree
