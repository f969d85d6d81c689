/*
 * Parses, converts and combines colors. Hex text and packed 32-bit values become Rgba, and Rgba
 * and Hsla convert into each other; blending and mixing go through RGB and back. Parsing trims
 * Unicode white space, then sends each component through a boundary check and a hex parse, and the
 * first error ends it. Channels nominally run from 0 to 1, hue included, so a hue of 1/3 is pure
 * green.
 */
#include "rizu/color.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "saturating_cast.hpp"
#include "xstd/panic.hpp"

namespace rizu {

namespace {

bool is_unicode_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

// Decodes the scalar starting at `i`; returns its length, or 0 when the bytes
// are not well-formed (such bytes are never white space).
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out)
{
    auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // Covers a stray continuation byte as well as a sequence cut off by the end of the text, so
    // the loop below can't read past it.
    if (len == 0 || i + len > s.size())
        return 0;
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C2 A0 starts as 0x02 and becomes 0x02 << 6 | 0x20
        // = 0xA0, the no-break space.
        c = (c << 6) | (b & 0x3F);
    }
    out = c;
    return len;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Returns a view into the same text, so it lives no longer than the argument's storage. Text that
// is all white space gives an empty view.
std::string_view trim_unicode(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c = 0;
        auto len = decode_at(s, begin, c);
        if (len == 0 || !is_unicode_space(c))
            break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Steps back over continuation bytes to the lead byte of the last character, stopping at
        // begin.
        while (start > begin && is_continuation(static_cast<unsigned char>(s[start])))
            --start;
        char32_t c = 0;
        // The decoded length must cover exactly the bytes up to end; otherwise the tail is
        // malformed and trimming stops there.
        if (decode_at(s, start, c) != end - start || !is_unicode_space(c))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// Positions at or past the end count as boundaries, which also keeps the index in range.
bool is_char_boundary(std::string_view s, std::size_t i)
{
    return i == 0 || i >= s.size() || !is_continuation(static_cast<unsigned char>(s[i]));
}

// An unsigned 8-bit hexadecimal number; a leading "+" is accepted like any
// integer parser of the standard kind does.
xstd::Result<std::uint8_t> parse_u8_hex(std::string_view digits)
{
    if (digits.empty())
        return xstd::err("cannot parse integer from empty string");
    // A lone "+" stays in place and fails below as an invalid digit, while "+f" parses as 15.
    if (digits.front() == '+' && digits.size() > 1)
        digits.remove_prefix(1);
    unsigned value = 0;
    for (char ch : digits) {
        int d = ch >= '0' && ch <= '9' ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
        if (d < 0)
            return xstd::err("invalid digit found in string");
        value = value * 16 + static_cast<unsigned>(d);
        // Checking after each digit keeps value at or below 255 * 16 + 15 during the loop, so long
        // input can't overflow it.
        if (value > 0xFF)
            return xstd::err("number too large to fit in target type");
    }
    return static_cast<std::uint8_t>(value);
}

// Byte offset and length of one component after the "#", with the name its error message uses.
struct Component {
    std::size_t start;
    std::size_t len;
    const char* name;
};

xstd::Result<std::uint8_t> parse_component(std::string_view hex, Component c)
{
    // Lengths are counted in bytes, so a two-byte character plus one digit passes as the
    // three-digit form. This check reports it before the slice splits the character.
    if (!is_char_boundary(hex, c.start) || !is_char_boundary(hex, c.start + c.len))
        return xstd::errf("invalid unicode characters in color: {} for value: '{}'", c.name, hex);
    auto value = XSTD_TRY(parse_u8_hex(hex.substr(c.start, c.len)));
    // A single digit stands for itself doubled: a is 10, and 10 * 17 = 170 = 0xaa.
    return c.len == 1 ? static_cast<std::uint8_t>(value * 17) : value;
}

// Moves one field by a fraction of the distance left to 1 for a positive factor, or to 0 for a
// negative one. From 0.4, a factor of 0.5 gives 0.7 and -0.5 gives 0.2. Factors beyond 1 or -1 act
// as 1 or -1, so a field within 0 to 1 stays there.
Hsla shift_toward(Hsla c, float Hsla::*field, float factor)
{
    if (factor == 0)
        return c;
    float v = c.*field;
    if (factor > 0)
        v = v + (1 - v) * std::min(1.0f, factor);
    else
        v = v * (1 + std::max(-1.0f, factor));
    c.*field = v;
    return c;
}

} // namespace

// Compares bits, not values: a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool hsla_eq(const Hsla& a, const Hsla& b)
{
    return std::bit_cast<std::uint32_t>(a.h) == std::bit_cast<std::uint32_t>(b.h)
        && std::bit_cast<std::uint32_t>(a.s) == std::bit_cast<std::uint32_t>(b.s)
        && std::bit_cast<std::uint32_t>(a.l) == std::bit_cast<std::uint32_t>(b.l)
        && std::bit_cast<std::uint32_t>(a.a) == std::bit_cast<std::uint32_t>(b.a);
}

bool Hsla::operator==(const Hsla& other) const { return hsla_eq(*this, other); }

Hsla Hsla::shift_alpha(float factor) const { return shift_toward(*this, &Hsla::a, factor); }

Hsla Hsla::shift_lightness(float factor) const { return shift_toward(*this, &Hsla::l, factor); }

// Paints top over this color. An opaque top or a fully transparent one is returned or skipped
// without conversion, which avoids rounding from the trip through RGB.
Hsla Hsla::blend(Hsla top) const
{
    if (top.a >= 1)
        return top;
    if (top.a <= 0)
        return *this;
    Rgba bottom_rgb = hsla_to_rgba(*this);
    Rgba top_rgb = hsla_to_rgba(top);
    float b = top_rgb.a;
    if (b >= 1)
        return top;
    if (b <= 0)
        return *this;
    // Weights the channels by top's alpha but keeps the bottom's alpha: white at 0.5 over opaque
    // black gives an opaque mid grey.
    Rgba out{top_rgb.r * b + bottom_rgb.r * (1 - b), top_rgb.g * b + bottom_rgb.g * (1 - b),
             top_rgb.b * b + bottom_rgb.b * (1 - b), bottom_rgb.a};
    return rgba_to_hsla(out);
}

// Interpolates each RGB channel and alpha linearly, so the hue follows from the mixed channels
// instead of being interpolated. t is not clamped; 0 gives this color and 1 gives other, up to
// rounding.
Hsla Hsla::mix(Hsla other, float t) const
{
    Rgba x = hsla_to_rgba(*this);
    Rgba y = hsla_to_rgba(other);
    return rgba_to_hsla({x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                         x.a + (y.a - x.a) * t});
}

xstd::Result<Rgba> Rgba::parse_hex(std::string_view text)
{
    std::string_view trimmed = trim_unicode(text);
    auto invalid = [&] {
        return xstd::errf(
            "invalid RGBA hex color: '{}'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa", text);
    };
    if (trimmed.empty() || trimmed.front() != '#')
        return invalid();
    std::string_view hex = trimmed.substr(1);

    // Alpha starts at 0xFF, so the forms without an alpha component come out opaque.
    std::array<std::uint8_t, 4> bytes{0, 0, 0, 0xFF};
    std::size_t n = hex.size();
    if (n == 6 || n == 8) {
        static constexpr Component long_form[] = {
            {0, 2, "r component of #rrggbb/#rrggbbaa"},
            {2, 2, "g component of #rrggbb/#rrggbbaa"},
            {4, 2, "b component of #rrggbb/#rrggbbaa"},
            {6, 2, "a component of #rrggbbaa"},
        };
        for (std::size_t i = 0; i < n / 2; ++i)
            bytes[i] = XSTD_TRY(parse_component(hex, long_form[i]));
    } else if (n == 3 || n == 4) {
        static constexpr Component short_form[] = {
            {0, 1, "r component of #rgb/#rgba"},
            {1, 1, "g component of #rgb/#rgba"},
            {2, 1, "b component of #rgb/#rgba"},
            {3, 1, "a component of #rgba"},
        };
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = XSTD_TRY(parse_component(hex, short_form[i]));
    } else {
        return invalid();
    }
    return Rgba{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

// Packs red into the top byte and alpha into the lowest, the layout rgba_from_u32 reads; opaque
// red is 0xff0000ff.
std::uint32_t Rgba::to_u32() const
{
    return static_cast<std::uint32_t>(saturating_u8(r * 255)) << 24
        | static_cast<std::uint32_t>(saturating_u8(g * 255)) << 16
        | static_cast<std::uint32_t>(saturating_u8(b * 255)) << 8
        | static_cast<std::uint32_t>(saturating_u8(a * 255));
}

Hsla rgba_to_hsla(Rgba c)
{
    float max = std::max({c.r, c.g, c.b});
    float min = std::min({c.r, c.g, c.b});
    float d = max - min;
    float l = (max + min) / 2;

    float s = 0;
    // Black and white would make one of the divisors zero, so their saturation stays 0.
    if (l != 0 && l != 1)
        s = l < 0.5f ? d / (2 * l) : d / (2 - 2 * l);
    s = std::clamp(s, 0.0f, 1.0f);

    float h = 0;
    // Greys have no dominant channel and keep hue 0, so a hue does not survive a round trip
    // through grey.
    if (d != 0) {
        if (max == c.r) {
            // The hue circle has six segments, with red at 0. For (1, 0, 0.5) the quotient is
            // -0.5, which wraps to 5.5 and gives a hue of about 0.917.
            float segment = std::fmod((c.g - c.b) / d, 6.0f);
            if (segment < 0)
                segment += 6;
            h = segment / 6;
        } else if (max == c.g) {
            h = ((c.b - c.r) / d + 2) / 6;
        } else {
            h = ((c.r - c.g) / d + 4) / 6;
        }
    }
    return {h, s, l, c.a};
}

// Picks two channels from the hue's segment, then adds m to all three to reach the lightness. Hue
// 0.25 with s = 1 and l = 0.5 gives chroma 1, x = 0.5 and m = 0; segment 1 then yields (0.5, 1,
// 0).
Rgba hsla_to_rgba(Hsla c)
{
    float chroma = (1 - std::abs(2 * c.l - 1)) * c.s;
    float x = (1 - std::abs(std::fmod(6 * c.h, 2.0f) - 1)) * chroma;
    float m = c.l - chroma / 2;

    float r = 0, g = 0, b = 0;
    switch (saturating_i32(std::floor(6 * c.h))) {
    case 0:
    // A hue of exactly 1 lands on segment 6 and is the same red as hue 0.
    case 6: r = chroma, g = x, b = 0; break;
    case 1: r = x, g = chroma, b = 0; break;
    case 2: r = 0, g = chroma, b = x; break;
    case 3: r = 0, g = x, b = chroma; break;
    case 4: r = x, g = 0, b = chroma; break;
    default: r = chroma, g = 0, b = x; break;
    }
    return {std::clamp(r + m, 0.0f, 1.0f), std::clamp(g + m, 0.0f, 1.0f),
            std::clamp(b + m, 0.0f, 1.0f), c.a};
}

Rgba rgba_from_u32(std::uint32_t packed)
{
    return {((packed >> 24) & 0xFF) / 255.0f, ((packed >> 16) & 0xFF) / 255.0f,
            ((packed >> 8) & 0xFF) / 255.0f, (packed & 0xFF) / 255.0f};
}

Hsla hsla_from_u32(std::uint32_t packed) { return rgba_to_hsla(rgba_from_u32(packed)); }

xstd::Result<void> swap_r_and_b(std::span<std::uint8_t> pixels)
{
    // Checked before the first swap, so a rejected buffer is left unchanged. An empty one
    // succeeds.
    if (pixels.size() % 4 != 0)
        return xstd::err("swap_r_and_b value must be a multiple of 4");
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return {};
}

// Panics on the first text that doesn't parse, so it suits fixed palettes rather than user input.
ColorScale ColorScale::from_hex(const std::array<std::string_view, 12>& texts)
{
    ColorScale scale;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto rgba = Rgba::parse_hex(texts[i]);
        if (!rgba)
            xstd::panic("Hex color should be valid");
        scale.steps[i] = rgba_to_hsla(*rgba);
    }
    return scale;
}

std::string to_string(Hsla c)
{
    return fmt::format("hsla({:.2f}, {:.2f}%, {:.2f}%, {:.2f})", c.h * 360, c.s * 100, c.l * 100, c.a);
}

// The width of 10 counts the 0x prefix, which leaves eight zero-padded digits.
std::string to_string(Rgba c) { return fmt::format("rgba({:#010x})", c.to_u32()); }

std::string record_form(Hsla c)
{
    return fmt::format("Hsla {{ h: {}, s: {}, l: {}, a: {} }}", c.h, c.s, c.l, c.a);
}

} // namespace rizu
