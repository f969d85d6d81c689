#pragma once

// A paragraph shaped into one unwrapped `Line`, broken into segments (visual
// lines) for a wrap width: the `LineBoxState` that line boxes paint and hit
// tests read. States are immutable once built and shared by counted handle.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "rizu/geometry.hpp"
#include "rizu/text_system/font.hpp"
#include "rizu/text_system/platform_text_system.hpp"
#include "rizu/text_style.hpp"

namespace rizu {

// 16 bytes: a reply keeps a glyph per shaped character. The rare vertical
// offset (a mark placed above or below its base) is kept beside the run.
struct Glyph {
    // x grows from 0 at the paragraph's start.
    Pixels x;
    Pixels advance;
    // 32 bits: a paragraph never reaches 4 GB.
    std::uint32_t utf8_ix = 0;
    // The id in the low 31 bits (font formats count glyphs in 16), the
    // colour (emoji) flag in the top one.
    std::uint32_t id_and_emoji = 0;

    static Glyph make(Pixels x, std::uint32_t utf8_ix, GlyphId id, Pixels advance, bool is_emoji)
    {
        return {x, advance, utf8_ix, (id & id_mask) | (is_emoji ? ~id_mask : 0u)};
    }
    GlyphId id() const { return id_and_emoji & id_mask; }
    bool is_emoji() const { return (id_and_emoji & ~id_mask) != 0; }

    bool operator==(const Glyph&) const = default;

    static constexpr std::uint32_t id_mask = 0x7FFF'FFFFu;
};

// A glyph's vertical offset, by its index in its run.
struct GlyphOffset {
    std::uint32_t glyph_ix = 0;
    Pixels y;

    bool operator==(const GlyphOffset&) const = default;
};

struct LineGlyphRun {
    FontId font_id;
    Pixels font_size;
    Pixels ascent;
    Pixels descent;
    Pixels line_height;
    std::vector<Glyph> glyphs;
    // Only the glyphs whose offset is not zero, in glyph order.
    std::vector<GlyphOffset> y_offsets;

    // The vertical offset of the glyph at `glyph_ix`.
    Pixels y_of(std::size_t glyph_ix) const;
    bool operator==(const LineGlyphRun&) const = default;
};

// An inline child element of a span: its bounds and the byte index it stands at.
struct SpanElementLayout {
    Bounds<Pixels> bounds;
    std::size_t utf8_ix = 0;

    bool operator==(const SpanElementLayout&) const = default;
};

// The place an inline element takes in the line: `element_ix` indexes the
// element list the state was built with; `x` is its left edge in the line.
struct LinePlaceholder {
    std::size_t element_ix = 0;
    std::size_t utf8_ix = 0;
    Pixels x;
    Size<Pixels> size;

    bool operator==(const LinePlaceholder&) const = default;
};

using LineItem = std::variant<LineGlyphRun, LinePlaceholder>;

class Line {
public:
    Line() = default;
    Line(Size<Pixels> size, std::vector<LineItem> items, std::size_t len);

    Size<Pixels> size() const { return m_size; }
    std::span<const LineItem> items() const { return m_items; }
    std::size_t len() const { return m_len; }

    // The x of the glyph at the byte index; the line width when no glyph is.
    Pixels x_for_utf8_ix(std::size_t utf8_ix) const;
    // None for x below 0; the byte index of the glyph under x; past the last
    // glyph, the paragraph length.
    std::optional<std::size_t> utf8_ix_for_x(Pixels x) const;

private:
    Size<Pixels> m_size;
    std::vector<LineItem> m_items;
    std::size_t m_len = 0;
};

struct SegmentLineIx {
    std::size_t line_item_ix = 0;
    std::size_t glyph_ix = 0;

    bool operator==(const SegmentLineIx&) const = default;
};

// One visual line of a paragraph.
struct Segment {
    SegmentLineIx segment_line_ix;
    std::size_t utf8_ix = 0;
    std::size_t len = 0;
    Pixels position_x_in_line;
    Pixels height;
    Pixels width;

    bool operator==(const Segment&) const = default;
};

class LineBoxState {
public:
    using Segments = absl::InlinedVector<Segment, 1>;

