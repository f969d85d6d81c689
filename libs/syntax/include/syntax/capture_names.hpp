#pragma once

// The 40 highlight captures a code theme styles, and how any query capture
// name resolves to one of them: the whole name first, then (once) the part
// before its first ".". So string.special.key falls back to "string", never
// to "string.special"; local.scope and markup.heading.1 find no style.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "rizu/text_system/span_style.hpp"
#include "syntax/syntax_theme.hpp"

namespace syntax {

// The capture names in table order; entry i pairs with capture style i of a theme.
std::span<const std::string_view> capture_names();

// Index of the name in the table, compared whole and case-sensitively.
std::optional<std::size_t> capture_table_index(std::string_view name);

// Where a capture name may find its style: its own entry, then the entry of
// its first component. Computed once per query capture.
struct CaptureResolution {
    std::optional<std::size_t> exact;
    std::optional<std::size_t> first_component;

    static CaptureResolution of(std::string_view name);
    std::optional<rizu::SpanStyle> resolve(const SyntaxTheme& theme) const;
};

// The span style of a capture name under a theme, or none.
std::optional<rizu::SpanStyle> capture_names_table(const SyntaxTheme& theme, std::string_view name);

// Colour, weight, and font style or a 1 px underline; every other field unset.
rizu::SpanStyle span_style_from(const SyntaxItemStyle& style);

} // namespace syntax
