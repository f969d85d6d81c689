#pragma once

// Assembles a span's text, its style runs and a list of marked byte ranges
// piece by piece, for rich content. Styles pushed with `push_style` apply to
// the pieces pushed after it until `pop_style`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rizu/shared_string.hpp"
#include "rizu/text_style.hpp"
#include "rizu/text_system/span_style.hpp"

namespace rizu {

// What a span is made of: its text and the style runs over it.
struct SpanContent {
    SharedString text;
    std::vector<SpanStyleRun> runs;
};

struct MarkedRange {
    SharedString name;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const MarkedRange&) const = default;
};

class SpanBuilder {
public:
    // Appends the text and one run of its byte length, styled by the top of
    // the style stack (no style when the stack is empty).
    void push(std::string_view text);
    // Merges the style into the stack: the stack keeps one entry holding the
    // accumulated style until `pop_style`.
    void push_style(const TextStyleRefinement& style);
    void pop_style();
    // Panics with "default option value must be present" once the ranges
    // have been taken by `into_span`.
    void push_range(MarkedRange range);

    // None when no text was pushed; takes the marked ranges either way.
    std::optional<std::pair<SpanContent, std::vector<MarkedRange>>> into_span();

private:
    std::string m_text;
    std::vector<SpanStyleRun> m_runs;
    std::vector<std::optional<TextStyleRefinement>> m_style_stack;
    std::optional<std::vector<MarkedRange>> m_ranges{std::in_place};
};

} // namespace rizu
