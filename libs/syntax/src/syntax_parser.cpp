#include "syntax/syntax_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include <absl/container/flat_hash_map.h>

#include "query.hpp"
#include "syntax/capture_names.hpp"
#include "syntax/syntax_manager.hpp"
#include "text_provider.hpp"
#include "xlog/log.hpp"

namespace syntax {

namespace syntax_parser_cpp {


TsTreePtr parse(TSParser* parser, std::string_view text)
{
    TextProvider provider(text);
    return TsTreePtr(ts_parser_parse(parser, nullptr, provider.input()));
}

void push_capture(std::vector<HighlightSpan>& spans, std::size_t start, std::size_t end, std::string_view name)
{
    if (!spans.empty()) {
        const HighlightSpan& last = spans.back();
        // Two captures of one name with nothing pushed between them: the gap
        // takes that name too.
        if (last.end <= start && last.name == name) {
            spans.push_back({last.start, end, name});
            return;
        }
        // The same range again: the earlier name wins.
        if (last.start == start && last.end == end) {
            spans.push_back({start, end, last.name});
            return;
        }
    }
    spans.push_back({start, end, name});
}

// Injected code is parsed on its own and highlighted with the injected
// language's highlights alone; captures are kept in order and within the
// content, never overlapping one another.
void inject(const SyntaxManager& manager, const Syntax& host, Language language, std::string_view text,
            std::size_t content_start, std::size_t content_end, std::vector<HighlightSpan>& spans)
{
    const Query* query = host.injection_query(language);
    if (!query || content_end <= content_start)
        return;
    const LanguageSource* source = manager.language_source(language);
    if (!source || !source->grammar)
        return;
    auto parser = make_parser(source->grammar());
    if (!parser)
        return;
    std::string_view content = text.substr(content_start, content_end - content_start);
    TsTreePtr tree = parse(parser->get(), content);
    if (!tree)
        return;
    TsQueryCursorPtr cursor(ts_query_cursor_new());
    ts_query_cursor_exec(cursor.get(), query->raw(), ts_tree_root_node(tree.get()));
    std::size_t bound = content_start;
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        if (!query->satisfies(match, content))
            continue;
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            std::size_t start = content_start + ts_node_start_byte(capture.node);
            std::size_t end = content_start + ts_node_end_byte(capture.node);
            if (start < bound)
                continue;
            if (end > content_end)
                break;
            spans.push_back({start, end, query->capture_name(capture.index)});
            bound = end;
        }
    }
}

} // namespace syntax_parser_cpp

std::vector<HighlightSpan> highlight_spans(const SyntaxManager& manager, const Syntax& syntax, std::string_view text)
{
    using namespace syntax_parser_cpp;
    std::vector<HighlightSpan> spans;
    const Query* query = syntax.query();
    const LanguageSource* source = manager.language_source(syntax.language());
    if (!query || !source || !source->grammar)
        return spans;
    // Start-up already set every grammar that has a query on a parser; should
    // the runtime refuse one now, the code shows as plain text.
    auto parser = make_parser(source->grammar());
    if (!parser) {
        XLOG_ERROR("syntax::syntax_parser", "Error loading language: {}", parser.error().to_string());
        return spans;
    }
    TsTreePtr tree = parse(parser->get(), text);
    if (!tree)
        return spans;

    TsQueryCursorPtr cursor(ts_query_cursor_new());
    ts_query_cursor_exec(cursor.get(), query->raw(), ts_tree_root_node(tree.get()));
    auto content_index = syntax.injection_content_index();
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        if (!query->satisfies(match, text))
            continue;
        std::optional<TSNode> content;
        if (content_index) {
            for (std::uint16_t i = 0; i < match.capture_count; ++i) {
                if (match.captures[i].index == *content_index)
                    content = match.captures[i].node;
            }
        }
        // The injected language comes only from the pattern's settings, never
        // from the text of a captured node.
        std::optional<Language> language;
        for (const auto& property : query->properties(match.pattern_index)) {
            if (language)
                break;
            if (property.key == "injection.language" && property.value)
                language = languages_table(std::string_view(*property.value));
            else if (property.key == "injection.self")
                language = syntax.language();
        }
        if (content && language) {
            inject(manager, syntax, *language, text, ts_node_start_byte(*content), ts_node_end_byte(*content), spans);
            continue;
        }
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            push_capture(spans, ts_node_start_byte(capture.node), ts_node_end_byte(capture.node),
                         query->capture_name(capture.index));
        }
    }
    return spans;
}

