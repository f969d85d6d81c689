#pragma once

// A font request: the family, OpenType features, fallback families, weight and
// style that the platform text system resolves to a loaded face (`FontId`).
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

namespace rizu {

// CSS-style weight; 400 is normal, 700 bold. Compared as a float.
struct FontWeight {
    float value = 400.0f;

    static constexpr FontWeight thin() { return {100.0f}; }
    static constexpr FontWeight extra_light() { return {200.0f}; }
    static constexpr FontWeight light() { return {300.0f}; }
    static constexpr FontWeight normal() { return {400.0f}; }
    static constexpr FontWeight medium() { return {500.0f}; }
    static constexpr FontWeight semibold() { return {600.0f}; }
    static constexpr FontWeight bold() { return {700.0f}; }
    static constexpr FontWeight extra_bold() { return {800.0f}; }
    static constexpr FontWeight black() { return {900.0f}; }

    constexpr bool operator==(const FontWeight&) const = default;
};

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

// Ordered OpenType feature settings, shared between copies. The default list
// is empty.
class FontFeatures {
public:
    using Tag = std::pair<std::string, std::uint32_t>;

    FontFeatures() = default;
    explicit FontFeatures(std::vector<Tag> tags);

    std::span<const Tag> tag_value_list() const;
    bool empty() const { return tag_value_list().empty(); }
    bool operator==(const FontFeatures& other) const;

private:
    std::shared_ptr<const std::vector<Tag>> m_tags;
};

// Ordered fallback family names, shared between copies.
class FontFallbacks {
public:
    FontFallbacks() = default;
    explicit FontFallbacks(std::vector<SharedString> families);

    std::span<const SharedString> fallback_list() const;
    bool operator==(const FontFallbacks& other) const;

private:
    std::shared_ptr<const std::vector<SharedString>> m_families;
};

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
struct fmt::formatter<rizu::FontStyle> : fmt::formatter<std::string_view> {
    fmt::format_context::iterator format(rizu::FontStyle s, fmt::format_context& ctx) const;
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
