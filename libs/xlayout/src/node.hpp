#pragma once

#include <array>
#include <vector>

#include "xlayout/layout_tree.hpp"
#include "engine.hpp"

namespace xlayout {

struct LayoutTree::Node {
    std::uint32_t version = 0; // odd while occupied
    std::vector<NodeId> children;
    std::optional<std::uint32_t> parent;
    bool measured = false;
    MeasureFunction measure;
    Layout unrounded;
    Layout rounded;
    // Absolute position the rounded layout was made from, and whether the
    // layout changed since.
    Point<float> rounded_from{};
    bool touched = true;
};

} // namespace xlayout
