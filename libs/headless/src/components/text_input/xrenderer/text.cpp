// Laying the displayed text out, and mapping between indexes and positions.

#include <algorithm>

#include <xlog/log.hpp>
#include <xstd/utf8.hpp>

#include <rizu/text_system/span_style.hpp>
#include <rizu/text_system/text_shaper.hpp>
#include <rizu/window.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

namespace text_layout_impl {

constexpr const char* target = "headless::components::text_input::xrenderer::text";
// One float step below the float nearest 0.4.
constexpr float dimmed_alpha = 0.39999998f;

rizu::TextAlign text_align_of(std::uint8_t align)
{
    switch (align) {
    case 1:
        return rizu::TextAlign::Center;
    case 2:
        return rizu::TextAlign::Right;
    default:
        return rizu::TextAlign::Left;
    }
}

// Compares the number of paragraphs, their sizes and their wrap widths, not their text. An edit
// that leaves all of these equal does not count as a change of lines.
bool same_lines(const rizu::LineBoxes& a, const rizu::LineBoxes& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& x = *a[i].state;
        const auto& y = *b[i].state;
        if (x.size().width != y.size().width || x.size().height != y.size().height || x.wrap_width() != y.wrap_width())
            return false;
    }
    return true;
}

} // namespace text_layout_impl

// Later refinements override earlier ones, so the masked or placeholder style is laid over the
// text style. Masking takes precedence: a masked empty input does not get the placeholder style.
rizu::StyleRefinement TextInputRenderer::text_style_refinement() const
{
    rizu::StyleRefinement refinement = rizu::fold_style_fns(m_props->text_style).value_or(rizu::StyleRefinement{});
    if (m_props->is_masked) {
        if (auto masked = rizu::fold_style_fns(m_props->masked_style))
            refinement.refine(*masked);
    } else if (is_placeholder_shown()) {
        if (auto placeholder = rizu::fold_style_fns(m_props->placeholder_style))
            refinement.refine(*placeholder);
    }
    return refinement;
}

// Reads the text style current in the paint context, not the input's own refinement, so the result
// depends on where in painting it is called.
Pixels TextInputRenderer::line_height_px(rizu::Window& window) const
{
    rizu::PaintContext& paint = window.paint_context();
    return paint.text_style().resolved_line_height(paint.rem_size());
}

