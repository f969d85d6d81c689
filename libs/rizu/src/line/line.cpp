/*
 * Turns a shaped paragraph into a line of glyph runs and inline elements, breaks it into wrapped
 * segments, and maps between byte indexes and points. Data flows from compute, which shapes the
 * text, through from_layout, which merges the elements in, to wrap, which cuts the segments.
 * rewrapped enters at the last step and shares the existing line, so a new width costs no shaping.
 * Glyph x values stay those of the unwrapped line; a segment's position_x_in_line converts between
 * the two. Lookups by index or point walk the segments from the top, adding up their heights.
 */
#include "rizu/line/line.hpp"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <numeric>

#include "rizu/text_system/utf8.hpp"
#include "xstd/text.hpp"
#include "xlog/log.hpp"

namespace rizu {

namespace {

// Wrapping compares by IEEE total order so that a NaN never makes a glyph fit.
bool total_gt(float a, float b)
{
    // strong_order ranks a positive NaN above infinity, whereas a plain > would be false and count
    // as a fit.
    return std::strong_order(a, b) == std::strong_ordering::greater;
}

// One glyph or inline element in line order, as the wrapper sees it.
struct LineUnit {
    SegmentLineIx ix;
    // Measured along the unwrapped line, so the difference between two units is the width between
    // them.
    float x = 0;
    float advance = 0;
    std::size_t utf8_ix = 0;
    // Zero for an element, which has no character.
    char32_t ch = 0;
    std::size_t ch_len = 0;
    float height = 0;
    bool placeholder = false;
};

// Flattens runs and elements into one sequence, so a break is a plain index and ix leads back to
// the item. The text must be the one that was shaped, because each glyph's character is decoded
// from it at the glyph's byte index.
std::vector<LineUnit> units_of(const Line& line, std::string_view text)
{
    std::vector<LineUnit> units;
    auto items = line.items();
    for (std::size_t item_ix = 0; item_ix < items.size(); ++item_ix) {
        if (const auto* run = std::get_if<LineGlyphRun>(&items[item_ix])) {
            for (std::size_t glyph_ix = 0; glyph_ix < run->glyphs.size(); ++glyph_ix) {
                const Glyph& g = run->glyphs[glyph_ix];
                auto decoded = decode_utf8_at(text, g.utf8_ix);
                units.push_back({{item_ix, glyph_ix}, g.x.value, g.advance.value, g.utf8_ix, decoded.ch,
                                 decoded.len, run->line_height.value, false});
            }
        } else {
            const auto& p = std::get<LinePlaceholder>(items[item_ix]);
            units.push_back({{item_ix, 0}, p.x.value, p.size.width.value, p.utf8_ix, 0, 0, p.size.height.value, true});
        }
    }
    return units;
}

// No-break spaces, the non-breaking hyphen and the word joiners hold the
// characters on both sides together: a line never breaks next to them.
bool glues(char32_t c)
{
    return c == 0x00A0 || c == 0x2007 || c == 0x2011 || c == 0x202F || c == 0x2060 || c == 0xFEFF;
}

// LineUnit indexes at which segments start, breaking greedily for `wrap_width`.
std::vector<std::size_t> break_units(std::span<const LineUnit> units, std::size_t len, float wrap_width,
                                     std::optional<std::size_t> line_clamp, std::optional<OverflowWrap> mode)
{
    // Starts with 0 even when there are no units, so the caller gets at least one segment.
    std::vector<std::size_t> starts{0};
    const bool break_words = mode == OverflowWrap::WrapAnywhere || mode == OverflowWrap::WrapBreakWord;
    const bool anywhere = mode == OverflowWrap::WrapAnywhere;
    const std::size_t n = units.size();

    std::size_t segment_start = 0;
    float segment_x = n ? units[0].x : 0;
    constexpr std::size_t none = SIZE_MAX;
    std::size_t candidate = none;
    bool after_space = false;
    bool after_glue = false;
    for (std::size_t i = 0; i < n; ++i) {
        // At the clamp the scan stops and the remaining units stay in the last segment; nothing is
        // cut off here. Clamps of 0 and 1 both leave a single segment, as starts already holds one
        // entry.
        if (line_clamp && starts.size() >= *line_clamp)
            break;
        const LineUnit& g = units[i];
        // An element is not tested for overflow itself. Its width is already in the x of the
        // glyphs after it, so those overflow sooner.
        if (g.placeholder)
            continue;
        const bool space = g.ch == U' ';
        const bool glue = glues(g.ch);
        // Glue wraps as a letter would, so the words it joins move as one.
        const bool word = xstd::is_word_char(g.ch) || glue;
        // WrapAnywhere lifts the hold: every glyph past the segment's start, other than a space,
        // is then a candidate.
        const bool held = !anywhere && (glue || after_glue);
        // A candidate at the segment's own start would give an empty segment.
        if (!space && !held && (!word || after_space || anywhere) && i > segment_start)
            candidate = i;
        // Updated after the candidate test, which needs to know about the previous glyph. A word
        // thus becomes a candidate at its first letter, and the spaces before it stay at the end
        // of the earlier segment.
        after_space = space;
        after_glue = glue;

        const float right = g.x + g.advance - segment_x;
        const bool overflows = total_gt(right, wrap_width);
        std::size_t break_at = none;
        if (break_words) {
            // A word with no candidate before it is split at the glyph that overflows. With
            // advances of 10 and a wrap width of 25, "abcd" overflows at "c", where the right edge
            // is 30, and the starts become 0 and 2.
            if (overflows)
                break_at = candidate != none ? candidate : i;
        } else {
            // Null at the end of the units and also before an element; both count as the end of a
            // word.
            const LineUnit* next = i + 1 < n && !units[i + 1].placeholder ? &units[i + 1] : nullptr;
            const bool next_joins = next && (xstd::is_word_char(next->ch) || glues(next->ch));
            bool end = false;
            // Without word breaking, an overflow inside a word waits until the word ends. Take "ab
            // cd" with advances of 10 and a width of 35: "c" becomes the candidate and reaches 40,
            // but "d" joins it, so nothing happens yet. "d" reaches 50 and ends the paragraph, so
            // the break falls on the candidate and the starts are 0 and 3.
            if (!next || next_joins || !total_gt(right + next->advance, wrap_width)) {
                if (overflows) {
                    if (space || !word)
                        end = true;
                    else
                        end = g.utf8_ix + g.ch_len >= len; // a word is cut only where it ends the paragraph
                }
            } else {
                end = overflows;
            }
            // Without a candidate the overflowing word stays whole and the
            // glyph after it starts the next segment.
            if (end)
                break_at = candidate != none ? candidate : i + 1;
            // A break after this glyph is dropped if glue stands on either side of it. The segment
            // goes on, and the next glyph is tested against the same start.
            if (break_at == i + 1 && (glue || (next && glues(next->ch))))
                break_at = none;
        }
        // Rejects a break that would leave an empty segment, at the front or after the last unit.
        // A single glyph wider than the wrap width therefore keeps a segment to itself.
        if (break_at != none && break_at > segment_start && break_at < n) {
            starts.push_back(break_at);
            segment_start = break_at;
            segment_x = units[break_at].x;
            // The old candidate lies at or before the new start and must not be used again.
            candidate = none;
        }
    }
    return starts;
}

} // namespace

Pixels LineGlyphRun::y_of(std::size_t glyph_ix) const
{
    // Only glyphs with a non-zero y have an entry, in ascending glyph order as from_layout appends
    // them; the binary search relies on that order. A missing entry means 0.
    auto it = std::lower_bound(y_offsets.begin(), y_offsets.end(), glyph_ix,
                               [](const GlyphOffset& o, std::size_t ix) { return o.glyph_ix < ix; });
    return it != y_offsets.end() && it->glyph_ix == glyph_ix ? it->y : Pixels(0);
}

Line::Line(Size<Pixels> size, std::vector<LineItem> items, std::size_t len)
    : m_size(size), m_items(std::move(items)), m_len(len)
{
}

// Finds the first glyph with exactly this index. An index that no glyph carries, such as the
// text's length, gives the full width of the line.
Pixels Line::x_for_utf8_ix(std::size_t utf8_ix) const
{
    for (const auto& item : m_items) {
        if (const auto* run = std::get_if<LineGlyphRun>(&item)) {
            for (const Glyph& g : run->glyphs) {
                if (g.utf8_ix == utf8_ix)
                    return g.x;
            }
        }
    }
    return m_size.width;
}

std::optional<std::size_t> Line::utf8_ix_for_x(Pixels x) const
{
    if (x < Pixels(0))
        return std::nullopt;
    // Keeps the last glyph that starts at or before x, which assumes that x ascends along the
    // line. With glyphs at 0, 10 and 20, each 10 wide, x 14 gives the second glyph and x 30 gives
    // the text's length. A point in the gap of an element gives the glyph before it.
    const Glyph* previous = nullptr;
    for (const auto& item : m_items) {
        const auto* run = std::get_if<LineGlyphRun>(&item);
        if (!run)
            continue;
        for (const Glyph& g : run->glyphs) {
            if (previous && g.x > x)
                return previous->utf8_ix;
            previous = &g;
        }
    }
    if (previous && previous->x + previous->advance > x)
        return previous->utf8_ix;
    return m_len;
}

std::shared_ptr<const LineBoxState> LineBoxState::compute(PlatformTextSystem& platform, std::string_view text,
                                                          std::span<const LineLayoutRun> runs,
                                                          std::span<const SpanElementLayout> elements,
                                                          std::optional<Pixels> wrap_width,
                                                          std::optional<std::size_t> line_clamp,
                                                          std::optional<OverflowWrap> overflow_wrap)
{
    LineLayout layout = platform.layout_line(text, runs);
    return from_layout(text, layout, elements, wrap_width, line_clamp, overflow_wrap);
}

// A long reply keeps a glyph per shown character.
static_assert(sizeof(Glyph) == 16);

std::shared_ptr<const LineBoxState> LineBoxState::from_layout(std::string_view text, const LineLayout& layout,
                                                              std::span<const SpanElementLayout> elements,
                                                              std::optional<Pixels> wrap_width,
                                                              std::optional<std::size_t> line_clamp,
                                                              std::optional<OverflowWrap> overflow_wrap)
{
    const std::size_t len = text.size();

    // Elements enter the glyph sequence at their byte index, in index order,
    // pushing the glyphs after them to the right.
    std::vector<std::size_t> order;
    // Sorts indexes and not the elements themselves, since a placeholder's element_ix must refer
    // to the caller's order. Elements past the end of the text get no placeholder, though wrap
    // still lists them with a zero origin. The stable sort keeps elements at the same index in the
    // order given.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].utf8_ix <= len)
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return elements[a].utf8_ix < elements[b].utf8_ix; });

    // States live as long as their text is shown or measured, for every
    // paragraph of a long reply: their vectors hold next to no spare room.
    // An element takes an item and may cut a run in two.
    std::vector<LineItem> items;
    items.reserve(layout.runs.size() + 2 * order.size());
    std::size_t next_element = 0;
    // Total width of the elements placed so far. An element 30 wide before a glyph shaped at 20 is
    // itself placed at 20, and the glyph moves to 50.
    float shift = 0;
    float height = layout.line_height;
    // Needs next_element to be below order.size(), which both callers check. The placeholder takes
    // the shift from before its own width is added.
    auto place_element = [&](float x) {
        const SpanElementLayout& e = elements[order[next_element]];
        items.emplace_back(LinePlaceholder{order[next_element], e.utf8_ix, Pixels(x + shift), e.bounds.size});
        shift += e.bounds.size.width.value;
        height = std::max(height, e.bounds.size.height.value);
        ++next_element;
    };
    for (const ShapedRun& run : layout.runs) {
        LineGlyphRun item{run.font_id, Pixels(run.font_size), Pixels(run.ascent), Pixels(run.descent),
                          Pixels(run.line_height), {}, {}};
        item.glyphs.reserve(run.glyphs.size());
        for (std::size_t k = 0; k < run.glyphs.size(); ++k) {
            const ShapedGlyph& g = run.glyphs[k];
            // The <= puts an element in front of the glyph at its own index, and the loop lets
            // several elements stand at one spot.
            while (next_element < order.size() && elements[order[next_element]].utf8_ix <= g.index) {
                // Closes the run in front of the element and carries on in a new one with the same
                // font data. At a run's start, or for a second element at the same spot, there are
                // no glyphs yet, and no empty run is stored.
                if (!item.glyphs.empty()) {
                    LineGlyphRun rest{item.font_id, item.font_size, item.ascent, item.descent, item.line_height, {}, {}};
                    rest.glyphs.reserve(run.glyphs.size() - k);
                    // The reservation was for the whole shaped run, so the front part gives back
                    // what it didn't use.
                    item.glyphs.shrink_to_fit();
                    items.emplace_back(std::exchange(item, std::move(rest)));
                }
                place_element(g.position.x);
            }
            // Recorded before the glyph is pushed, so the size is the glyph's index within the run
            // as cut, which is what y_of looks up.
            if (g.position.y != 0)
                item.y_offsets.push_back({static_cast<std::uint32_t>(item.glyphs.size()), Pixels(g.position.y)});
            item.glyphs.push_back(Glyph::make(Pixels(g.position.x + shift), static_cast<std::uint32_t>(g.index), g.id,
                                              Pixels(g.advance), g.is_emoji));
        }
        if (!item.glyphs.empty())
            items.emplace_back(std::move(item));
    }
    // Elements behind the last glyph follow one another from the end of the shaped text.
    while (next_element < order.size())
        place_element(layout.width);

    return wrap(std::make_shared<const Line>(Size<Pixels>{Pixels(layout.width + shift), Pixels(height)},
                                             std::move(items), len),
                text, elements, wrap_width, line_clamp, overflow_wrap);
}

