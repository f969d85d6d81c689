#include "rizu/text_system/text_shaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace rizu {

namespace {

void push_layout_run(LineLayoutRuns& runs, const LineRun& piece, std::size_t len)
{
    if (!runs.empty() && runs.back().font_id == piece.font_id && runs.back().font_size == piece.font_size.value &&
        runs.back().line_height == piece.line_height.value) {
        runs.back().len += len;
        return;
    }
    runs.push_back({len, piece.font_id, piece.font_size.value, piece.line_height.value});
}

// Runs longer than a style run can count are cut in several.
void push_style_run(LineStyleRuns& runs, std::uint32_t style, std::size_t len)
{
    constexpr std::size_t most = UINT32_MAX;
    if (!runs.empty() && runs.back().style == style && runs.back().len < most) {
        const std::size_t add = std::min(len, most - runs.back().len);
        runs.back().len += static_cast<std::uint32_t>(add);
        len -= add;
    }
    for (; len > 0; len -= std::min(len, most))
        runs.push_back({static_cast<std::uint32_t>(std::min(len, most)), style});
}

bool same_style(const LineRun& a, const LineRun& b)
{
    return a.font_id == b.font_id && a.font_size == b.font_size && a.line_height == b.line_height &&
           a.color == b.color && a.background_color == b.background_color && a.underline == b.underline &&
           a.strikethrough == b.strikethrough;
}

// The styles of a span's runs, each kept once while the table is small
// enough to search; a span of many distinct styles keeps one per run.
class StyleTable {
public:
    explicit StyleTable(std::size_t runs) : m_of_run(runs, none) {}

    std::uint32_t of(std::size_t run_ix, const LineRun& run)
    {
        std::uint32_t& ix = m_of_run[run_ix];
        if (ix != none)
            return ix;
        if (m_table->size() <= searched)
            for (std::size_t i = 0; i < m_table->size(); ++i)
                if (same_style((*m_table)[i], run))
                    return ix = static_cast<std::uint32_t>(i);
        ix = static_cast<std::uint32_t>(m_table->size());
        m_table->push_back(run);
        m_table->back().len = 0;
        return ix;
    }

    const std::shared_ptr<LineStyleTable>& table() const { return m_table; }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    static constexpr std::size_t searched = 64;
    std::vector<std::uint32_t> m_of_run;
    std::shared_ptr<LineStyleTable> m_table = std::make_shared<LineStyleTable>();
};

// Walks the runs byte by byte across paragraphs: `take` hands out pieces of at
// most `len` bytes, splitting a run that crosses the boundary.
class RunCursor {
public:
    explicit RunCursor(std::span<const LineRun> runs) : m_runs(runs) {}

    template <typename F>
    void take(std::size_t len, F&& piece)
    {
        while (len > 0 && m_ix < m_runs.size()) {
            const std::size_t available = m_runs[m_ix].len - m_used;
            const std::size_t n = std::min(available, len);
            if (n > 0)
                piece(m_ix, m_runs[m_ix], n);
            len -= n;
            m_used += n;
            if (m_used >= m_runs[m_ix].len) {
                ++m_ix;
                m_used = 0;
            }
        }
    }

private:
    std::span<const LineRun> m_runs;
    std::size_t m_ix = 0;
    std::size_t m_used = 0;
};

// A paragraph is shaped and cached whole, so past `long_paragraph` bytes it
// is shaped in pieces of about `piece_bytes`: text appended to a very long
// line shapes again only its last piece, and no single shaping takes long.
// Each piece starts a new row.
constexpr std::size_t long_paragraph = 16384;
constexpr std::size_t piece_bytes = 8192;
constexpr std::size_t space_reach = 1024;
// Bytes of new pieces shaped per frame: about a view's worth of text many
// times over, and a few tens of milliseconds. Pieces past it show as blank
// rows of about their height and are shaped in the frames that follow.
constexpr std::size_t shaping_budget = 128 * 1024;

// Where the first piece of `text` (longer than a piece) ends: after a space
// near `piece_bytes` when there is one, else at a grapheme cluster boundary
// at or before it, else at the end of the cluster that reaches past it. It
// reads only the text before that place, so a piece keeps its end as the
// paragraph grows.
std::size_t piece_end(std::string_view text)
{
    const std::size_t target = piece_bytes;
    for (std::size_t at = target; at > target - space_reach; --at)
        if (text[at - 1] == ' ' && xstd::grapheme_boundary_before(text, at - 1, at) == at)
            return at;
    if (auto cut = xstd::grapheme_boundary_before(text, 0, target))
        return *cut;
    return xstd::next_grapheme_boundary(text, target);
}

} // namespace

