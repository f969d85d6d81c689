/*
 * Translates between three ways to name a place in laid-out rich text: an index into the shown
 * text, an index into the source, and a point on screen. The index conversions search a list of
 * text ranges that both constructors leave non-null, while points are answered from the span
 * layouts and the skipped blocks. A link lookup runs through the whole chain: point to shown
 * index, shown index to source index, then source index against the link ranges. In the other
 * direction an index becomes a caret place, and two indexes with their places become the selected
 * rows.
 */
#include "headless/rich_text/rich_text_layout.hpp"

#include <algorithm>

#include <xlog/log.hpp>

#include <rizu/components/span/span_layout.hpp>
#include <rizu/line/line.hpp>

namespace headless::rich_text {

namespace layout_impl {

constexpr const char* target = "headless::rich_text::rich_text_layout";

using rizu::Pixels;
using rizu::Point;

// The last entry whose key is at most `ix`, or the first entry when none is.
// Written out rather than with a standard search: HTML text records (all
// zeros) can break the ascending order, and a search whose sorted
// precondition is broken is undefined.
template <typename Key>
std::size_t last_at_most(const std::vector<RichTextRange>& ranges, std::size_t ix, Key key)
{
    std::size_t lo = 0;
    std::size_t hi = ranges.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (key(ranges[mid]) <= ix)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The loop leaves in lo the index after the hit: with keys 0, 7 and 12 and ix 9, lo ends at 2
    // and the result is 1. An empty list gives 0 as well, which is no valid index there, so the
    // caller has to rule that out first.
    return lo == 0 ? 0 : lo - 1;
}

// Carries an index from one side of the ranges to the other by keeping its offset from the start
// of the range found. The two key functions pick the direction, so both directions share the same
// rules for gaps and ends. With no ranges every index maps to 0.
template <typename From, typename To>
std::size_t convert(const std::vector<RichTextRange>& ranges, std::size_t ix, bool clamp_to_end, From from, To to,
                    bool bounded)
{
    if (ranges.empty())
        return 0;
    const std::size_t found = last_at_most(ranges, ix, [&](const RichTextRange& r) { return from(r.start); });
    const RichTextRange& range = ranges[found];
    const std::size_t start_from = from(range.start);
    // An index before the first range gets offset 0 and so lands on that range's start; a plain
    // subtraction would wrap around.
    std::size_t offset = ix > start_from ? ix - start_from : 0;
    // A record that shows a text of its own (a decoded reference) is one
    // unit: any place inside it is its end.
    const std::size_t from_len = from(range.end) - start_from;
    const std::size_t to_len = to(range.end) - to(range.start);
    // Take a record of source 10 to 15 shown as rich 4 to 5. Source 12 has offset 2, which becomes
    // 1 and gives rich 5, the record's end. Source 10 has offset 0 and stays at rich 4. Offsets
    // past the end go on one for one from the end.
    if (from_len != to_len && offset > 0)
        offset = offset < from_len ? to_len : to_len + (offset - from_len);
    const std::size_t r = offset + to(range.start);
    if (!bounded || r <= to(range.end))
        return r;
    // The index lies in a gap after the range found. With rich 0 to 5 at source 2 to 7, and rich 7
    // to 10 at source 11 to 14, rich 6 gives source 7 when clamped and source 11 when not. After
    // the last range there is no next start, so both give its end.
    if (!clamp_to_end && found + 1 < ranges.size())
        return to(ranges[found + 1].start);
    return to(range.end);
}

std::size_t source_of(const RichTextIx& ix) { return ix.source; }
std::size_t rich_of(const RichTextIx& ix) { return ix.rich; }

// The width that text is aligned in. Hit testing, caret places and selection rows all take it from
// here, so that they agree on where an aligned line begins.
Pixels available_width(const rizu::SpanLayoutState& state, const rizu::Bounds<Pixels>& bounds)
{
    if (state.measurement && state.measurement->wrap)
        return state.measurement->wrap_width;
    return bounds.size.width;
}

} // namespace layout_impl

std::vector<RichTextRange> RichTextLayout::find_text_ranges(const RichTextMarkups& markups)
{
    // Code text joins the text ranges, so that words, lines and copies in a
    // code block map to the source like any other text.
    std::vector<RichTextRange> ranges;
    for (const RichTextMarkup& markup : markups) {
        if (const auto* text = std::get_if<Text>(&markup)) {
            ranges.push_back(text->rich_text_range);
        } else if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
            const auto* code = kind_if<CodeBlockTag>(tag);
            // Code without text would add an empty range that can win the search over a neighbour
            // starting at the same index.
            if (code && code->text_rich_text_range.end.source > code->text_rich_text_range.start.source)
                ranges.push_back(code->text_rich_text_range);
        }
    }
    return ranges;
}

