#pragma once

// Splits a span's text into paragraphs at "\n", separates each paragraph's
// runs into layout runs and style runs, and takes each paragraph's state from
// the window's line-box cache. Main thread, during layout.

#include <cstddef>
#include <optional>
#include <span>

#include "rizu/line/line.hpp"
#include "rizu/shared_string.hpp"
#include "rizu/text_system/line_run.hpp"
#include "rizu/text_style.hpp"
#include "rizu/text_system/text_system.hpp"

namespace rizu {

struct LineBoxParams {
    std::optional<Pixels> wrap_width;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;
    // Byte indexes count from the start of the span's text; each paragraph
    // receives the elements standing inside it or at its end.
    std::span<const SpanElementLayout> span_element_layouts;
    Pixels line_height;
    // Unwrapped text longer than `shaped_when_shown_bytes` without inline
    // elements leaves its paragraphs unshaped (`LineBoxState::unshaped`)
    // for the painter to shape those that show. Only for callers that paint
    // through `paint_span`.
    bool shape_when_shown = false;
};

inline constexpr std::size_t shaped_when_shown_bytes = 8 * 1024;

struct TextShaper {
    static LineBoxes shape_paragraphs(WindowTextSystem& text_system, const SharedString& text,
                                      std::span<const LineRun> runs, const LineBoxParams& params);
};

} // namespace rizu
