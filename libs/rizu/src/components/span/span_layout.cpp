#include "rizu/components/span/span_layout.hpp"

#include <cmath>

#include "rizu/text_system/text_shaper.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace rizu {

bool SpanLayoutSource::same_as(const SpanLayoutSource& other) const
{
    return text.data() == other.text.data() && text.size() == other.text.size() && runs == other.runs &&
           table == other.table && white_space == other.white_space && line_clamp == other.line_clamp &&
           overflow_wrap == other.overflow_wrap && text_align == other.text_align && line_height == other.line_height;
}

Size<Pixels> measure_span(const SpanMeasureInput& input, Size<std::optional<Pixels>> known,
                          Size<AvailableSpace> available, WindowTextSystem& text_system)
{
    SpanLayoutState& state = *input.state;
    const bool wrap = (input.line_clamp || input.white_space == WhiteSpace::Normal) &&
                      available.width.kind != AvailableSpace::Kind::MaxContent;
    Pixels wrap_width;
    if (known.width)
        wrap_width = *known.width;
    else if (available.width.kind == AvailableSpace::Kind::Definite)
        wrap_width = available.width.value;

    if ((input.text_overflow || wrap) && available.width.kind == AvailableSpace::Kind::MinContent)
        return {Pixels(0), input.line_height};

    if (const auto& m = state.measurement;
        m && m->wrap == wrap && (!wrap || m->wrap_width == wrap_width) && m->text_overflow == input.text_overflow)
        return m->size;

    LineBoxParams params;
    if (wrap)
        params.wrap_width = wrap_width;
    params.line_clamp = input.line_clamp;
    params.overflow_wrap = input.overflow_wrap;
    params.span_element_layouts = input.element_sizes;
    params.line_height = input.line_height;
    LineBoxes boxes = input.indexed_runs
                          ? TextShaper::shape_paragraphs(
                                text_system, input.text,
                                runs_for_indexed_styles(input.table, *input.indexed_runs, input.text.size()), params)
                          : TextShaper::shape_paragraphs(text_system, input.text, input.line_runs, params);

    Pixels width;
    Pixels height;
    state.element_layouts.clear();
    for (const LineBox& box : boxes) {
        // A paragraph left for a later frame: that frame lays the span out again.
        if (box.state->is_estimate())
            state.source.reset();
        width = std::max(width, box.state->size().width);
        for (const SpanElementLayout& element : box.state->span_element_layouts()) {
            SpanElementLayout placed = element;
            placed.bounds.origin.y += height;
            placed.utf8_ix += box.utf8_ix;
            state.element_layouts.push_back(placed);
        }
        height += box.state->size().height;
    }
    const Size<Pixels> size{Pixels(std::ceil(width.value)), height};
    state.line_boxes = std::move(boxes);
    state.measurement = SpanMeasurement{wrap, wrap_width, input.text_overflow, size};
    state.text_align = input.text_align;
    state.line_height = input.line_height;
    state.prepainted = false;
    return size;
}

void prepaint_span(SpanLayoutState& state, Bounds<Pixels> bounds)
{
    state.bounds = bounds;
    state.prepainted = true;
}

void paint_span(const SpanLayoutState& state, const std::optional<TextOverflow>& text_overflow,
                WindowTextSystem& text_system, PaintContext& cx, GlyphPainter& glyphs)
{
    if (!state.prepainted)
        xstd::panic("prepaint should be completed for span layout");
    Pixels y = state.bounds.origin.y;
    for (const LineBox& box : state.line_boxes) {
        XLOG_DEBUG("rizu::components::span::span", "line_box={}", box);
        LineBoxPaintParams params;
        params.origin = {state.bounds.origin.x, y};
        params.available_width = state.bounds.size.width;
        params.align = state.text_align;
        params.ellipsis = text_overflow;
        if (auto painted = paint_line_box(box, params, text_system, cx, glyphs); !painted)
            XLOG_ERROR("rizu::components::span::span", "{}", painted.error());
        y += box.state->size().height;
    }
}

} // namespace rizu