RichTextLayout::RichTextLayout(std::shared_ptr<const RichTextMarkups> markups,
                               std::vector<RichTextSpanLayout> span_layouts, std::vector<SpanLink> span_links)
    : m_markups(std::move(markups)), m_span_layouts(std::move(span_layouts)), m_span_links(std::move(span_links))
{
    // Reads the member, since the parameter has been moved from by now. Null markups give an empty
    // list rather than a null pointer, because the conversions dereference it unchecked.
    m_text_ranges = std::make_shared<const std::vector<RichTextRange>>(
        m_markups ? find_text_ranges(*m_markups) : std::vector<RichTextRange>{});
}

// Takes a ready list of ranges, so that it can be shared instead of being collected from the
// markups again; a null list is collected here.
RichTextLayout::RichTextLayout(std::shared_ptr<const RichTextMarkups> markups,
                               std::shared_ptr<const std::vector<RichTextRange>> text_ranges,
                               std::vector<RichTextSpanLayout> span_layouts, std::vector<SpanLink> span_links,
                               std::vector<SkippedBlock> skipped)
    : m_markups(std::move(markups)), m_text_ranges(std::move(text_ranges)), m_span_layouts(std::move(span_layouts)),
      m_span_links(std::move(span_links)), m_skipped(std::move(skipped))
{
    if (!m_text_ranges)
        m_text_ranges = std::make_shared<const std::vector<RichTextRange>>(
            m_markups ? find_text_ranges(*m_markups) : std::vector<RichTextRange>{});
}

std::size_t RichTextLayout::utf8_ix_for_rich_text_ix(std::size_t rich_text_ix, bool clamp_to_end) const
{
    using namespace layout_impl;
    return convert(*m_text_ranges, rich_text_ix, clamp_to_end, rich_of, source_of, true);
}

std::size_t RichTextLayout::rich_text_ix_for_utf8_ix(std::size_t utf8_ix, bool clamp_to_end) const
{
    using namespace layout_impl;
    return convert(*m_text_ranges, utf8_ix, clamp_to_end, source_of, rich_of, true);
}

// Unlike the bounded conversions, an index past its range keeps counting beyond the range's end
// instead of snapping to an end or to the next start.
std::size_t RichTextLayout::lookup_utf8_ix(std::size_t rich_text_ix) const
{
    using namespace layout_impl;
    return convert(*m_text_ranges, rich_text_ix, false, rich_of, source_of, false);
}

