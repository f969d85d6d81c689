/*
 * Measures a span's text into line boxes and paints them, keeping the results in a SpanLayoutState
 * between calls. measure_span answers from the stored measurement, or from widths set aside for
 * long texts, before it shapes anything. Rows of long text may stay unshaped until paint_span
 * finds them inside the content mask. New or swapped-in lines clear the prepainted flag, so
 * prepaint_span must come between measuring and painting.
 */
#include "rizu/components/span/span_layout.hpp"

#include <cmath>

#include "rizu/text_system/text_shaper.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace rizu {

bool SpanLayoutSource::same_as(const SpanLayoutSource& other) const
{
    // A text handed over as a new copy each frame (a code block taken out of
    // its reply) is the same text: compared whole, it spares laying out
    // every line again.
    const bool same_text =
        text.size() == other.text.size() && (text.data() == other.text.data() || text.view() == other.text.view());
    // text_overflow is not compared here because measure_span checks it against each stored
    // measurement.
    return same_text && runs == other.runs &&
           table == other.table && white_space == other.white_space && line_clamp == other.line_clamp &&
           overflow_wrap == other.overflow_wrap && text_align == other.text_align && line_height == other.line_height;
}

namespace {

// A flex layout's probes and its final width.
constexpr std::size_t max_other_widths = 2;

} // namespace

