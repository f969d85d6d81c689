/*
 * Gathers pushed text into one string, with one style run per push that covers the bytes it added.
 * The style comes from the top of the style stack at the time of the push. into_span hands over
 * the text, runs and marked ranges together.
 */
#include "rizu/components/span/span_builder.hpp"

#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace rizu {

namespace {

constexpr std::string_view span_builder_log = "rizu::components::span::span_builder";

// These nine fields are what a run can carry; anything else in the refinement is dropped. No
// refinement stays distinct from a style with nothing set.
std::optional<SpanStyle> span_style_of(const std::optional<TextStyleRefinement>& refinement)
{
    if (!refinement)
        return std::nullopt;
    SpanStyle style;
    style.font_family = refinement->font_family;
    style.font_size = refinement->font_size;
    style.font_weight = refinement->font_weight;
    style.font_style = refinement->font_style;
    style.line_height = refinement->line_height;
    style.color = refinement->color;
    style.background_color = refinement->background_color;
    style.underline = refinement->underline;
    style.strikethrough = refinement->strikethrough;
    return style;
}

} // namespace

void SpanBuilder::push(std::string_view text)
{
    m_text += text;
    SpanStyleRun run;
    // The length is in bytes, not characters, and an empty push still adds a run of length 0.
    run.len = text.size();
    if (!m_style_stack.empty())
        run.span_style = span_style_of(m_style_stack.back());
    XLOG_DEBUG(span_builder_log, "text={:?}, span_style_run=SpanStyleRun {{ len: {}, styled: {} }}", text, run.len,
               run.span_style.has_value());
    m_runs.push_back(std::move(run));
}

void SpanBuilder::push_style(const TextStyleRefinement& style)
{
    XLOG_DEBUG(span_builder_log, "text_style={}", debug_form(style));
    if (m_style_stack.empty()) {
        m_style_stack.emplace_back(style);
        return;
    }
    std::optional<TextStyleRefinement> top = std::move(m_style_stack.back());
    m_style_stack.pop_back();
    if (top)
        top->refine(style);
    else
        top = style;
    m_style_stack.push_back(std::move(top));
}

void SpanBuilder::pop_style()
{
    if (!m_style_stack.empty())
        m_style_stack.pop_back();
}

void SpanBuilder::push_range(MarkedRange range)
{
    // into_span empties m_ranges, so adding a range after it panics.
    if (!m_ranges)
        xstd::panic("default option value must be present");
    m_ranges->push_back(std::move(range));
}

std::optional<std::pair<SpanContent, std::vector<MarkedRange>>> SpanBuilder::into_span()
{
    std::vector<MarkedRange> ranges = m_ranges ? std::move(*m_ranges) : std::vector<MarkedRange>{};
    // Done before the empty check, so ranges are given up even when there is no text to return.
    m_ranges.reset();
    if (m_text.empty())
        return std::nullopt;
    XLOG_DEBUG("rizu::components::span::span", "text={:?}", m_text);
    return std::pair{SpanContent{SharedString(m_text), std::move(m_runs)}, std::move(ranges)};
}

} // namespace rizu