// The text must be the one the line was shaped from, and the elements must keep their order and
// widths, because both are already built into the line's items. The state must hold a line, which
// one made by unshaped does not.
std::shared_ptr<const LineBoxState> LineBoxState::rewrapped(std::string_view text,
                                                            std::span<const SpanElementLayout> elements,
                                                            std::optional<Pixels> wrap_width,
                                                            std::optional<std::size_t> line_clamp,
                                                            std::optional<OverflowWrap> overflow_wrap) const
{
    return wrap(m_line, text, elements, wrap_width, line_clamp, overflow_wrap);
}

const Line& LineBoxState::line() const
{
    // States without a line share this empty one, so callers can hold a reference without a null
    // check.
    static const Line none;
    return m_line ? *m_line : none;
}

std::shared_ptr<const LineBoxState> LineBoxState::wrap(std::shared_ptr<const Line> shaped, std::string_view text,
                                                       std::span<const SpanElementLayout> elements,
                                                       std::optional<Pixels> wrap_width,
                                                       std::optional<std::size_t> line_clamp,
                                                       std::optional<OverflowWrap> overflow_wrap)
{
    const std::size_t len = text.size();
    auto state = std::make_shared<LineBoxState>();
    state->m_line = std::move(shaped);
    state->m_len = len;
    state->m_wrap_width = wrap_width;
    const Line& line = *state->m_line;

    std::vector<LineUnit> units = units_of(line, text);
    std::vector<std::size_t> starts{0};
    if (wrap_width) {
        XLOG_DEBUG("rizu::line::line_box_state", "wrap_width={}, line_clamp={}, overflow_wrap={}", wrap_width->value,
                   line_clamp ? static_cast<long>(*line_clamp) : -1L,
                   overflow_wrap ? debug_form(*overflow_wrap) : std::string_view("None"));
        starts = break_units(units, len, wrap_width->value, line_clamp, overflow_wrap);
    }

    state->m_span_element_layouts.assign(elements.begin(), elements.end());
    // Origins are found anew for each wrap; an element without a placeholder keeps this zero.
    for (auto& e : state->m_span_element_layouts)
        e.bounds.origin = {};
    state->m_segments.reserve(starts.size());
    float y = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        Segment segment;
        const std::size_t begin = starts[k];
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : units.size();
        float start_x = 0;
        float segment_height = 0;
        if (begin < units.size()) {
            segment.segment_line_ix = units[begin].ix;
            segment.utf8_ix = units[begin].utf8_ix;
            start_x = units[begin].x;
        }
        for (std::size_t i = begin; i < end; ++i)
            segment_height = std::max(segment_height, units[i].height);
        // An empty paragraph has no units to take a height from, so it uses the line's and still
        // occupies a row.
        if (units.empty())
            segment_height = line.size().height.value;
        // Text and width both run up to where the next segment starts, so spaces at the break
        // count towards this segment.
        const std::size_t next_utf8 = k + 1 < starts.size() ? units[starts[k + 1]].utf8_ix : len;
        const float next_x = k + 1 < starts.size() ? units[starts[k + 1]].x : line.size().width.value;
        // The min keeps the unsigned subtraction from wrapping round when the next unit has a
        // lower byte index than this one; the length is then 0.
        segment.len = next_utf8 - std::min(next_utf8, segment.utf8_ix);
        segment.position_x_in_line = Pixels(start_x);
        segment.width = Pixels(next_x - start_x);
        segment.height = Pixels(segment_height);
        for (std::size_t i = begin; i < end; ++i) {
            if (!units[i].placeholder)
                continue;
            const auto& p = std::get<LinePlaceholder>(line.items()[units[i].ix.line_item_ix]);
            // Relative to the segment's left edge and to the top of the whole box. y is still this
            // segment's top, as its height is added only afterwards.
            state->m_span_element_layouts[p.element_ix].bounds.origin = {Pixels(units[i].x - start_x), Pixels(y)};
        }
        y += segment_height;
        state->m_segments.push_back(segment);
    }

    Pixels width = line.size().width;
    // Text narrower than the wrap width keeps its own width: 120 stays 120 under a limit of 300.
    // With several segments the line's full width is usually over the limit, which then becomes
    // the width.
    if (wrap_width)
        width = std::min(*wrap_width, width);
    state->m_size = {width, Pixels(y)};
    return state;
}