Size<Pixels> measure_span(const SpanMeasureInput& input, Size<std::optional<Pixels>> known,
                          Size<AvailableSpace> available, WindowTextSystem& text_system)
{
    SpanLayoutState& state = *input.state;
    const bool wrap = (input.line_clamp || input.white_space == WhiteSpace::Normal) &&
                      available.width.kind != AvailableSpace::Kind::MaxContent;
    Pixels wrap_width;
    // A width already fixed by the layout wins over the available space.
    if (known.width)
        wrap_width = *known.width;
    else if (available.width.kind == AvailableSpace::Kind::Definite)
        wrap_width = available.width.value;

    // A min-content probe returns before the state is touched, so the lines kept for a real width
    // survive it.
    if ((input.text_overflow || wrap) && available.width.kind == AvailableSpace::Kind::MinContent)
        return {Pixels(0), input.line_height};

    auto answers = [&](const SpanMeasurement& m) {
        // The width matters only when wrapping: an unwrapped measurement taken at 300px also
        // answers for 500px. Text and runs are not compared, so whoever changes them must reset
        // the measurement first, as Span does.
        return m.wrap == wrap && (!wrap || m.wrap_width == wrap_width) && m.text_overflow == input.text_overflow;
    };
    if (state.measurement && answers(*state.measurement))
        return state.measurement->size;
    // Only a long text keeps its other widths: shaping it again costs more
    // than holding its lines.
    // The same buffer most often: compared whole only when it is not.
    const bool same_text = state.text.size() == input.text.size() &&
                           (state.text.data() == input.text.data() || state.text.view() == input.text.view());
    const bool keep_other_widths = input.text.size() > shaped_when_shown_bytes && same_text;
    if (!keep_other_widths)
        state.other_widths.clear();
    // Moves the lines out and leaves the state without them, so each use must be followed by
    // filling the state again.
    auto set_aside = [&]() -> SpanLayoutState::OtherWidth {
        return {*state.measurement, std::move(state.line_boxes), std::move(state.element_layouts),
                state.shaped_when_shown};
    };
    for (auto it = state.other_widths.begin(); it != state.other_widths.end(); ++it) {
        if (!answers(it->measurement))
            continue;
        // Moved out and erased before set_aside is inserted, as the insertion would invalidate the
        // iterator. Swapping one entry for another also keeps the list within its limit. A layout
        // that goes from 300px to 500px and back thus shapes each width once.
        SpanLayoutState::OtherWidth found = std::move(*it);
        state.other_widths.erase(it);
        if (state.measurement)
            state.other_widths.insert(state.other_widths.begin(), set_aside());
        state.measurement = found.measurement;
        state.line_boxes = std::move(found.line_boxes);
        state.element_layouts = std::move(found.element_layouts);
        state.shaped_when_shown = found.shaped_when_shown;
        // The bounds were stored for the other width's lines, so painting has to wait for a new
        // prepaint.
        state.prepainted = false;
        return state.measurement->size;
    }
    if (keep_other_widths && state.measurement) {
        // The newest goes to the front, so the entry dropped at the back is the one set aside
        // longest ago. With the current measurement, up to three widths are held.
        state.other_widths.insert(state.other_widths.begin(), set_aside());
        if (state.other_widths.size() > max_other_widths)
            state.other_widths.pop_back();
    }

    LineBoxParams params;
    if (wrap)
        params.wrap_width = wrap_width;
    params.line_clamp = input.line_clamp;
    params.overflow_wrap = input.overflow_wrap;
    params.span_element_layouts = input.element_sizes;
    params.line_height = input.line_height;
    params.shape_when_shown = true;
    LineBoxes boxes = input.indexed_runs
                          ? TextShaper::shape_paragraphs(
                                text_system, input.text,
                                runs_for_indexed_styles(input.table, *input.indexed_runs, input.text.size()), params)
                          : TextShaper::shape_paragraphs(text_system, input.text, input.line_runs, params);

    Pixels width;
    Pixels height;
    state.element_layouts.clear();
    state.shaped_when_shown = false;
    for (const LineBox& box : boxes) {
        state.shaped_when_shown |= box.state->is_unshaped();
        // A paragraph left for a later frame: that frame lays the span out again.
        if (box.state->is_estimate())
            state.source.reset();
        width = std::max(width, box.state->size().width);
        for (const SpanElementLayout& element : box.state->span_element_layouts()) {
            // Element positions are relative to their paragraph and become relative to the span.
            // For a paragraph that starts at byte 12, 20px down, an element at y 3 and byte 4
            // moves to y 23 and byte 16. height must still exclude the current paragraph here.
            SpanElementLayout placed = element;
            placed.bounds.origin.y += height;
            placed.utf8_ix += box.utf8_ix;
            state.element_layouts.push_back(placed);
        }
        height += box.state->size().height;
    }
    // Rounded up so that the reported width is not narrower than the widest line: 81.3 becomes 82.
    const Size<Pixels> size{Pixels(std::ceil(width.value)), height};
    state.line_boxes = std::move(boxes);
    state.text = input.text;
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

namespace {

// A paragraph that shows is shaped (through the cache, so a streaming text
// shapes each shown row once); one that no longer shows goes back to an
// unshaped row of its measured size, and its glyphs are freed.
void shape_if_shown(LineBox& box, std::string_view text, Pixels top, const Bounds<Pixels>& mask,
                    WindowTextSystem& text_system)
{
    const LineBoxState& state = *box.state;
    // Without text or styles there is nothing to shape, so the box stays as it is.
    if (state.len() == 0 || !box.styles)
        return;
    const Pixels height = state.size().height;
    const bool shows = top < mask.origin.y + mask.size.height && top + height > mask.origin.y;
    if (!shows) {
        // Just a row with one segment and no wrap width is given back. The replacement keeps its
        // length, height and width, so nothing below it moves.
        if (!state.is_unshaped() && state.segments().size() == 1 && !state.wrap_width())
            box.state = LineBoxState::unshaped(state.len(), height, state.size().width);
        return;
    }
    // A box whose range runs past the text is left alone, which keeps substr and the run lengths
    // in step.
    if (!state.is_unshaped() || box.utf8_ix + state.len() > text.size())
        return;
    LineLayoutRuns runs;
    for (const LineStyleRun& run : box.style_runs) {
        const LineRun& style = box.style_of(run);
        // Neighbouring runs with the same font, size and line height are shaped as one: 5 and 7
        // bytes become a single run of 12.
        if (!runs.empty() && runs.back().font_id == style.font_id && runs.back().font_size == style.font_size.value &&
            runs.back().line_height == style.line_height.value)
            runs.back().len += run.len;
        else
            runs.push_back({run.len, style.font_id, style.font_size.value, style.line_height.value});
    }
    box.state = text_system.line_box_cache().line_box_state(
        text_system.platform(), SharedString::from_static(text.substr(box.utf8_ix, state.len())), runs, {},
        std::nullopt, std::nullopt, std::nullopt);
}

} // namespace

void paint_span(SpanLayoutState& state, const std::optional<TextOverflow>& text_overflow,
                WindowTextSystem& text_system, PaintContext& cx, GlyphPainter& glyphs)
{
    // The bounds come from prepaint_span, and without it the lines would be placed by those of an
    // earlier layout.
    if (!state.prepainted)
        xstd::panic("prepaint should be completed for span layout");
    const Bounds<Pixels> mask = cx.content_mask().bounds;
    Pixels y = state.bounds.origin.y;
    for (LineBox& box : state.line_boxes) {
        // The layout placed what follows by the height measured.
        const Pixels height = box.state->size().height;
        // height was read before this call, which may replace box.state, so y still advances by
        // the measured height. The pass is skipped when measuring found no unshaped row.
        if (state.shaped_when_shown)
            shape_if_shown(box, state.text.view(), y, mask, text_system);
        XLOG_DEBUG("rizu::components::span::span", "line_box={}", box);
        LineBoxPaintParams params;
        params.origin = {state.bounds.origin.x, y};
        params.available_width = state.bounds.size.width;
        params.align = state.text_align;
        params.ellipsis = text_overflow;
        // A line that fails to paint is logged, and the lines after it are still painted in their
        // places.
        if (auto painted = paint_line_box(box, params, text_system, cx, glyphs); !painted)
            XLOG_ERROR("rizu::components::span::span", "{}", painted.error());
        y += height;
    }
}

} // namespace rizu
