/*
 * A text element whose results live in a SpanLayoutState, which can be shared with a SpanLayout.
 * request_layout turns the text, its runs and the current text style into a SpanMeasureInput and
 * hands the window a callback that measures with it. prepaint then stores the bounds, and paint
 * draws the lines that measuring left in the state. They must run in that order.
 */
#include "rizu/components/span/span.hpp"

#include <xlog/log.hpp>

#include "rizu/app.hpp"
#include "rizu/line/scene_glyph_painter.hpp"
#include "rizu/text_system/span_style.hpp"
#include "rizu/text_system/text_system.hpp"
#include "rizu/window.hpp"

namespace rizu {

namespace {

// Stands in where the surface has no atlas: decorations paint, glyphs do not.
class NoGlyphs final : public GlyphPainter {
public:
    // Both report success, so leaving glyphs out does not show up as a paint error.
    xstd::Result<void> paint_glyph(Point<Pixels>, FontId, GlyphId, Pixels, Hsla) override { return {}; }
    xstd::Result<void> paint_emoji(Point<Pixels>, FontId, GlyphId, Pixels) override { return {}; }
};

} // namespace

Span::Span(SharedString text, std::vector<SpanStyleRun> runs) : m_text(std::move(text)), m_runs(std::move(runs)) {}

Span::Span(SharedString text, std::vector<SpanStyleRun> runs, const SpanLayout& layout)
    : m_text(std::move(text)), m_runs(std::move(runs)), m_state(layout.shared_state())
{
    // The state outlives frames; its measurement is of last frame's runs.
    m_state->measurement.reset();
    // measure_span does not compare runs, so lines kept for another width would come back with the
    // old styles.
    m_state->other_widths.clear();
    m_state->source.reset();
}

// Unlike the constructor above, this one leaves the cached measurement alone; request_layout
// decides by comparing sources whether it still holds.
Span::Span(SharedString text, std::vector<SpanStyle> styles, std::shared_ptr<const std::vector<IndexedStyleRun>> runs,
           const SpanLayout& layout)
    : m_text(std::move(text)), m_styles(std::move(styles)), m_indexed_runs(std::move(runs)),
      m_state(layout.shared_state())
{
    if (m_styles.empty())
        m_styles.emplace_back();
    // One list for every span without runs, so that such a span keeps its lines too.
    static const auto no_runs = std::make_shared<const std::vector<IndexedStyleRun>>();
    if (!m_indexed_runs)
        m_indexed_runs = no_runs;
}

LayoutId Span::request_layout(Window& window, App&)
{
    PaintContext& cx = window.paint_context();
    TextStyle style = cx.text_style();
    Pixels rem = cx.rem_size();
    WindowTextSystem& text_system = window.text_system();
    // The runs are moved out, so a Span built from plain runs can request its layout once.
    auto runs = std::exchange(m_runs, {});

    SpanMeasureInput input;
    input.white_space = style.white_space;
    input.text_overflow = style.text_overflow;
    input.line_clamp = style.line_clamp;
    input.overflow_wrap = style.overflow_wrap;
    input.text_align = style.text_align;
    input.line_height = style.resolved_line_height(rem);
    if (m_indexed_runs) {
        SpanLayoutSource source{m_text,
                                m_indexed_runs,
                                runs_for_style_table(text_system.text_system(), m_styles, style, rem),
                                style.white_space,
                                style.line_clamp,
                                style.overflow_wrap,
                                style.text_align,
                                input.line_height};
        // An unchanged source keeps the lines of earlier frames; a changed one has to drop each
        // stored width, not just the current one.
        if (!m_state->source || !m_state->source->same_as(source)) {
            m_state->measurement.reset();
            m_state->other_widths.clear();
            m_state->source = std::move(source);
        }
        input.indexed_runs = m_indexed_runs;
        // Read from the stored source, because the local one may have been moved from.
        input.table = m_state->source->table;
    } else {
        input.line_runs = runs_for_span_styles(text_system.text_system(), runs, style, m_text.size(), rem);
    }
    input.text = m_text;
    input.state = m_state;
    m_text_overflow = style.text_overflow;

    // The callback owns its input, including a share of the state, so it does not depend on this
    // Span's members when the layout runs it.
    return window.request_measured_layout(
        Style{}, [input = std::move(input)](Size<std::optional<Pixels>> known, Size<AvailableSpace> available,
                                            Window& w, App&) { return measure_span(input, known, available, w.text_system()); });
}

void Span::prepaint(Bounds<Pixels> bounds, Window&, App&)
{
    prepaint_span(*m_state, bounds);
}

void Span::paint(Window& window, App&)
{
    WindowTextSystem& text_system = window.text_system();
    if (auto atlas = window.glyph_atlas()) {
        SceneGlyphPainter glyphs(text_system.text_system(), window.paint_context(), std::move(*atlas),
                                 GlyphSpriteOptions{window.subpixel_text(), std::nullopt});
        paint_span(*m_state, m_text_overflow, text_system, window.paint_context(), glyphs);
    } else {
        NoGlyphs glyphs;
        paint_span(*m_state, m_text_overflow, text_system, window.paint_context(), glyphs);
    }
}

} // namespace rizu
