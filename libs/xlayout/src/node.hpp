#pragma once

#include <array>
#include <vector>

#include "xlayout/layout_tree.hpp"
#include "engine.hpp"

namespace xlayout {

struct LayoutTree::Node {
    std::uint32_t version = 0; // odd while occupied
    Style style;
    std::vector<NodeId> children;
    std::optional<std::uint32_t> parent;
    bool measured = false;
    MeasureFunction measure;
    Layout unrounded;
    Layout rounded;
    detail::Cache cache;
};

} // namespace xlayout