// Shapes the displayed text and stores the lines and row counts that the position lookups read. It
// does nothing while is_layout_valid holds, so code that changes the text has to clear that flag
// first.
void TextInputRenderer::layout_text(rizu::Window& window, rizu::App& app)
{
    using namespace text_layout_impl;
    if (is_layout_valid)
        return;
    std::vector<rizu::SpanStyleRun> span_runs;
    if (span_styles)
        span_runs = (*span_styles)(*this, app);
    const rizu::StyleRefinement refinement = text_style_refinement();
    XLOG_DEBUG(target, "style={}", rizu::debug_form(refinement.text));
    rizu::TextStyle style;
    style.refine(refinement.text);

    std::string displayed;
    const bool placeholder = is_placeholder_shown();
    // Kept only when a mask function supplies the text. While it is unset, shown_index and
    // text_index return their argument as it is.
    m_shown_text.reset();
    if (m_props->is_masked && m_props->mask) {
        displayed = (*m_props->mask)(m_text->to_string());
        m_shown_text = displayed;
    } else if (placeholder)
        displayed = std::string(m_props->placeholder->view());
    else
        displayed = m_text->to_string();

    // Dimming is the default look and applies only when no explicit style was given for the state.
    // It multiplies the alpha, so a translucent color gets fainter still: 0.5 becomes about 0.2.
    if (m_props->is_masked) {
        if (!m_props->masked_style)
            style.color.a *= dimmed_alpha;
    } else if (placeholder && !m_props->placeholder_style) {
        style.color.a *= dimmed_alpha;
    }

    rizu::WindowTextSystem& text_system = window.text_system();
    const Pixels rem = window.paint_context().rem_size();
    // Runs are measured in bytes of the displayed text, not of m_text, and must be built before
    // displayed is moved into the shaper. Without span styles one run covers everything, and empty
    // text has no run.
    std::vector<rizu::LineRun> runs;
    if (span_styles)
        runs = rizu::runs_for_span_styles(text_system.text_system(), span_runs, style, displayed.size(), rem);
    else if (!displayed.empty())
        runs.push_back(rizu::text_style_to_run(text_system.text_system(), style, displayed.size(), rem));
    const Pixels height = line_height_px(window);

    rizu::LineBoxParams params;
    params.wrap_width = wrap_width;
    params.overflow_wrap = style.overflow_wrap;
    params.line_height = height;
    rizu::LineBoxes laid_out =
        rizu::TextShaper::shape_paragraphs(text_system, rizu::SharedString(std::move(displayed)), runs, params);
    XLOG_DEBUG(target, "line_boxes={}", laid_out.size());

    is_layout_valid = true;
    // Has to compare before lines is overwritten below.
    are_lines_changed = !same_lines(laid_out, lines);
    // Counts rows after wrapping: a paragraph wrapped into three rows and a short one give 4.
    visual_line_count = 0;
    for (const rizu::LineBox& line : laid_out)
        visual_line_count += line.state->segments().size();
    line_height = height;
    lines = std::move(laid_out);

    const auto& p = *m_props;
    if (p.rows) {
        // Zero rows would give the input no height at all.
        row_count = std::max<std::size_t>(*p.rows, 1);
    } else {
        // The minimum is applied after the maximum and so wins a conflict: 10 visual lines with
        // max_rows 3 and min_rows 5 give 5 rows. The last step keeps at least one row.
        std::size_t rows = visual_line_count;
        if (p.max_rows)
            rows = std::min<std::size_t>(rows, *p.max_rows);
        if (p.min_rows)
            rows = std::max<std::size_t>(rows, *p.min_rows);
        row_count = std::max<std::size_t>(rows, 1);
    }
}

// Takes an index into the real text and gives a point relative to the top of the laid out text,
// before scrolling. The bias picks the row when the index lies on a soft wrap. An index outside
// the lines gives nullopt.
std::optional<IndexPosition> TextInputRenderer::position_for_index(std::size_t utf8_ix, Pixels align_width,
                                                                   text::Bias bias) const
{
    utf8_ix = shown_index(utf8_ix);
    // With no lines, index zero still gets a default position of zero height.
    if (lines.empty())
        return utf8_ix == 0 ? std::optional(IndexPosition{}) : std::nullopt;
    Pixels y;
    for (const rizu::LineBox& line : lines) {
        const std::size_t start = line.utf8_ix;
        // The end is inclusive so that a caret after the last character has a place. With lines of
        // length 2 starting at 0 and 3, index 2 belongs to the first and 3 to the second.
        if (utf8_ix >= start && utf8_ix <= start + line.state->len()) {
            auto found = line.state->position_for_utf8_ix(utf8_ix - start, align_width,
                                                          text_layout_impl::text_align_of(m_props->text_align),
                                                          bias == text::Bias::Right);
            if (!found)
                return std::nullopt;
            return IndexPosition{{found->point.x, found->point.y + y}, found->height};
        }
        y += line.state->size().height;
    }
    return std::nullopt;
}

