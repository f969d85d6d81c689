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

float total_min(float a, float b) { return total_lt(b, a) ? b : a; }
float total_max(float a, float b) { return total_lt(a, b) ? b : a; }

} // namespace

bool bounds_intersect(const Rect& a, const Rect& b)
{
    return total_lt(a.x, b.x + b.width) && total_lt(b.x, a.x + a.width)
        && total_lt(a.y, b.y + b.height) && total_lt(b.y, a.y + a.height);
}

Rect bounds_union(const Rect& a, const Rect& b)
{
    float x = total_min(a.x, b.x);
    float y = total_min(a.y, b.y);
    float right = total_max(a.x + a.width, b.x + b.width);
    float bottom = total_max(a.y + a.height, b.y + b.height);
    return {x, y, right - x, bottom - y};
}

void BoundsTree::clear()
{
    m_root.reset();
    m_max_leaf.reset();
    m_nodes.clear();
    m_search_stack.clear();
    m_path_stack.clear();
    m_max_order = 0;
}

std::uint32_t BoundsTree::highest_overlapping_order(const Rect& bounds)
{
    if (!m_root)
        return 0;
    if (m_max_leaf && bounds_intersect(bounds, m_nodes[*m_max_leaf].bounds))
        return m_nodes[*m_max_leaf].max_order;

    std::uint32_t best = 0;
    m_search_stack.clear();
    m_search_stack.push_back(*m_root);
    while (!m_search_stack.empty()) {
        const Node& node = m_nodes[m_search_stack.back()];
        m_search_stack.pop_back();
        if (node.max_order <= best || !bounds_intersect(bounds, node.bounds))
            continue;
        if (node.is_leaf) {
            best = std::max(best, node.max_order);
            continue;
        }
        // Pushed in slot order, so the last slot (the highest) is popped first.
        for (std::uint8_t i = 0; i < node.child_count; ++i) {
            std::uint32_t child = node.children[i];
            if (m_nodes[child].max_order > best)
                m_search_stack.push_back(child);
        }
    }
    return best;
}

// An internal node over two nodes, the lower order in the first slot.
std::uint32_t BoundsTree::push_internal(std::uint32_t a, std::uint32_t b)
{
    if (m_nodes[b].max_order < m_nodes[a].max_order)
        std::swap(a, b);
    Node node;
    node.is_leaf = false;
    node.max_order = m_nodes[b].max_order;
    node.bounds = bounds_union(m_nodes[a].bounds, m_nodes[b].bounds);
    node.child_count = 2;
    node.children[0] = a;
    node.children[1] = b;
    m_nodes.push_back(node);
    return static_cast<std::uint32_t>(m_nodes.size() - 1);
}

std::uint32_t BoundsTree::insert(const Rect& bounds)
{
    std::uint32_t above = highest_overlapping_order(bounds);
    std::uint32_t order = std::max(above + 1, m_max_order + 1);
    m_max_order = order;

    auto leaf = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.push_back(Node{true, order, bounds, 0, {}});

    if (!m_root) {
        m_root = leaf;
    } else if (m_nodes[*m_root].is_leaf) {
        m_root = push_internal(*m_root, leaf);
    } else {
        m_path_stack.clear();
        std::uint32_t current = *m_root;
        while (true) {
            const Node& node = m_nodes[current];
            if (node.is_leaf)
                xstd::panic("internal error: entered unreachable code: Should only traverse internal nodes");
            std::uint8_t best_slot = 0;
            float best_cost = 0;
            for (std::uint8_t i = 0; i < node.child_count; ++i) {
                Rect u = bounds_union(bounds, m_nodes[node.children[i]].bounds);
                float cost = u.width + u.height;
                if (i == 0 || total_lt(cost, best_cost)) {
                    best_cost = cost;
                    best_slot = i;
                }
            }
            m_path_stack.emplace_back(current, best_slot);
            std::uint32_t child = node.children[best_slot];
            if (m_nodes[child].is_leaf)
                break;
            current = child;
        }

        auto [parent, slot] = m_path_stack.back();
        if (m_nodes[parent].child_count == max_children) {
            std::uint32_t sibling = m_nodes[parent].children[slot];
            std::uint32_t pair = push_internal(sibling, leaf);
            Node& p = m_nodes[parent];
            p.children[slot] = pair;
            if (p.max_order < m_nodes[pair].max_order)
                std::swap(p.children[slot], p.children[max_children - 1]);
        } else {
            Node& p = m_nodes[parent];
            p.children[p.child_count++] = leaf;
            if (p.max_order >= order)
                std::swap(p.children[p.child_count - 1], p.children[p.child_count - 2]);
            p.bounds = bounds_union(p.bounds, bounds);
            p.max_order = std::max(p.max_order, order);
        }

        for (std::size_t depth = m_path_stack.size(); depth-- > 0;) {
            auto [index, through] = m_path_stack[depth];
            Node& node = m_nodes[index];
            node.bounds = bounds_union(node.bounds, bounds);
            if (node.max_order < order) {
                node.max_order = order;
                bool above_parent = depth + 1 < m_path_stack.size();
                std::uint8_t last = node.child_count - 1;
                if (above_parent && through != last)
                    std::swap(node.children[through], node.children[last]);
            }
        }
    }

    if (!m_max_leaf || m_nodes[*m_max_leaf].max_order < order)
        m_max_leaf = leaf;
    return order;
}

} // namespace bounds_tree
