#pragma once

// The layout state of a span (the framework's text element): its shaped
// paragraphs, the positions of its inline elements, the last measurement and
// the bounds given at prepaint. The state is created with the span and shared
// with whoever needs the laid-out text (selection, carets). Main thread; one
// borrow at a time during measure, prepaint and paint.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "rizu/geometry.hpp"
#include "rizu/layout_engine.hpp"
#include "rizu/line/line.hpp"
#include "rizu/line/line_box_paint.hpp"
#include "rizu/shared_string.hpp"
#include "rizu/text_style.hpp"
#include "rizu/text_system/line_run.hpp"
#include "rizu/text_system/span_style.hpp"
#include "rizu/text_system/text_system.hpp"

namespace rizu {

struct SpanMeasurement {
    bool wrap = false;
    Pixels wrap_width;
    std::optional<TextOverflow> text_overflow;
    Size<Pixels> size;
};

// What a span measured with indexed runs was laid out from: while the next
// frame brings the same text (the same bytes, shared or copied), the same runs (the
// same list) and the same resolved styles, the span keeps its lines and its
// measurement instead of looking each line up again.
struct SpanLayoutSource {
    SharedString text;
    std::shared_ptr<const std::vector<IndexedStyleRun>> runs;
    std::vector<LineRun> table;
    WhiteSpace white_space = WhiteSpace::Normal;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;
    TextAlign text_align = TextAlign::Left;
    Pixels line_height;

    bool same_as(const SpanLayoutSource& other) const;
};

struct SpanLayoutState {
    LineBoxes line_boxes;
    // Relative to the span's origin.
    std::vector<SpanElementLayout> element_layouts;
    std::optional<SpanMeasurement> measurement;
    TextAlign text_align = TextAlign::Left;
    Pixels line_height;
    bool prepainted = false;
    Bounds<Pixels> bounds;
    // Set only for a span with indexed runs.
    std::optional<SpanLayoutSource> source;
    // The text measured; its paragraphs are shaped as they show when the
    // flag is set (a long unwrapped text).
    SharedString text;
    bool shaped_when_shown = false;

    // A long text's lines at the other widths it was measured at, most
    // recent first: a flex layout asks a wrapping text at several widths in
    // every frame, and each would shape the whole text again. Kept with the
    // measurement they came from; the current lines are always those of the
    // last request.
    struct OtherWidth {
        SpanMeasurement measurement;
        LineBoxes line_boxes;
        std::vector<SpanElementLayout> element_layouts;
        bool shaped_when_shown = false;
    };
    std::vector<OtherWidth> other_widths;
};

// A shared handle to a span's layout state.
class SpanLayout {
public:
    explicit SpanLayout(std::shared_ptr<SpanLayoutState> state) : m_state(std::move(state)) {}

    // The bounds given at prepaint; zero before.
    Bounds<Pixels> bounds() const { return m_state->prepainted ? m_state->bounds : Bounds<Pixels>{}; }
    std::size_t line_box_count() const { return m_state->line_boxes.size(); }
    const SpanLayoutState& state() const { return *m_state; }
    const std::shared_ptr<SpanLayoutState>& shared_state() const { return m_state; }

private:
    std::shared_ptr<SpanLayoutState> m_state;
};

// What the measure callback holds, captured when layout is requested.
struct SpanMeasureInput {
    WhiteSpace white_space = WhiteSpace::Normal;
    std::optional<TextOverflow> text_overflow;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;
    TextAlign text_align = TextAlign::Left;
    Pixels line_height;
    std::vector<LineRun> line_runs;
    // Indexed runs and their resolved table, in place of `line_runs`: they
    // are expanded only when the span is shaped again.
    std::shared_ptr<const std::vector<IndexedStyleRun>> indexed_runs;
    std::vector<LineRun> table;
    // Sizes of the inline elements (zero origins) with their byte indexes.
    std::vector<SpanElementLayout> element_sizes;
    SharedString text;
    std::shared_ptr<SpanLayoutState> state;
};

// The span's size for the layout engine: wraps when the style allows and the
// width is not max-content, answers a repeated request from the stored
// measurement, and shapes through the window's line-box cache otherwise.
Size<Pixels> measure_span(const SpanMeasureInput& input, Size<std::optional<Pixels>> known,
                          Size<AvailableSpace> available, WindowTextSystem& text_system);

// Stores the bounds and marks the state prepainted.
void prepaint_span(SpanLayoutState& state, Bounds<Pixels> bounds);

// Paints each paragraph below the ones before it; a paragraph's error is
// logged and painting goes on. Panics when the span was not prepainted. A
// span shaped as it shows has its shown paragraphs shaped here, and those
// out of view unshaped again.
void paint_span(SpanLayoutState& state, const std::optional<TextOverflow>& text_overflow,
                WindowTextSystem& text_system, PaintContext& cx, GlyphPainter& glyphs);

} // namespace rizu