std::shared_ptr<const LineBoxState> LineBoxState::empty(Pixels line_height,
                                                        std::span<const SpanElementLayout> elements)
{
    auto state = std::make_shared<LineBoxState>();
    Pixels height = line_height;
    Pixels x;
    state->m_span_element_layouts.assign(elements.begin(), elements.end());
    // With no text, elements stand side by side in one row: widths 20 and 30 go to x 0 and 20 and
    // give a total of 50. The tallest one can raise the row.
    for (auto& e : state->m_span_element_layouts) {
        e.bounds.origin = {x, Pixels(0)};
        x += e.bounds.size.width;
        height = std::max(height, e.bounds.size.height);
    }
    state->m_line = std::make_shared<const Line>(Size<Pixels>{x, height}, std::vector<LineItem>{}, 0);
    state->m_segments.push_back(Segment{{}, 0, 0, Pixels(0), height, x});
    state->m_size = {x, height};
    return state;
}

std::shared_ptr<const LineBoxState> LineBoxState::estimated(std::size_t len, std::size_t rows, Pixels row_height,
                                                            Pixels width)
{
    auto state = std::make_shared<LineBoxState>();
    // Guards the divisions below against zero rows.
    rows = std::max<std::size_t>(rows, 1);
    state->m_line = std::make_shared<const Line>(Size<Pixels>{width, row_height}, std::vector<LineItem>{}, len);
    state->m_len = len;
    state->m_estimate = true;
    for (std::size_t i = 0; i < rows; ++i) {
        // Spreads the bytes over the rows with no gap or overlap, as each row ends where the next
        // begins. For 10 bytes in 3 rows the starts are 0, 3 and 6, and the lengths 3, 3 and 4.
        const std::size_t at = len * i / rows;
        state->m_segments.push_back(Segment{{}, at, len * (i + 1) / rows - at, Pixels(0), row_height, width});
    }
    state->m_size = {width, row_height * static_cast<float>(rows)};
    return state;
}

