#pragma once

// Resizing a window from its edges and corners through the framework: an
// element over the whole window shows a resize cursor when the pointer is
// beyond an edge of the window's area and, on a left press there, asks the
// platform window to start an interactive resize from that edge.

#include <optional>

#include <rizu/element.hpp>
#include <rizu/platform.hpp>
#include <rizu/style.hpp>

namespace rizu {

// The edge beyond which `mouse` lies for a window of `size`; none inside.
// A negative zero counts as beyond the left or top edge.
std::optional<ResizeEdge> resize_edge(Point<Pixels> mouse, Size<Pixels> size);
CursorStyle resize_cursor(ResizeEdge edge);

// The border layer, a container with the id "WindowBorder"; place it last so
// it lies above the window's content.
AnyElement window_border();

} // namespace rizu
