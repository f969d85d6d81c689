/*
 * Blends two lengths for style transitions and prints lengths as text. Unset, auto and fraction
 * cases are peeled off overload by overload until two absolute values remain to mix; when the two
 * ends cannot be mixed, the starting value is held for every t.
 */
#include "rizu/length.hpp"

#include "saturating_cast.hpp"

namespace rizu {

namespace {

constexpr float pixels_per_rem = 16.0f;
constexpr float rems_per_pixel = 0.0625f;

} // namespace

AbsoluteLength blend(AbsoluteLength a, AbsoluteLength b, float t)
{
    // The result takes b's unit, so a is converted first: 1rem to 32px at t 0.5 starts from 16 and
    // gives 24px. t is not clamped, so values outside 0 to 1 extrapolate.
    float start = a.value();
    if (a.unit() != b.unit())
        start = a.is_rems() ? start * pixels_per_rem : start * rems_per_pixel;
    float v = start + t * (b.value() - start);
    return b.is_pixels() ? AbsoluteLength(Pixels(v)) : AbsoluteLength(Rems(v));
}

DefiniteLength blend(DefiniteLength a, DefiniteLength b, float t)
{
    if (a.is_fraction() || b.is_fraction())
        return a;
    return blend(a.absolute(), b.absolute(), t);
}

Length blend(Length a, Length b, float t)
{
    if (a.is_auto() || b.is_auto())
        return a;
    return blend(a.definite(), b.definite(), t);
}

std::optional<Length> blend(const std::optional<Length>& a, const std::optional<Length>& b, float t)
{
    if (!a)
        return std::nullopt;
    if (!b)
        return a;
    return blend(*a, *b, t);
}

std::string to_string(AbsoluteLength l)
{
    return fmt::format("{}{}", l.value(), l.is_pixels() ? "px" : "rem");
}

std::string to_string(DefiniteLength l)
{
    if (l.is_fraction())
        return fmt::format("{}%", saturating_i32(l.fraction_value() * 100));
    return to_string(l.absolute());
}

std::string to_string(Length l) { return l.is_auto() ? "auto" : to_string(l.definite()); }

std::string pixels_debug(Pixels p) { return fmt::format("{} px", p.value); }

} // namespace rizu