void overlay_span_style(rizu::SpanStyle& base, const rizu::SpanStyle& top)
{
    auto take = [](auto& into, const auto& from) {
        if (from)
            into = from;
    };
    take(base.font_family, top.font_family);
    take(base.font_size, top.font_size);
    take(base.font_weight, top.font_weight);
    take(base.font_style, top.font_style);
    take(base.line_height, top.line_height);
    take(base.color, top.color);
    take(base.background_color, top.background_color);
    take(base.underline, top.underline);
    take(base.strikethrough, top.strikethrough);
    take(base.fade_out, top.fade_out);
}

namespace syntax_parser_cpp {

// The pieces between capture bounds over [0, text_len), each with the styles
// of the captures covering it laid over each other in span order, and whether
// a capture ends where the piece starts (a piece there never joins the one
// before). Only the spans' ranges are kept meanwhile, never a style per
// piece: a large block has tens of thousands of pieces.
template <class Emit>
void for_each_styled_piece(const SyntaxTheme& theme, std::span<const HighlightSpan> spans, std::size_t text_len,
                           Emit emit)
{
    struct Range {
        std::uint32_t style;
        std::size_t start;
        std::size_t end;
    };
    // Names are few and repeat: resolve each once. Ranges refer to styles by
    // index, since the map moves its values as it grows.
    absl::flat_hash_map<std::string_view, std::uint32_t> style_of_name;
    std::vector<rizu::SpanStyle> styles;
    std::vector<Range> ranges;
    ranges.reserve(spans.size());
    for (const auto& span : spans) {
        auto [it, inserted] = style_of_name.try_emplace(span.name, static_cast<std::uint32_t>(styles.size()));
        if (inserted)
            styles.push_back(capture_names_table(theme, span.name).value_or(rizu::SpanStyle{}));
        std::size_t start = std::min(span.start, text_len);
        std::size_t end = std::max(start, std::min(span.end, text_len));
        ranges.push_back({it->second, start, end});
    }
    if (ranges.empty()) {
        emit(rizu::SpanStyle{}, 0, text_len, true);
        return;
    }

    std::vector<std::size_t> bounds{0, text_len};
    bounds.reserve(ranges.size() * 2 + 2);
    for (const auto& range : ranges) {
        bounds.push_back(range.start);
        bounds.push_back(range.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    auto index_of = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(std::lower_bound(bounds.begin(), bounds.end(), offset) - bounds.begin());
    };
    // A range covers the piece [a, b) exactly when it starts at or before a
    // and ends after a: it joins the active set at its start and leaves it at
    // its end. Events are (bound, range) pairs, sorted.
    using Event = std::pair<std::uint32_t, std::uint32_t>;
    std::vector<Event> starting, ending;
    starting.reserve(ranges.size());
    ending.reserve(ranges.size());
    std::vector<bool> is_end(bounds.size(), false);
    for (std::uint32_t i = 0; i < ranges.size(); ++i) {
        const std::uint32_t end_ix = index_of(ranges[i].end);
        is_end[end_ix] = true;
        if (ranges[i].end > ranges[i].start) {
            starting.emplace_back(index_of(ranges[i].start), i);
            ending.emplace_back(end_ix, i);
        }
    }
    std::sort(starting.begin(), starting.end());
    std::sort(ending.begin(), ending.end());
    // Few captures nest: a sorted vector keeps the active ones in span order.
    std::vector<std::uint32_t> active;
    auto next_start = starting.begin();
    auto next_end = ending.begin();
    for (std::uint32_t k = 0; k + 1 < bounds.size(); ++k) {
        for (; next_end != ending.end() && next_end->first == k; ++next_end)
            active.erase(std::lower_bound(active.begin(), active.end(), next_end->second));
        for (; next_start != starting.end() && next_start->first == k; ++next_start)
            active.insert(std::lower_bound(active.begin(), active.end(), next_start->second), next_start->second);
        rizu::SpanStyle style;
        for (std::uint32_t i : active)
            overlay_span_style(style, styles[ranges[i].style]);
        emit(style, bounds[k], bounds[k + 1], static_cast<bool>(is_end[k]));
    }
}

} // namespace syntax_parser_cpp

std::vector<StyledSegment> flatten_span_range_styles(const SyntaxTheme& theme, std::span<const HighlightSpan> spans,
                                                     std::size_t text_len)
{
    std::vector<StyledSegment> segments;
    syntax_parser_cpp::for_each_styled_piece(
        theme, spans, text_len, [&](const rizu::SpanStyle& style, std::size_t a, std::size_t b, bool after_end) {
            if (!segments.empty() && !after_end && segments.back().style == style)
                segments.back().end = b;
            else
                segments.push_back({style, a, b});
        });
    XLOG_DEBUG("syntax::syntax_parser", "flatten_span_range_styles.len={}", segments.size());
    return segments;
}

std::vector<rizu::SpanStyleRun> code_span_runs(std::span<const StyledSegment> segments, const rizu::SpanStyle& base,
                                               std::size_t text_len)
{
    std::vector<rizu::SpanStyleRun> runs;
    runs.reserve(segments.size() + 1);
    std::size_t position = 0;
    for (const auto& segment : segments) {
        if (segment.start > position)
            runs.push_back({base, segment.start - position});
        rizu::SpanStyle style = base;
        overlay_span_style(style, segment.style);
        runs.push_back({std::move(style), segment.end > segment.start ? segment.end - segment.start : 0});
        position = segment.end;
    }
    if (position < text_len)
        runs.push_back({base, text_len - position});
    return runs;
}

std::vector<StyledSegment> highlight(const SyntaxManager& manager, Language language, std::string_view text)
{
    const Syntax* syntax = manager.syntax(language);
    if (!syntax)
        return {};
    auto spans = highlight_spans(manager, *syntax, text);
    return flatten_span_range_styles(manager.syntax_theme, spans, text.size());
}

HighlightRuns highlight_runs(std::span<const StyledSegment> segments)
{
    HighlightRuns out;
    out.runs.reserve(segments.size() + segments.size() / 8);
    // Styles repeat across a block: a few dozen at most, so a scan finds them.
    auto index_of = [&](const rizu::SpanStyle& style) {
        auto it = std::find(out.styles.begin(), out.styles.end(), style);
        if (it == out.styles.end())
            it = out.styles.insert(out.styles.end(), style);
        return static_cast<std::uint32_t>(it - out.styles.begin());
    };
    std::size_t position = 0;
    std::uint32_t last_index = 0;
    for (const auto& segment : segments) {
        if (segment.start > position)
            out.runs.push_back({static_cast<std::uint32_t>(segment.start - position), 0});
        // Neighbours often share a style: the previous index answers most.
        if (!(out.styles[last_index] == segment.style))
            last_index = index_of(segment.style);
        out.runs.push_back(
            {static_cast<std::uint32_t>(segment.end > segment.start ? segment.end - segment.start : 0), last_index});
        position = segment.end;
    }
    out.runs.shrink_to_fit();
    return out;
}

HighlightRuns highlight_runs_before(const HighlightRuns& highlight, std::size_t len)
{
    HighlightRuns out;
    out.styles = highlight.styles;
    std::size_t position = 0;
    for (const auto& run : highlight.runs) {
        if (position >= len)
            break;
        out.runs.push_back(run);
        out.runs.back().len = static_cast<std::uint32_t>(std::min<std::size_t>(run.len, len - position));
        position += run.len;
    }
    return out;
}

HighlightRuns highlight_runs(const SyntaxManager& manager, Language language, std::string_view text)
{
    HighlightRuns out;
    const Syntax* syntax = manager.syntax(language);
    if (text.size() > std::numeric_limits<std::uint32_t>::max() || !syntax)
        return out;
    // Straight from the spans to indexed runs: what the segments would give,
    // without holding a full style for every piece of a large block.
    const auto spans = highlight_spans(manager, *syntax, text);
    out.runs.reserve(spans.size() + spans.size() / 2 + 1);
    std::uint32_t last_index = 0;
    syntax_parser_cpp::for_each_styled_piece(
        manager.syntax_theme, spans, text.size(),
        [&](const rizu::SpanStyle& style, std::size_t a, std::size_t b, bool after_end) {
            const bool same = out.styles[last_index] == style;
            if (!out.runs.empty() && !after_end && same) {
                out.runs.back().len += static_cast<std::uint32_t>(b - a);
                return;
            }
            if (!same) {
                auto it = std::find(out.styles.begin(), out.styles.end(), style);
                if (it == out.styles.end())
                    it = out.styles.insert(out.styles.end(), style);
                last_index = static_cast<std::uint32_t>(it - out.styles.begin());
            }
            out.runs.push_back({static_cast<std::uint32_t>(b - a), last_index});
        });
    out.runs.shrink_to_fit();
    return out;
}

} // namespace syntax