std::shared_ptr<const LineBoxState> LineBoxState::unshaped(std::size_t len, Pixels row_height, Pixels width)
{
    auto state = std::make_shared<LineBoxState>();
    state->m_len = len;
    // m_line stays null, so line() answers with the shared empty line and a single segment covers
    // the whole text.
    state->m_unshaped = true;
    state->m_segments.push_back(Segment{{}, 0, len, Pixels(0), row_height, width});
    state->m_size = {width, row_height};
    return state;
}

// For 200 available and a segment of 120, centring gives 40 and right alignment 80. A segment
// wider than the space gives a negative offset and sticks out on the left.
Pixels alignment_offset(TextAlign align, Pixels available_width, Pixels segment_width)
{
    switch (align) {
    case TextAlign::Center:
        return (available_width - segment_width) * 0.5f;
    case TextAlign::Right:
        return available_width - segment_width;
    case TextAlign::Left:
        break;
    }
    return Pixels(0);
}

std::optional<std::size_t> LineBoxState::utf8_ix_for_position(Point<Pixels> position, Pixels available_width,
                                                              TextAlign align) const
{
    Pixels top;
    for (const Segment& segment : m_segments) {
        // top is the segment's lower edge from here on, so the first one below the point is the
        // hit. A point at or under the last edge finds nothing.
        top += segment.height;
        if (top > position.y) {
            Pixels x = position.x - alignment_offset(align, available_width, segment.width);
            // Points beside the segment count as its nearest end. The inner max keeps the upper
            // bound from dropping below 0, which std::clamp does not allow.
            x = std::clamp(x, Pixels(0), std::max(segment.width, Pixels(0)));
            return line().utf8_ix_for_x(x + segment.position_x_in_line);
        }
    }
    return std::nullopt;
}

