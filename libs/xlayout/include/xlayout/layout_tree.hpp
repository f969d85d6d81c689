#pragma once

// A tree of layout nodes and the engine that places them: block stacking,
// flexbox and grid after the CSS algorithms, absolute positioning against the
// parent's padding box, and rounding to whole pixels.
//
// Block layout collapses vertical margins as CSS does: between siblings,
// through empty boxes, and between a box and its first or last child when no
// padding, border or scroll container separates them. Flex and grid items and
// roots start new formatting contexts. Leaves report sizes but no text
// baselines, so baseline alignment places items at the start of the line.
//
// Nodes live in a slot map: a `NodeId` names a slot and its version, so an id
// kept after its node was removed (or the tree cleared) is caught, and using
// it stops the process. Every computation caches its results per node; changing
// a node's style, children or measure marks it and its ancestors dirty, so a
// later computation only redoes the dirty path and reuses the rest.
//
// Not thread-safe: one thread owns a tree.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "xlayout/geometry.hpp"
#include "xlayout/style.hpp"

namespace xlayout {

namespace detail {
class Engine;
struct Cache;
}

// Low 32 bits: slot index; high 32 bits: slot version (odd while occupied).
struct NodeId {
    std::uint64_t key = 0;

    std::uint32_t index() const { return static_cast<std::uint32_t>(key); }
    std::uint32_t version() const { return static_cast<std::uint32_t>(key >> 32); }
    bool operator==(const NodeId&) const = default;
};

// Where a node sits, relative to its parent's border box, and its border-box size.
struct Layout {
    Point<float> location{};
    Size<float> size{};

    bool operator==(const Layout&) const = default;
};

// Measures the content of a leaf. `known` holds the content-box sizes already
// fixed; `available` is the room for the content box.
using MeasureFunction =
    std::function<Size<float>(Size<OptionalFloat> known, Size<AvailableSpace> available)>;

// Measures any node flagged as measured, given its id; for callers that keep
// their own per-node measure state.
using NodeMeasureFunction = std::function<Size<float>(
    NodeId node, Size<OptionalFloat> known, Size<AvailableSpace> available)>;

class LayoutTree {
public:
    // creation
    LayoutTree();
    explicit LayoutTree(std::size_t capacity);
    ~LayoutTree();
    LayoutTree(LayoutTree&&) noexcept;
    LayoutTree& operator=(LayoutTree&&) noexcept;
    LayoutTree(const LayoutTree&) = delete;
    LayoutTree& operator=(const LayoutTree&) = delete;

    NodeId new_leaf(const Style& style);
    // A leaf whose content is measured; an empty `measure` defers to the
    // function given to compute_layout.
    NodeId new_leaf_with_measure(const Style& style, MeasureFunction measure = {});
    NodeId new_with_children(const Style& style, std::span<const NodeId> children);

    // mutation (each marks the node dirty)
    void set_style(NodeId node, const Style& style);
    void set_measure(NodeId node, MeasureFunction measure);
    void set_children(NodeId node, std::span<const NodeId> children);
    void add_child(NodeId parent, NodeId child);
    // Frees the node; its children stay in the tree as roots.
    void remove(NodeId node);
    // Drops cached results of the node and its ancestors, e.g. after the
    // content behind a measure function changed.
    void mark_dirty(NodeId node);
    // Removes every node, keeping the storage.
    void clear();
    // Whether layouts are rounded to whole pixels (on by default).
    void set_rounding(bool enabled);

    // queries
    bool contains(NodeId node) const;
    std::size_t size() const { return m_live; }
    const Style& style(NodeId node) const;
    std::span<const NodeId> children(NodeId node) const;
    std::optional<NodeId> parent(NodeId node) const;
    bool is_dirty(NodeId node) const;

    // layout
    // Lays out the subtree under `node` as a root in the given room.
    void compute_layout(NodeId node, Size<AvailableSpace> available);
    void compute_layout(NodeId node, Size<AvailableSpace> available,
                        const NodeMeasureFunction& measure);
    // The rounded layout when rounding is on, else the unrounded one.
    const Layout& layout(NodeId node) const;
    const Layout& unrounded_layout(NodeId node) const;

private:
    friend class detail::Engine;
    struct Node;

    Node& node(NodeId id);
    const Node& node(NodeId id) const;
    void invalidate_upwards(std::uint32_t index);
    void round_subtree(std::uint32_t index, float parent_x, float parent_y);

    std::vector<Node> m_nodes;
    // Per slot, apart from the nodes so that walks over the tree stay dense.
    std::vector<Style> m_styles;
    std::vector<detail::Cache> m_caches;
    std::vector<std::uint32_t> m_free;
    std::size_t m_live = 0;
    bool m_rounding = true;
};

} // namespace xlayout