    // Shapes `text` through the platform, places the inline elements (byte
    // indexes relative to the paragraph) and wraps for `wrap_width`.
    static std::shared_ptr<const LineBoxState> compute(PlatformTextSystem& platform, std::string_view text,
                                                       std::span<const LineLayoutRun> runs,
                                                       std::span<const SpanElementLayout> elements,
                                                       std::optional<Pixels> wrap_width,
                                                       std::optional<std::size_t> line_clamp,
                                                       std::optional<OverflowWrap> overflow_wrap);
    // Wraps an already shaped layout; `compute` is this after `layout_line`.
    static std::shared_ptr<const LineBoxState> from_layout(std::string_view text, const LineLayout& layout,
                                                           std::span<const SpanElementLayout> elements,
                                                           std::optional<Pixels> wrap_width,
                                                           std::optional<std::size_t> line_clamp,
                                                           std::optional<OverflowWrap> overflow_wrap);
    // A paragraph without text: one segment of `line_height`, or of the tallest
    // element when taller, the elements side by side from x = 0.
    static std::shared_ptr<const LineBoxState> empty(Pixels line_height,
                                                     std::span<const SpanElementLayout> elements);

    // A paragraph of `len` bytes not shaped yet: `rows` rows of `row_height`
    // and of the full width, without glyphs, so that what follows it has
    // about its place until it is shaped.
    static std::shared_ptr<const LineBoxState> estimated(std::size_t len, std::size_t rows, Pixels row_height,
                                                         Pixels width);

    // A paragraph of `len` bytes on one row, left unshaped until it shows:
    // a long unwrapped text (a code block of thousands of lines) keeps
    // glyphs only for the rows on screen. Its height is the row's; its width
    // a guess, and the measure of its shaped state once it has shown.
    static std::shared_ptr<const LineBoxState> unshaped(std::size_t len, Pixels row_height, Pixels width);

    // This paragraph wrapped for another width, clamp or overflow rule: the
    // shaped line is shared, not shaped again. `text` and `elements` are the
    // ones it was shaped from.
    std::shared_ptr<const LineBoxState> rewrapped(std::string_view text, std::span<const SpanElementLayout> elements,
                                                  std::optional<Pixels> wrap_width,
                                                  std::optional<std::size_t> line_clamp,
                                                  std::optional<OverflowWrap> overflow_wrap) const;

    const Line& line() const;
    Size<Pixels> size() const { return m_size; }
    std::optional<Pixels> wrap_width() const { return m_wrap_width; }
    std::span<const Segment> segments() const { return m_segments; }
    // Positioned relative to the paragraph: x from their segment's start, y at
    // their segment's top.
    std::span<const SpanElementLayout> span_element_layouts() const { return m_span_element_layouts; }
    std::size_t len() const { return m_len; }
    // Made by `estimated`: to be shaped in a later frame.
    bool is_estimate() const { return m_estimate; }
    // Made by `unshaped`: to be shaped when painted.
    bool is_unshaped() const { return m_unshaped; }

    // hit testing
    std::optional<std::size_t> utf8_ix_for_position(Point<Pixels> position, Pixels available_width,
                                                    TextAlign align) const;
    struct Position {
        Point<Pixels> point;
        Pixels height;
    };
    // With `prefer_next_segment`, an index at a segment's end answers the
    // start of the next segment (the soft-wrap boundary).
    std::optional<Position> position_for_utf8_ix(std::size_t utf8_ix, Pixels available_width, TextAlign align,
                                                 bool prefer_next_segment) const;

private:
    static std::shared_ptr<const LineBoxState> wrap(std::shared_ptr<const Line> line, std::string_view text,
                                                    std::span<const SpanElementLayout> elements,
                                                    std::optional<Pixels> wrap_width,
                                                    std::optional<std::size_t> line_clamp,
                                                    std::optional<OverflowWrap> overflow_wrap);

    // Shared by the states of one paragraph at several widths: the glyphs
    // are most of a state's weight.
    std::shared_ptr<const Line> m_line;
    Size<Pixels> m_size;
    std::optional<Pixels> m_wrap_width;
    Segments m_segments;
    std::vector<SpanElementLayout> m_span_element_layouts;
    std::size_t m_len = 0;
    bool m_estimate = false;
    bool m_unshaped = false;
};

// The horizontal offset of a segment of `segment_width` within `available_width`.
Pixels alignment_offset(TextAlign align, Pixels available_width, Pixels segment_width);

// The position of a byte index in a state, without alignment: none beyond the
// paragraph's length, (0, 0) when no segment holds it.
std::optional<Point<Pixels>> position_from_utf8_ix(const LineBoxState& state, std::size_t utf8_ix);

} // namespace rizu
