#pragma once

// Runs of styled text: a `LineRun` carries everything one stretch of a span
// needs; shaping sees only its `LineLayoutRun` part and painting its
// `LineStyleRun` part, so colour changes never split a shaping run.

#include <cstddef>
#include <memory>
#include <optional>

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

struct LineStyleRun {
    std::size_t len = 0;
    Hsla color;
    std::optional<Hsla> background_color;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;

    bool operator==(const LineStyleRun&) const = default;
};

// A few runs inline: a line box is kept per paragraph, and a large inline
// capacity costs more in copies and memory than the allocations it saves.
using LineStyleRuns = absl::InlinedVector<LineStyleRun, 4>;
using LineLayoutRuns = absl::InlinedVector<LineLayoutRun, 4>;

// One paragraph of a span as painted: its shared state, its byte offset in the
// span's text and its style runs.
struct LineBox {
    std::shared_ptr<const LineBoxState> state;
    std::size_t utf8_ix = 0;
    LineStyleRuns style_runs;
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
