#pragma once

// The selection highlight of a rich text, handed to the spans that show its
// text: each span paints the runs that begin in it just before its glyphs,
// so the highlight lies above the backgrounds of the blocks around the span
// (a table head, a code block's body) and under the text. Keyed by the
// span's layout state, which a code block shares with its rich text. Private
// to the component library. Main thread.

#include <vector>

#include <rizu/color.hpp>
#include <rizu/components/span/span.hpp>
#include <rizu/element.hpp>
#include <rizu/scene.hpp>

namespace headless::rich_text {

// Replaces what `layout` paints under its text; no paths forgets it.
void set_span_underlay(const rizu::SpanLayout& layout, std::vector<rizu::ScenePath<rizu::Pixels>> paths,
                       rizu::Hsla color);
// Paints what `layout` still holds and forgets it.
void paint_span_underlay(const rizu::SpanLayout& layout, rizu::Window& window);

// A span that paints its layout's underlay first.
rizu::AnyElement underlaid_span(rizu::Span span);

} // namespace headless::rich_text
