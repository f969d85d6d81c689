/*
 * Turns a highlight capture name into a span style by way of the theme's capture table.
 * CaptureResolution::of does the string work and keeps up to two table indexes, and resolve
 * applies them to a theme, so one resolution can be used again with another theme.
 * capture_names_table does both steps at once.
 */
#include "syntax/capture_names.hpp"

#include <array>

namespace syntax {

namespace capture_names_cpp {

// Comes from the same macro list that declares the theme's style fields, so the order of the names
// follows that list. One entry too many fails to compile, but one too few leaves an empty name at
// the end.
constexpr std::array<std::string_view, capture_style_count> names = {
#define SYNTAX_CAPTURE_NAME(field, key, capture) capture,
    SYNTAX_THEME_CAPTURE_STYLES(SYNTAX_CAPTURE_NAME)
#undef SYNTAX_CAPTURE_NAME
};

} // namespace capture_names_cpp

std::span<const std::string_view> capture_names()
{
    return capture_names_cpp::names;
}

std::optional<std::size_t> capture_table_index(std::string_view name)
{
    for (std::size_t i = 0; i < capture_names_cpp::names.size(); ++i) {
        if (capture_names_cpp::names[i] == name)
            return i;
    }
    return std::nullopt;
}

CaptureResolution CaptureResolution::of(std::string_view name)
{
    CaptureResolution resolution;
    if (name.empty())
        return resolution;
    resolution.exact = capture_table_index(name);
    // "function.method" is not in the table, so only its first component "function" is kept;
    // "comment.doc" gets both indexes. A name starting with a dot has no first component.
    auto dot = name.find('.');
    if (dot != std::string_view::npos && dot > 0)
        resolution.first_component = capture_table_index(name.substr(0, dot));
    return resolution;
}

std::optional<rizu::SpanStyle> CaptureResolution::resolve(const SyntaxTheme& theme) const
{
    if (exact) {
        if (const auto& style = theme.capture_style(*exact))
            return span_style_from(*style);
    }
    // Also reached when the exact name is in the table but this theme leaves it unstyled:
    // "comment.doc" then takes the style of "comment".
    if (first_component) {
        if (const auto& style = theme.capture_style(*first_component))
            return span_style_from(*style);
    }
    return std::nullopt;
}

std::optional<rizu::SpanStyle> capture_names_table(const SyntaxTheme& theme, std::string_view name)
{
    return CaptureResolution::of(name).resolve(theme);
}

rizu::SpanStyle span_style_from(const SyntaxItemStyle& style)
{
    rizu::SpanStyle span;
    span.color = style.color;
    if (style.font_weight)
        span.font_weight = rizu::FontWeight{*style.font_weight};
    if (style.font_style) {
        switch (*style.font_style) {
        case SyntaxFontStyle::Normal: span.font_style = rizu::FontStyle::Normal; break;
        case SyntaxFontStyle::Italic: span.font_style = rizu::FontStyle::Italic; break;
        case SyntaxFontStyle::Oblique: span.font_style = rizu::FontStyle::Oblique; break;
        // Underline is not a slant, so the text is set upright and the line is added as a separate
        // field.
        case SyntaxFontStyle::Underline:
            span.font_style = rizu::FontStyle::Normal;
            span.underline = rizu::UnderlineStyle{rizu::Pixels(1), std::nullopt, false};
            break;
        }
    }
    return span;
}

} // namespace syntax