LineBoxes TextShaper::shape_paragraphs(WindowTextSystem& text_system, const SharedString& text,
                                       std::span<const LineRun> runs, const LineBoxParams& params)
{
    LineBoxes boxes;
    boxes.reserve(static_cast<std::size_t>(std::count(text.view().begin(), text.view().end(), '\n')) + 1);
    RunCursor cursor(runs);
    StyleTable styles(runs.size());
    std::size_t line_count = 0;
    const std::string_view all = text.view();
    std::vector<SpanElementLayout> elements;
    // One box for [start, end); the last box of a paragraph also takes the
    // elements standing at its end.
    // What the pieces of a long paragraph shaped so far measure, for the
    // estimate of those left for later frames.
    struct Measured {
        std::size_t bytes = 0;
        std::size_t rows = 0;
        Pixels height;
    };
    std::optional<Measured> pieces;
    // Rows of the measured pieces' bytes per row and height, else of a
    // character about half as wide as the font is high.
    auto estimated = [&](std::size_t len, const Measured& m, const LineLayoutRuns& layout_runs) {
        const Pixels font_size = layout_runs.empty() ? params.line_height : Pixels(layout_runs.front().font_size);
        const Pixels row_height = m.rows > 0 ? m.height / static_cast<float>(m.rows)
                                             : layout_runs.empty() ? params.line_height
                                                                   : Pixels(layout_runs.front().line_height);
        const float row_bytes =
            m.rows > 0 ? static_cast<float>(m.bytes) / static_cast<float>(m.rows)
            : params.wrap_width ? std::max(1.0f, params.wrap_width->value / std::max(1.0f, font_size.value * 0.5f))
                                : static_cast<float>(len);
        const auto rows = static_cast<std::size_t>(std::ceil(static_cast<float>(len) / std::max(1.0f, row_bytes)));
        const Pixels width = params.wrap_width ? *params.wrap_width
                                               : Pixels(static_cast<float>(len) * font_size.value * 0.5f);
        return LineBoxState::estimated(len, rows, row_height, width);
    };
    // Rows left for the painter to shape: one state per length, of the
    // first shaped paragraph's height and width per byte. Wrapped text
    // leaves unshaped only the paragraphs that surely fit on one row.
    const bool unshaped_rows = params.shape_when_shown && !params.line_clamp && params.span_element_layouts.empty() &&
                               all.size() > shaped_when_shown_bytes;
    // A row left unshaped must measure as the row it was sized from, or the
    // block's width cuts it off: that holds for printable ASCII in the same
    // font, not for a tab, a character of several bytes or another font.
    struct Row {
        Pixels height;
        float byte_width = 0;
        LineLayoutRun font;
        // Every printable character as wide as the row's bytes (a code
        // font): a paragraph's width is then known before it is shaped.
        bool fixed_pitch = false;
    };
    std::optional<Row> row;
    auto sized_alike = [&](std::string_view piece, const LineLayoutRuns& runs) {
        if (runs.size() != 1 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
            return false;
        if (!row)
            return true;
        const LineLayoutRun& font = row->font;
        if (runs[0].font_id != font.font_id || runs[0].font_size != font.font_size ||
            runs[0].line_height != font.line_height)
            return false;
        // Short of the width by a margin, so that rounding in the shaper
        // cannot wrap what was taken to fit.
        return !params.wrap_width ||
               (row->fixed_pitch &&
                static_cast<float>(piece.size()) * row->byte_width <= params.wrap_width->value - 1.0f);
    };
    // The narrowest and the widest letter of a proportional font differ.
    auto fixed_pitch = [&](const LineLayoutRun& font, float byte_width) {
        const LineLayoutRun probe_run{2, font.font_id, font.font_size, font.line_height};
        const LineLayout probe = text_system.platform().layout_line("iW", std::span(&probe_run, 1));
        std::size_t glyphs = 0;
        for (const ShapedRun& run : probe.runs) {
            for (const ShapedGlyph& glyph : run.glyphs) {
                if (std::abs(glyph.advance - byte_width) > 0.01f)
                    return false;
                ++glyphs;
            }
        }
        return glyphs == 2;
    };
    absl::flat_hash_map<std::size_t, std::shared_ptr<const LineBoxState>> unshaped_of_len;
    auto unshaped = [&](std::size_t len) {
        auto& state = unshaped_of_len[len];
        if (!state)
            state = LineBoxState::unshaped(len, row->height, Pixels(row->byte_width * static_cast<float>(len)));
        return state;
    };
    auto shape = [&](std::size_t start, std::size_t end, bool paragraph_end) {
        const std::string_view piece = all.substr(start, end - start);
        LineLayoutRuns layout_runs;
        LineStyleRuns style_runs;
        cursor.take(piece.size(), [&](std::size_t run_ix, const LineRun& run, std::size_t n) {
            push_layout_run(layout_runs, run, n);
            push_style_run(style_runs, styles.of(run_ix, run), n);
        });

        elements.clear();
        for (const SpanElementLayout& e : params.span_element_layouts) {
            if (e.utf8_ix >= start && (e.utf8_ix < end || (paragraph_end && e.utf8_ix == end))) {
                elements.push_back(e);
                elements.back().utf8_ix -= start;
            }
        }

        std::shared_ptr<const LineBoxState> state;
        if (piece.empty()) {
            state = LineBoxState::empty(params.line_height, elements);
        } else if (unshaped_rows && row && !pieces && sized_alike(piece, layout_runs)) {
            state = unshaped(piece.size());
        } else {
            std::optional<std::size_t> clamp;
            if (params.line_clamp)
                clamp = *params.line_clamp - line_count;
            // Borrowed: the cache copies the text only into a key it keeps.
            LineBoxStateCache& cache = text_system.line_box_cache();
            if (!pieces) {
                state = cache.line_box_state(text_system.platform(), SharedString::from_static(piece), layout_runs,
                                             elements, params.wrap_width, clamp, params.overflow_wrap);
            } else {
                state = cache.line_box_state_within(shaping_budget, text_system.platform(),
                                                    SharedString::from_static(piece), layout_runs, elements,
                                                    params.wrap_width, clamp, params.overflow_wrap);
                if (state) {
                    pieces->bytes += piece.size();
                    pieces->rows += state->segments().size();
                    pieces->height += state->size().height;
                } else {
                    state = estimated(piece.size(), *pieces, layout_runs);
                }
            }
        }
        // The first paragraph shaped on one row sizes the rows of those left
        // unshaped.
        if (unshaped_rows && !row && !piece.empty() && !pieces && state->segments().size() == 1 &&
            !state->is_estimate() && sized_alike(piece, layout_runs)) {
            row = Row{state->size().height, state->size().width.value / static_cast<float>(piece.size()),
                      {0, layout_runs[0].font_id, layout_runs[0].font_size, layout_runs[0].line_height}};
            row->fixed_pitch = params.wrap_width && fixed_pitch(row->font, row->byte_width);
        }
        XLOG_DEBUG("rizu::text_system::text_shaper", "line_style_runs={}", style_runs.size());
        XLOG_DEBUG("rizu::text_system::text_shaper", "line_box_state=LineBoxState {{ len: {}, segments: {}, size: {} }}",
                   state->len(), state->segments().size(), state->size());
        line_count += state->segments().size();
        boxes.push_back(LineBox{std::move(state), start, std::move(style_runs), styles.table()});
    };

    std::size_t offset = 0;
    while (true) {
        if (params.line_clamp && line_count >= *params.line_clamp)
            break;
        const std::size_t newline = all.find('\n', offset);
        const std::size_t end = newline == std::string_view::npos ? all.size() : newline;
        std::size_t start = offset;
        if (end - start > long_paragraph)
            pieces.emplace();
        else
            pieces.reset();
        while (end - start > long_paragraph) {
            const std::size_t cut = start + piece_end(all.substr(start, end - start));
            if (cut >= end)
                break;
            shape(start, cut, false);
            start = cut;
            if (params.line_clamp && line_count >= *params.line_clamp)
                return boxes;
        }
        shape(start, end, true);
        cursor.take(newline == std::string_view::npos ? 0 : 1, [](std::size_t, const LineRun&, std::size_t) {});

        if (newline == std::string_view::npos)
            break;
        offset = newline + 1;
    }
    return boxes;
}

} // namespace rizu
