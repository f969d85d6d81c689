#pragma once

// Highlighting one piece of code: parse it with a fresh parser, run the
// language's combined query and its injections, and flatten the captures into
// ordered, non-overlapping styled segments under a code theme. Nothing is
// cached: every call parses again, so a theme change shows on the next call.
// Any thread may call these with a manager that no thread changes meanwhile.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "rizu/text_system/span_style.hpp"
#include "syntax/language.hpp"
#include "syntax/syntax_theme.hpp"

namespace syntax {

class SyntaxManager;
class Syntax;

// A capture's byte range and name; names live as long as the manager.
struct HighlightSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view name;

    bool operator==(const HighlightSpan&) const = default;
};

struct StyledSegment {
    rizu::SpanStyle style;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const StyledSegment&) const = default;
};

// The highlight spans of `text` in the order they were found: the host's
// captures (with same-name bridging, and an identical range keeping its first
// name), then the spans of each injection. Empty when the language has no
// grammar or the parse yields no tree.
std::vector<HighlightSpan> highlight_spans(const SyntaxManager& manager, const Syntax& syntax, std::string_view text);

// The segments covering [0, text_len): styles laid over each other field by
// field in span order; capture ends stay segment boundaries.
std::vector<StyledSegment> flatten_span_range_styles(const SyntaxTheme& theme, std::span<const HighlightSpan> spans,
                                                     std::size_t text_len);

// Runs over the whole text: the base style between segments, the base style
// with the segment's fields laid over it for each segment.
std::vector<rizu::SpanStyleRun> code_span_runs(std::span<const StyledSegment> segments, const rizu::SpanStyle& base,
                                               std::size_t text_len);

// A highlight with each style kept once, as a long block needs it: runs
// from the text's start, each naming a style of `styles`, whose first style
// is empty (text no capture styles). Laid over a base style the runs give
// what `code_span_runs` gives for the segments.
struct HighlightRuns {
    std::vector<rizu::SpanStyle> styles{rizu::SpanStyle{}};
    std::vector<rizu::IndexedStyleRun> runs;

    bool operator==(const HighlightRuns&) const = default;
};

HighlightRuns highlight_runs(std::span<const StyledSegment> segments);

// The first `len` bytes' runs, the last one cut there.
HighlightRuns highlight_runs_before(const HighlightRuns& highlight, std::size_t len);

// The three steps above for a language (Plain when none), under the manager's
// current theme; a language without a `Syntax` gives no segments.
std::vector<StyledSegment> highlight(const SyntaxManager& manager, Language language, std::string_view text);

// The same as runs; a text too long for their offsets (4 GiB) gets none.
HighlightRuns highlight_runs(const SyntaxManager& manager, Language language, std::string_view text);

// Every field `top` sets replaces the one in `base`.
void overlay_span_style(rizu::SpanStyle& base, const rizu::SpanStyle& top);

} // namespace syntax
