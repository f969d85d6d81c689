#pragma once

// Runs of styled text: a `LineRun` carries everything one stretch of a span
// needs; shaping sees only its `LineLayoutRun` part and painting the colours
// and decorations a `LineStyleRun` names, so colour changes never split a
// shaping run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "rizu/color.hpp"
#include "rizu/geometry.hpp"
#include "rizu/line/line.hpp"
#include "rizu/text_system/font.hpp"
#include "rizu/text_style.hpp"

namespace rizu {

struct LineRun {
    std::size_t len = 0;
    FontId font_id;
    Pixels font_size;
    Pixels line_height;
    Hsla color;
    std::optional<Hsla> background_color;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;

    bool operator==(const LineRun&) const = default;
};

// A stretch of a line box in one style: `style` indexes the table that the
// boxes of a span share (a `LineRun` of no length each). A long code block
// has a run per token in a handful of styles, so a run is kept small and a
// style once per span; consecutive runs differ in their style.
struct LineStyleRun {
    std::uint32_t len = 0;
    std::uint32_t style = 0;

    bool operator==(const LineStyleRun&) const = default;
};

using LineStyleRuns = absl::InlinedVector<LineStyleRun, 2>;
using LineStyleTable = std::vector<LineRun>;
using LineLayoutRuns = absl::InlinedVector<LineLayoutRun, 4>;

// One paragraph of a span as painted: its shared state, its byte offset in the
// span's text and its style runs.
struct LineBox {
    std::shared_ptr<const LineBoxState> state;
    std::size_t utf8_ix = 0;
    LineStyleRuns style_runs;
    std::shared_ptr<const LineStyleTable> styles;

    const LineRun& style_of(const LineStyleRun& run) const { return (*styles)[run.style]; }
};

using LineBoxes = absl::InlinedVector<LineBox, 1>;

} // namespace rizu

// Debug form: LineBox { len, segment_len, utf8_ix, size }.
template <>
struct fmt::formatter<rizu::LineBox> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <typename Ctx>
    auto format(const rizu::LineBox& b, Ctx& ctx) const
    {
        return fmt::format_to(ctx.out(), "LineBox {{ len: {}, segment_len: {}, utf8_ix: {}, size: {} }}",
                              b.state->len(), b.state->segments().size(), b.utf8_ix, b.state->size());
    }
};
