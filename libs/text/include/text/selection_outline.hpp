#pragma once

// The shape the selection element fills for one run of touching rows, for
// an owner that paints the runs itself (the rich text paints each run just
// before the text it covers, above the backgrounds of the blocks around it).

#include <optional>
#include <vector>

#include <rizu/scene.hpp>

#include "text/text_selection.hpp"

namespace text {

// The run's outline with rounded corners; none when the tessellator refuses
// the shape.
std::optional<rizu::ScenePath<Pixels>> selection_outline(const std::vector<selection_impl::Rect>& run);

} // namespace text