// Finds the line, then the wrapped row, then the offset within the row. Points outside the text
// resolve to the nearest row and row end instead of failing.
std::pair<std::size_t, text::Bias> TextInputRenderer::index_for_position(Point<Pixels> point,
                                                                         Pixels align_width) const
{
    if (lines.empty())
        return {0, text::Bias::Left};
    Pixels y = point.y;
    const rizu::LineBox* found = &lines.back();
    for (const rizu::LineBox& line : lines) {
        if (y < line.state->size().height) {
            found = &line;
            break;
        }
        // The last line's height is not subtracted, so y stays relative to that line's top even
        // for a point below all the text.
        if (&line != &lines.back())
            y -= line.state->size().height;
    }
    const rizu::LineBoxState& state = *found->state;
    auto segments = state.segments();
    if (segments.empty())
        return {found->utf8_ix, text::Bias::Left};
    // Below the last line: its last row, at the pointer's x.
    Pixels top;
    std::size_t row = segments.size() - 1;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (top + segments[k].height > y) {
            row = k;
            break;
        }
        top += segments[k].height;
    }
    const rizu::Segment& segment = segments[row];
    // Removes the alignment shift to get an x within the row. With an offset of 20, a point at 50
    // becomes 30; anything left or right of the row is clamped to its edges.
    Pixels x = point.x -
               rizu::alignment_offset(text_layout_impl::text_align_of(m_props->text_align), align_width, segment.width);
    x = std::clamp(x, Pixels(0), std::max(segment.width, Pixels(0)));
    // The line is measured unwrapped, so the row's own starting x is added back before the lookup.
    auto offset = state.line().utf8_ix_for_x(x + segment.position_x_in_line);
    if (!offset)
        return {found->utf8_ix, text::Bias::Left};
    const std::size_t local = std::min(*offset, state.len());
    // The index at a soft wrap is both the end of one row and the start of the next. Bias::Right
    // records that the pointer was on the lower row, so the caret can be drawn there.
    const bool wrapped_row_start = row > 0 && local == segment.utf8_ix;
    return {text_index(found->utf8_ix + local), wrapped_row_start ? text::Bias::Right : text::Bias::Left};
}

// Finds the first line whose end is at or after the index. The range covers the whole line across
// its soft wraps, without the line break, and is translated back to real text indexes.
std::optional<ByteRange> TextInputRenderer::line_for_index(std::size_t utf8_ix) const
{
    utf8_ix = shown_index(utf8_ix);
    for (const rizu::LineBox& line : lines) {
        if (line.utf8_ix + line.state->len() + 1 > utf8_ix)
            return ByteRange{text_index(line.utf8_ix), text_index(line.utf8_ix + line.state->len())};
    }
    return std::nullopt;
}

// Walks the real and shown text in step, pairing one code point with one code point, so the mask
// should keep their number. With "é" (2 bytes) shown as "•" (3 bytes), index 2 becomes 3. An index
// inside a character moves on to its end.
std::size_t TextInputRenderer::shown_index(std::size_t utf8_ix) const
{
    if (!m_shown_text)
        return utf8_ix;
    const std::string text = m_text->to_string();
    const std::string_view shown = *m_shown_text;
    std::size_t real = 0;
    std::size_t out = 0;
    while (real < utf8_ix && real < text.size() && out < shown.size()) {
        real += xstd::decode_utf8_at(text, real).len;
        out += xstd::decode_utf8_at(shown, out).len;
    }
    return out;
}

// Inverse of shown_index by the same walk: in the "é" and "•" example, 3 becomes 2.
std::size_t TextInputRenderer::text_index(std::size_t shown_utf8_ix) const
{
    if (!m_shown_text)
        return shown_utf8_ix;
    const std::string text = m_text->to_string();
    const std::string_view shown = *m_shown_text;
    std::size_t real = 0;
    std::size_t out = 0;
    while (out < shown_utf8_ix && out < shown.size() && real < text.size()) {
        real += xstd::decode_utf8_at(text, real).len;
        out += xstd::decode_utf8_at(shown, out).len;
    }
    return real;
}

// Only at a soft wrap do the two biases put the same index on different rows; elsewhere both give
// the same y.
bool TextInputRenderer::is_soft_wrap(std::size_t utf8_ix) const
{
    auto left = position_for_index(utf8_ix, text_width, text::Bias::Left);
    auto right = position_for_index(utf8_ix, text_width, text::Bias::Right);
    return left && right && left->point.y != right->point.y;
}

} // namespace headless
