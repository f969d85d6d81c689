#pragma once

// Colours of the framework. Every colour that is stored, styled, animated or
// painted is an `Hsla`; `Rgba` is its companion for parsing, conversion and
// arithmetic. All of it is plain value code: no state, no threads.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "xstd/error.hpp"

namespace rizu {

// Hue as a fraction of a full turn, saturation, lightness and alpha, each 0..1.
// The GPU records copy it as four floats, so the layout is fixed.
struct Hsla {
    float h = 0;
    float s = 0;
    float l = 0;
    float a = 0;

    // Moves alpha toward 1 for a positive factor, toward 0 otherwise;
    // painting passes opacity - 1 so that alpha is multiplied by the opacity.
    Hsla shift_alpha(float factor) const;
    Hsla shift_lightness(float factor) const;
    // Composites `top` over this colour; the result keeps this alpha.
    Hsla blend(Hsla top) const;
    // Linear interpolation in RGBA from this (t = 0) to `other` (t = 1), t unclamped.
    Hsla mix(Hsla other, float t) const;

    Hsla opacity(float a_) const { return {h, s, l, a_}; }
    static constexpr Hsla transparent_black() { return {0, 0, 0, 0}; }
    static constexpr Hsla black() { return {0, 0, 0, 1}; }
    static constexpr Hsla white() { return {0, 0, 1, 1}; }

    // Bit-exact: 0.0 and -0.0 differ, a NaN equals the same NaN.
    bool operator==(const Hsla& other) const;
};
static_assert(sizeof(Hsla) == 16);

bool hsla_eq(const Hsla& a, const Hsla& b);

constexpr Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }

struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", white space around it allowed.
    static xstd::Result<Rgba> parse_hex(std::string_view text);

    // 0xRRGGBBAA, each channel times 255 saturated to a byte.
    std::uint32_t to_u32() const;
    bool operator==(const Rgba&) const = default;
};

Hsla rgba_to_hsla(Rgba rgba);
Rgba hsla_to_rgba(Hsla hsla);
// `packed` is laid out as 0xRRGGBBAA.
Rgba rgba_from_u32(std::uint32_t packed);
Hsla hsla_from_u32(std::uint32_t packed);

// Swaps bytes 0 and 2 of every 4-byte pixel (BGRA <-> RGBA) in place. A
// length that is not a multiple of 4 is an error and leaves the buffer alone.
xstd::Result<void> swap_r_and_b(std::span<std::uint8_t> pixels);

// The twelve steps of a theme colour scale, step 1 first.
struct ColorScale {
    std::array<Hsla, 12> steps{};

    // Panics with "Hex color should be valid" on a text that does not parse:
    // scales are built from the program's own constant tables.
    static ColorScale from_hex(const std::array<std::string_view, 12>& texts);

    // `n` is 1..12.
    Hsla step(std::size_t n) const { return steps.at(n - 1); }
};

// Diagnostic forms: "hsla(H, S%, L%, A)", "rgba(0xrrggbbaa)" and the record
// form "Hsla { h: .., s: .., l: .., a: .. }".
std::string to_string(Hsla c);
std::string to_string(Rgba c);
std::string record_form(Hsla c);

} // namespace rizu

template <>
struct fmt::formatter<rizu::Hsla> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const rizu::Hsla& c, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(rizu::to_string(c), ctx);
    }
};

template <>
struct fmt::formatter<rizu::Rgba> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const rizu::Rgba& c, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(rizu::to_string(c), ctx);
    }
};