std::size_t RichTextLayout::rich_text_ix_for_position(rizu::Point<rizu::Pixels> point) const
{
    using namespace layout_impl;
    // Skipped blocks are tested by height alone, and before the spans: their text has no span
    // here, and the span search below would settle on some other block.
    for (const SkippedBlock& block : m_skipped)
        if (block.bounds.origin.y <= point.y && point.y <= block.bounds.origin.y + block.bounds.size.height)
            return block.rich_start;
    if (m_span_layouts.empty()) {
        XLOG_DEBUG(target, "no rich_text_span_layouts, returning 0");
        return 0;
    }
    const RichTextSpanLayout* chosen = &m_span_layouts.back();
    for (const RichTextSpanLayout& span : m_span_layouts) {
        const auto bounds = span.span_layout.bounds();
        // Tests just the bottom and right edges, so a point above or to the left of a span still
        // picks it. The first match wins, which makes the order of the spans matter; a point
        // beyond them all keeps the last span.
        if (bounds.origin.y + bounds.size.height >= point.y && bounds.origin.x + bounds.size.width >= point.x) {
            chosen = &span;
            break;
        }
        XLOG_DEBUG(target, "position is beyond this span, continue to next");
    }
    const auto bounds = chosen->span_layout.bounds();
    const rizu::SpanLayoutState& state = chosen->span_layout.state();
    std::size_t local = 0;
    if (point.y >= bounds.origin.y) {
        // Boxes keep their own offsets: the pieces of a long paragraph have no
        // line feed between them.
        Pixels top = bounds.origin.y;
        std::size_t text_end = 0;
        bool found = false;
        for (const rizu::LineBox& box : state.line_boxes) {
            const Pixels bottom = top + box.state->size().height;
            if (bottom >= point.y) {
                auto ix = box.state->utf8_ix_for_position({point.x - bounds.origin.x, point.y - top},
                                                          available_width(state, bounds), state.text_align);
                local = ix ? box.utf8_ix + *ix : 0;
                found = true;
                break;
            }
            text_end = box.utf8_ix + box.state->len();
            top = bottom;
        }
        // Below the last line box the place is the end of the span's text. A point above the span
        // skips this block and keeps local at 0, the span's start.
        if (!found)
            local = text_end;
    }
    return local + chosen->rich_text_range.start.rich;
}

// The index counts shown text, not source. A span that holds it comes first, then a skipped block,
// which answers with its origin and no height, and then the last span.
std::optional<CaretPlace> RichTextLayout::position_for_utf8_ix(std::size_t rich_text_ix) const
{
    using namespace layout_impl;
    const RichTextSpanLayout* chosen = nullptr;
    for (const RichTextSpanLayout& span : m_span_layouts) {
        // Both ends count, so a caret can stand after the last character. Where two spans share an
        // index, the earlier one takes it.
        if (span.rich_text_range.start.rich <= rich_text_ix && span.rich_text_range.end.rich >= rich_text_ix) {
            chosen = &span;
            break;
        }
    }
    if (!chosen)
        for (const SkippedBlock& block : m_skipped)
            if (block.rich_start <= rich_text_ix && rich_text_ix <= block.rich_end)
                return CaretPlace{block.bounds.origin, Pixels(0)};
    if (m_span_layouts.empty())
        return std::nullopt;
    if (!chosen)
        chosen = &m_span_layouts.back();
    const auto bounds = chosen->span_layout.bounds();
    const rizu::SpanLayoutState& state = chosen->span_layout.state();
    const std::size_t start = chosen->rich_text_range.start.rich;
    const std::size_t local = rich_text_ix > start ? rich_text_ix - start : 0;
    Pixels top;
    for (const rizu::LineBox& box : state.line_boxes) {
        const std::size_t len = box.state->len();
        const std::size_t line_start = box.utf8_ix;
        if (line_start <= local && local <= line_start + len) {
            if (auto found = box.state->position_for_utf8_ix(local - line_start, available_width(state, bounds),
                                                             state.text_align, false)) {
                return CaretPlace{{bounds.origin.x + found->point.x, bounds.origin.y + top + found->point.y},
                                  found->height};
            }
        }
        top += box.state->size().height;
    }
    return CaretPlace{{bounds.origin.x + bounds.size.width, bounds.origin.y + bounds.size.height}, state.line_height};
}

