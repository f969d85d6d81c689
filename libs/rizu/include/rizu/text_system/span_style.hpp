#pragma once

// Styled runs of a span and their conversion into `LineRun`s: each run's
// partial style laid over the span's base text style, its font resolved
// through the text system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rizu/length.hpp"
#include "rizu/text_style.hpp"
#include "rizu/text_system/font.hpp"
#include "rizu/text_system/line_run.hpp"
#include "rizu/text_system/text_system.hpp"

namespace rizu {

// A partial style for one run of a span; every field optional.
struct SpanStyle {
    std::optional<SharedString> font_family;
    std::optional<AbsoluteLength> font_size;
    std::optional<FontWeight> font_weight;
    std::optional<FontStyle> font_style;
    // Kept for completeness: runs take their line height from the base style.
    std::optional<DefiniteLength> line_height;
    std::optional<Hsla> color;
    std::optional<Hsla> background_color;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
    std::optional<float> fade_out;

    // Every field set from the style, `fade_out` unset.
    static SpanStyle from_text_style(const TextStyle& style);
    bool operator==(const SpanStyle&) const = default;
};

struct SpanStyleRun {
    std::optional<SpanStyle> span_style;
    std::size_t len = 0;

    bool operator==(const SpanStyleRun&) const = default;
};

// A run that names its style by index in a table the runs share: a long text
// with many runs of a few styles (highlighted code) keeps each style once.
struct IndexedStyleRun {
    std::uint32_t len = 0;
    std::uint32_t style = 0;

    bool operator==(const IndexedStyleRun&) const = default;
};

// The style's family, features, fallbacks, weight and style.
Font text_style_font(const TextStyle& style);

// One run of `len` bytes in the style's attributes.
LineRun text_style_to_run(TextSystem& text_system, const TextStyle& style, std::size_t len, Pixels rem_size);

// Runs for the span's style runs over `text_len` bytes: runs beyond the text
// are ignored, and text beyond the runs takes the base style.
std::vector<LineRun> runs_for_span_styles(TextSystem& text_system, std::span<const SpanStyleRun> span_style_runs,
                                          const TextStyle& base, std::size_t text_len, Pixels rem_size);

// Each style of the table laid over `base` and resolved, as a run of no
// length: what `runs_for_span_styles` makes of a run in that style.
std::vector<LineRun> runs_for_style_table(TextSystem& text_system, std::span<const SpanStyle> styles,
                                          const TextStyle& base, Pixels rem_size);

// Runs over `text_len` bytes from indexed runs and their resolved table:
// runs beyond the text are ignored, text beyond the runs takes the table's
// first style, and an index outside the table the first style too. The
// table must not be empty.
std::vector<LineRun> runs_for_indexed_styles(std::span<const LineRun> table, std::span<const IndexedStyleRun> runs,
                                             std::size_t text_len);

} // namespace rizu
