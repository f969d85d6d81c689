/*
 * Turns text styles into the line runs that carry a resolved font, size, line height and
 * decoration for a length of text. Span styles are laid over a base style first, either directly
 * for a list of spans or once per style into a table. With the table, later text needs only style
 * indexes and lengths, and no font is resolved again. Both routes cut runs at the end of the text
 * and fill what is left over.
 */
#include "rizu/text_system/span_style.hpp"

#include <algorithm>

#include "xlog/log.hpp"

namespace rizu {

namespace {

constexpr std::string_view span_style_log = "rizu::text_system::text_system";

} // namespace

// Every field copied from a plain value ends up set, so the span overrides the base font and size
// when overlaid. fade_out is not assigned here.
SpanStyle SpanStyle::from_text_style(const TextStyle& style)
{
    SpanStyle span;
    span.font_family = style.font_family;
    span.font_size = style.font_size;
    span.font_weight = style.font_weight;
    span.font_style = style.font_style;
    span.line_height = style.line_height;
    span.color = style.color;
    span.background_color = style.background_color;
    span.underline = style.underline;
    span.strikethrough = style.strikethrough;
    return span;
}

Font text_style_font(const TextStyle& style)
{
    // Positional, so the order must match the order of Font's members.
    return Font{style.font_family, style.font_features, style.font_fallbacks, style.font_weight, style.font_style};
}

namespace {

// The line height comes from the caller, not from the style, which lets all runs of one text share
// the base's.
LineRun run_of(TextSystem& text_system, const TextStyle& style, std::size_t len, Pixels rem_size,
               Pixels line_height)
{
    const Font font = text_style_font(style);
    XLOG_DEBUG(span_style_log, "font={}", font);
    return LineRun{len,
                   text_system.resolve_font(font),
                   style.font_size_pixels(rem_size),
                   line_height,
                   style.color,
                   style.background_color,
                   style.underline,
                   style.strikethrough};
}

} // namespace

LineRun text_style_to_run(TextSystem& text_system, const TextStyle& style, std::size_t len, Pixels rem_size)
{
    return run_of(text_system, style, len, rem_size, style.resolved_line_height(rem_size));
}

namespace {

// `base` with every field the span style sets laid over it.
TextStyle overlaid(const TextStyle& base, const SpanStyle& span)
{
    TextStyle style = base;
    if (span.font_weight)
        style.font_weight = *span.font_weight;
    if (span.font_style)
        style.font_style = *span.font_style;
    if (span.font_family)
        style.font_family = *span.font_family;
    if (span.font_size)
        style.font_size = *span.font_size;
    // Blended over the base color, not put in its place, so a translucent span color lets the base
    // show through.
    if (span.color)
        style.color = style.color.blend(*span.color);
    // Comes after the blend so that it fades the final color. An alpha of 0.8 with a fade of 0.25
    // becomes 0.6; a fade of 1 or more gives 0.
    if (span.fade_out)
        style.color.a *= 1.0f - std::clamp(*span.fade_out, 0.0f, 1.0f);
    if (span.background_color)
        style.background_color = span.background_color;
    if (span.underline)
        style.underline = span.underline;
    if (span.strikethrough)
        style.strikethrough = span.strikethrough;
    return style;
}

} // namespace

std::vector<LineRun> runs_for_span_styles(TextSystem& text_system, std::span<const SpanStyleRun> span_style_runs,
                                          const TextStyle& base, std::size_t text_len, Pixels rem_size)
{
    std::vector<LineRun> runs;
    // Resolved once from the base, so a span with a larger font does not change the line height.
    const Pixels line_height = base.resolved_line_height(rem_size);
    std::size_t remaining = text_len;
    for (const SpanStyleRun& run : span_style_runs) {
        if (remaining == 0)
            break;
        // The last run is cut to the text: for 10 bytes, runs of 8 and 5 become 8 and 2. Runs of 4
        // and 3 leave 3, which get the base style below.
        const std::size_t len = std::min(run.len, remaining);
        runs.push_back(run.span_style ? run_of(text_system, overlaid(base, *run.span_style), len, rem_size, line_height)
                                      : run_of(text_system, base, len, rem_size, line_height));
        remaining -= len;
    }
    if (remaining > 0)
        runs.push_back(text_style_to_run(text_system, base, remaining, rem_size));
    return runs;
}

std::vector<LineRun> runs_for_style_table(TextSystem& text_system, std::span<const SpanStyle> styles,
                                          const TextStyle& base, Pixels rem_size)
{
    std::vector<LineRun> table;
    table.reserve(styles.size());
    const Pixels line_height = base.resolved_line_height(rem_size);
    // Entries keep the order of the styles, so an index into one is an index into the other. The
    // length of 0 is filled in by runs_for_indexed_styles.
    for (const SpanStyle& style : styles)
        table.push_back(run_of(text_system, overlaid(base, style), 0, rem_size, line_height));
    return table;
}

// The table must have at least one entry unless text_len is 0, because entry 0 serves both as the
// fallback and as the style of leftover text.
std::vector<LineRun> runs_for_indexed_styles(std::span<const LineRun> table, std::span<const IndexedStyleRun> runs,
                                             std::size_t text_len)
{
    std::vector<LineRun> out;
    // One more than the runs, for the leftover text at the end.
    out.reserve(runs.size() + 1);
    std::size_t remaining = text_len;
    for (const IndexedStyleRun& run : runs) {
        if (remaining == 0)
            break;
        // An index past the table uses entry 0: style 5 in a table of 3 does so.
        out.push_back(table[run.style < table.size() ? run.style : 0]);
        out.back().len = std::min<std::size_t>(run.len, remaining);
        remaining -= out.back().len;
    }
    if (remaining > 0) {
        out.push_back(table[0]);
        out.back().len = remaining;
    }
    return out;
}

} // namespace rizu
