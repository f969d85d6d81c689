#pragma once

// The per-frame layout of one rich text: its record list, the ranges of its
// text records, the laid-out text runs and the links. Built by the rich-text
// element in every layout request and shared, read-only, by its later phases
// and by the listeners and action handlers it registers. Its lookups turn
// rich-text indexes into source indexes and back, points into rich-text
// indexes, indexes into caret places and points into links. Lookups never
// fail: out-of-range indexes clamp, and an empty layout answers 0 or nothing.
// Main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/geometry.hpp>

#include "headless/rich_text/rich_text_markup.hpp"
#include "text/text_selection.hpp"

namespace headless::rich_text {


struct CaretPlace {
    rizu::Point<rizu::Pixels> position;
    rizu::Pixels height;
};

// A top-level block left out of a frame because it lay outside what shows:
// its rich-text range and where it sat. Caret places inside it are its top
// left corner, so a selection that ends there still covers the rows that show.
struct SkippedBlock {
    std::size_t rich_start = 0;
    std::size_t rich_end = 0;
    rizu::Bounds<rizu::Pixels> bounds;
};

class RichTextLayout {
public:
    RichTextLayout(std::shared_ptr<const RichTextMarkups> markups, std::vector<RichTextSpanLayout> span_layouts,
                   std::vector<SpanLink> span_links);
    // With the text ranges found once per record list, and the blocks the
    // frame skipped.
    RichTextLayout(std::shared_ptr<const RichTextMarkups> markups,
                   std::shared_ptr<const std::vector<RichTextRange>> text_ranges,
                   std::vector<RichTextSpanLayout> span_layouts, std::vector<SpanLink> span_links,
                   std::vector<SkippedBlock> skipped);
    // The ranges of every text record and code block's text, in list order.
    static std::vector<RichTextRange> find_text_ranges(const RichTextMarkups& markups);

    const std::shared_ptr<const RichTextMarkups>& rich_text_markups() const { return m_markups; }
    // The range of every text record and of every code block's text, in list
    // order. Ascending for lists
    // built from markdown alone; records of HTML text (all zeros) break the
    // order, and the searches below stay defined over any order.
    const std::vector<RichTextRange>& text_rich_text_ranges() const { return *m_text_ranges; }
    const std::vector<RichTextSpanLayout>& rich_text_span_layouts() const { return m_span_layouts; }
    const std::vector<SpanLink>& span_links() const { return m_span_links; }
    const std::vector<SkippedBlock>& skipped_blocks() const { return m_skipped; }

    // index conversions
    std::size_t utf8_ix_for_rich_text_ix(std::size_t rich_text_ix, bool clamp_to_end) const;
    std::size_t rich_text_ix_for_utf8_ix(std::size_t utf8_ix, bool clamp_to_end) const;
    // Without bounding by the run's end (the rich copy's lookup).
    std::size_t lookup_utf8_ix(std::size_t rich_text_ix) const;

    // geometry, in window coordinates
    std::size_t rich_text_ix_for_position(rizu::Point<rizu::Pixels> point) const;
    std::optional<CaretPlace> position_for_utf8_ix(std::size_t rich_text_ix) const;
    std::optional<SpanLink> span_link_at(rizu::Point<rizu::Pixels> point) const;
    // The visual lines a selection covers, whole, in span and line order.
    std::vector<text::SelectedRow> selection_rects(std::size_t start_ix, std::size_t end_ix,
                                                   rizu::Point<rizu::Pixels> start_position,
                                                   rizu::Point<rizu::Pixels> end_position,
                                                   rizu::Pixels end_height) const;

private:
    std::shared_ptr<const RichTextMarkups> m_markups;
    std::shared_ptr<const std::vector<RichTextRange>> m_text_ranges;
    std::vector<RichTextSpanLayout> m_span_layouts;
    std::vector<SpanLink> m_span_links;
    std::vector<SkippedBlock> m_skipped;
};

} // namespace headless::rich_text
