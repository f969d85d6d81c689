#pragma once

// The draw-order tree of one window's scene. Every primitive painted in a
// frame is inserted with its device-pixel bounds and receives a draw order
// (1, 2, 3 … in insertion order within a frame); the renderer draws in
// ascending order. The tree keeps the bounds in nodes of at most 12 children,
// each node knowing the highest order below it and holding the child with
// that order in its last slot.
//
// Main thread only; cleared by the window at the start of every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bounds_tree {

// Device pixels.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const Rect&) const = default;
};

// Strict overlap under the total order of floats: rectangles that only
// touch do not overlap.
bool bounds_intersect(const Rect& a, const Rect& b);
// Component-wise minimum of the origins and maximum of the far corners.
Rect bounds_union(const Rect& a, const Rect& b);

class BoundsTree {
public:
    static constexpr std::size_t max_children = 12;

    struct Node {
        // Leaf: its own order; internal: the highest order below it.
        std::uint32_t max_order = 0;
        // Index into the child lists; none for a leaf.
        std::uint32_t children = no_children;
        Rect bounds;

        bool is_leaf() const { return children == no_children; }
    };
    // The child nodes of an internal node, with a copy of each child's
    // bounds so that choosing a child reads one block of memory.
    struct Children {
        std::uint8_t count = 0;
        std::array<std::uint32_t, max_children> nodes{};
        std::array<Rect, max_children> bounds{};
    };

    // Returns the new rectangle's draw order, at least 1.
    std::uint32_t insert(const Rect& bounds);
    // Forgets every rectangle; the next insert returns 1. Keeps the storage.
    void clear();

    // queries, for inspection and tests
    std::optional<std::uint32_t> root() const { return m_root; }
    const std::vector<Node>& nodes() const { return m_nodes; }
    const Children& children(const Node& internal) const { return m_children[internal.children]; }
    std::uint32_t max_order() const { return m_max_order; }

private:
    static constexpr std::uint32_t no_children = 0xFFFFFFFF;

    std::uint32_t push_internal(std::uint32_t a, std::uint32_t b);

    std::optional<std::uint32_t> m_root;
    std::vector<Node> m_nodes;
    std::vector<Children> m_children;
    // Node index and the slot the descent took in it.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> m_path_stack;
    std::uint32_t m_max_order = 0;
};

} // namespace bounds_tree