namespace {

// The point's x is relative to the segment and leaves alignment out; its y is the segment's top.
struct SegmentHit {
    std::size_t segment_ix = 0;
    Point<Pixels> point;
};

std::optional<SegmentHit> find_segment(const LineBoxState& state, std::size_t utf8_ix)
{
    if (utf8_ix > state.len())
        return std::nullopt;
    auto segments = state.segments();
    Pixels y;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::size_t end = k + 1 < segments.size() ? segments[k + 1].utf8_ix : state.len();
        // An index where two segments meet belongs to the earlier one, at its right end. The last
        // segment ends at the text's length, so the loop finds a hit whenever there are segments,
        // and the return below it serves a state without them.
        if (end >= utf8_ix)
            return SegmentHit{k, {state.line().x_for_utf8_ix(utf8_ix) - segments[k].position_x_in_line, y}};
        y += segments[k].height;
    }
    return SegmentHit{segments.size(), {}};
}

} // namespace

std::optional<Point<Pixels>> position_from_utf8_ix(const LineBoxState& state, std::size_t utf8_ix)
{
    XLOG_DEBUG("rizu::line::line_box_state", "position_from_utf8_ix, len={}, utf8_ix={}", state.len(), utf8_ix);
    auto hit = find_segment(state, utf8_ix);
    if (!hit)
        return std::nullopt;
    return hit->point;
}

std::optional<LineBoxState::Position> LineBoxState::position_for_utf8_ix(std::size_t utf8_ix,
                                                                         Pixels available_width, TextAlign align,
                                                                         bool prefer_next_segment) const
{
    auto hit = find_segment(*this, utf8_ix);
    if (!hit)
        return std::nullopt;
    if (hit->segment_ix >= m_segments.size())
        return Position{hit->point, m_segments.empty() ? Pixels(0) : m_segments.back().height};
    const Segment& segment = m_segments[hit->segment_ix];
    const std::size_t k = hit->segment_ix;
    // At a wrap the same index has two places: the end of one row and the start of the next. With
    // starts 0 and 3, index 3 is normally placed at the end of the first row; this branch puts it
    // at the aligned left edge of the second, with that row's height.
    if (prefer_next_segment && k + 1 < m_segments.size() && m_segments[k + 1].utf8_ix == utf8_ix) {
        const Segment& next = m_segments[k + 1];
        return Position{{alignment_offset(align, available_width, next.width), hit->point.y + segment.height},
                        next.height};
    }
    Point<Pixels> point = hit->point;
    point.x += alignment_offset(align, available_width, segment.width);
    return Position{point, segment.height};
}

} // namespace rizu
