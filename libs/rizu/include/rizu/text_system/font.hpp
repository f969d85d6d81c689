#pragma once

// A font request: the family, OpenType features, fallback families, weight and
// style that the platform text system resolves to a loaded face (`FontId`).
// The attribute types (`FontWeight`, `FontStyle`, `FontFeatures`,
// `FontFallbacks`) are those of text styles.
// Requests are cheap to copy (the lists are shared) and are map keys of the
// text system, so equality and hashing cover every field.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "rizu/shared_string.hpp"
#include "rizu/text_style.hpp"

namespace rizu {

struct Font {
    SharedString family;
    FontFeatures features;
    std::optional<FontFallbacks> fallbacks;
    FontWeight weight;
    FontStyle style = FontStyle::Normal;

    bool operator==(const Font&) const = default;
};

// A family at weight 400, normal style, default features, no fallbacks.
Font font(SharedString family);

std::size_t hash_value(const Font& font);

// The platform's identifier of a loaded face: an index it issued.
struct FontId {
    std::size_t value = 0;
    constexpr bool operator==(const FontId&) const = default;
    constexpr auto operator<=>(const FontId&) const = default;
};

// A glyph index in its face.
using GlyphId = std::uint32_t;

} // namespace rizu

template <>
struct std::hash<rizu::Font> {
    std::size_t operator()(const rizu::Font& f) const noexcept { return rizu::hash_value(f); }
};

template <>
struct std::hash<rizu::FontId> {
    std::size_t operator()(rizu::FontId id) const noexcept { return std::hash<std::size_t>{}(id.value); }
};

// The debug form: Font { family: "…", features: […], fallbacks: None, weight: 400, style: Normal }.
template <>
struct fmt::formatter<rizu::Font> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    fmt::format_context::iterator format(const rizu::Font& f, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<rizu::FontId> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <typename Ctx>
    auto format(rizu::FontId id, Ctx& ctx) const
    {
        return fmt::format_to(ctx.out(), "FontId({})", id.value);
    }
};
