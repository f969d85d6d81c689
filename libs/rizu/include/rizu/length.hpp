#pragma once

// Length values of styles: absolute (pixels or rems), definite (absolute or a
// fraction of the parent) and length (definite or auto), with their blends
// for style animation. Blending converts units at a fixed 16 px per rem,
// whatever the window's rem size, so an animation does not jump when the rem
// size changes mid-way.

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "rizu/geometry.hpp"

namespace rizu {

class AbsoluteLength {
public:
    enum class Unit : std::uint8_t { Pixels, Rems };

    // creation
    constexpr AbsoluteLength() = default;
    constexpr AbsoluteLength(Pixels p) : m_unit(Unit::Pixels), m_value(p.value) {}
    constexpr AbsoluteLength(Rems r) : m_unit(Unit::Rems), m_value(r.value) {}

    // queries
    constexpr Unit unit() const { return m_unit; }
    constexpr bool is_pixels() const { return m_unit == Unit::Pixels; }
    constexpr bool is_rems() const { return m_unit == Unit::Rems; }
    constexpr float value() const { return m_value; }
    constexpr bool is_zero() const { return m_value == 0; }
    constexpr Pixels to_pixels(Pixels rem_size) const
    {
        return is_pixels() ? Pixels(m_value) : Pixels(m_value * rem_size.value);
    }
    constexpr bool operator==(const AbsoluteLength&) const = default;

private:
    Unit m_unit = Unit::Pixels;
    float m_value = 0;
};

class DefiniteLength {
public:
    constexpr DefiniteLength() = default;
    constexpr DefiniteLength(AbsoluteLength a) : m_absolute(a) {}
    constexpr DefiniteLength(Pixels p) : m_absolute(p) {}
    constexpr DefiniteLength(Rems r) : m_absolute(r) {}
    // A fraction of the parent's size: 0.5 is half.
    static constexpr DefiniteLength fraction(float f)
    {
        DefiniteLength d;
        d.m_is_fraction = true;
        d.m_fraction = f;
        return d;
    }

    constexpr bool is_fraction() const { return m_is_fraction; }
    constexpr float fraction_value() const { return m_fraction; }
    constexpr AbsoluteLength absolute() const { return m_absolute; }
    // A fraction is taken of `base`.
    constexpr Pixels to_pixels(AbsoluteLength base, Pixels rem_size) const
    {
        return m_is_fraction ? Pixels(base.to_pixels(rem_size).value * m_fraction) : m_absolute.to_pixels(rem_size);
    }
    constexpr bool operator==(const DefiniteLength&) const = default;

private:
    bool m_is_fraction = false;
    float m_fraction = 0;
    AbsoluteLength m_absolute;
};

constexpr DefiniteLength relative(float fraction) { return DefiniteLength::fraction(fraction); }

class Length {
public:
    constexpr Length() = default;
    constexpr Length(DefiniteLength d) : m_definite(d) {}
    constexpr Length(AbsoluteLength a) : m_definite(a) {}
    constexpr Length(Pixels p) : m_definite(p) {}
    constexpr Length(Rems r) : m_definite(r) {}
    static constexpr Length auto_()
    {
        Length l;
        l.m_auto = true;
        return l;
    }

    constexpr bool is_auto() const { return m_auto; }
    constexpr DefiniteLength definite() const { return m_definite; }
    constexpr bool operator==(const Length&) const = default;

private:
    bool m_auto = false;
    DefiniteLength m_definite;
};

// Blends from `a` (t = 0) to `b` (t = 1), t unclamped.
// The result takes b's unit; a is converted first at 16 px per rem.
AbsoluteLength blend(AbsoluteLength a, AbsoluteLength b, float t);
// A fraction on either side keeps a.
DefiniteLength blend(DefiniteLength a, DefiniteLength b, float t);
// a auto stays auto; b auto keeps a.
Length blend(Length a, Length b, float t);
// An absent a stays absent; an absent or auto b keeps a.
std::optional<Length> blend(const std::optional<Length>& a, const std::optional<Length>& b, float t);

// Diagnostic forms: "16px", "1rem", "150%", "auto"; a lone `Pixels` as "16 px".
std::string to_string(AbsoluteLength l);
std::string to_string(DefiniteLength l);
std::string to_string(Length l);
std::string pixels_debug(Pixels p);

} // namespace rizu

template <typename T>
    requires std::is_same_v<T, rizu::AbsoluteLength> || std::is_same_v<T, rizu::DefiniteLength>
    || std::is_same_v<T, rizu::Length>
struct fmt::formatter<T> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const T& l, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(rizu::to_string(l), ctx);
    }
};