std::optional<SpanLink> RichTextLayout::span_link_at(rizu::Point<rizu::Pixels> point) const
{
    using namespace layout_impl;
    // The position lookup always settles on some text, however far off the point is. Without this
    // test, blank space beside a link would count as the link.
    const bool inside = std::any_of(m_span_layouts.begin(), m_span_layouts.end(), [&](const RichTextSpanLayout& s) {
        const auto b = s.span_layout.bounds();
        return point.x >= b.origin.x && point.x <= b.origin.x + b.size.width && point.y >= b.origin.y
               && point.y <= b.origin.y + b.size.height;
    });
    if (!inside)
        return std::nullopt;
    const std::size_t rich = rich_text_ix_for_position(point);
    // Clamping keeps an index in a gap at the end of the text before it, so it can't jump into a
    // link that starts the next range.
    const std::size_t utf8 = utf8_ix_for_rich_text_ix(rich, true);
    XLOG_DEBUG(target, "rich_text_utf8_ix={}", rich);
    XLOG_DEBUG(target, "utf8_ix={}", utf8);
    XLOG_DEBUG(target, "span_links={}", m_span_links.size());
    for (const SpanLink& link : m_span_links) {
        if (link.utf8_range.start <= utf8 && utf8 < link.utf8_range.end) {
            XLOG_DEBUG(target, "span_link={}", debug_form(link));
            return link;
        }
    }
    return std::nullopt;
}

// The indexes choose the spans, and the two positions then choose segments within them. The
// horizontal tests expect the start to come before the end, and end_height serves as the line
// height for both.
std::vector<text::SelectedRow> RichTextLayout::selection_rects(std::size_t start_ix, std::size_t end_ix,
                                                               rizu::Point<rizu::Pixels> start_position,
                                                               rizu::Point<rizu::Pixels> end_position,
                                                               rizu::Pixels end_height) const
{
    using namespace layout_impl;
    std::vector<text::SelectedRow> rows;
    const Pixels h = end_height;
    const Pixels min_y = std::min(start_position.y, end_position.y);
    const Pixels max_y = std::max(start_position.y, end_position.y);
    for (const RichTextSpanLayout& span : m_span_layouts) {
        const bool overlapped = span.rich_text_range.start.rich < end_ix && start_ix < span.rich_text_range.end.rich;
        XLOG_DEBUG(target, "is_overlapped={}", overlapped);
        if (!overlapped)
            continue;
        const auto bounds = span.span_layout.bounds();
        const rizu::SpanLayoutState& state = span.span_layout.state();
        const Pixels width = available_width(state, bounds);
        Pixels y = bounds.origin.y;
        for (const rizu::LineBox& box : state.line_boxes) {
            for (const rizu::Segment& segment : box.state->segments()) {
                const Pixels x = bounds.origin.x + rizu::alignment_offset(state.text_align, width, segment.width);
                const Pixels top = y;
                // Has to advance before the tests below, as segments that are passed over still
                // take up height.
                y += segment.height;
                if (!(min_y < top + segment.height && top < max_y + h))
                    continue;
                // With h 20, a start at (30, 0), an end at (50, 20) and segments 100 wide and 20
                // high from x 0, the segment at top 0 is on the start line and passes as 30 < 100.
                // The one at top 20 is on the end line and passes as 0 < 50. The one at top 40 was
                // already dropped above, as 40 is not below 20 + 20.
                const bool on_start = start_position.y <= top && top < start_position.y + h;
                const bool on_end = end_position.y <= top && top < end_position.y + h;
                const Pixels right = x + segment.width;
                bool selected;
                if (on_start && on_end)
                    selected = start_position.x < right && x < end_position.x;
                else if (on_start)
                    selected = start_position.x < right;
                else if (on_end)
                    selected = x < end_position.x;
                else
                    selected = true;
                XLOG_DEBUG(target, "segment_start_x={}, segment_start_y={}, segment_end_x={}, is_on_start_line={}, "
                                   "is_on_end_line={}, is_selected={}",
                           x, top, right, on_start, on_end, selected);
                // A row covers its whole segment, even when the selection starts or ends partway
                // through it.
                if (selected)
                    rows.push_back({{x, top}, segment.width, segment.height});
            }
        }
    }
    XLOG_DEBUG(target, "positioned_segments.len={}", rows.size());
    return rows;
}

} // namespace headless::rich_text
