/*
 * Gives layout and painting code a small constexpr vocabulary for 2D arithmetic in which mixing
 * units fails to compile. One length template, told apart by empty tag types, supplies the
 * arithmetic, and the shape templates apply it component by component. Values flow from rems to
 * logical pixels, then by a scale factor to scaled pixels, and are rounded to whole device pixels
 * as the last step. Everything is a plain value: operations return new objects, apart from the
 * compound assignments, and nothing is shared or allocated. Sizes are not validated, so negative
 * ones can occur and count as empty. The formatters at the end make these types printable through
 * fmt.
 */
#pragma once

// Geometry of the framework: lengths in logical pixels (`Pixels`), in scaled
// device pixels (`ScaledPixels`, logical times the scale factor), whole device
// pixels (`DevicePixels`) and rems, and the points, sizes, bounds, edges and
// corners built from them.

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>

#include <fmt/format.h>

namespace rizu {

// A float length with the arithmetic of its unit. `Tag` keeps the units apart.
template <typename Tag, typename Rep = float>
struct Length1D {
    Rep value{};

    constexpr Length1D() = default;
    // Explicit, so a bare number never turns into a length silently and a length of one unit
    // cannot be built from another without going through `value`.
    constexpr explicit Length1D(Rep v) : value(v) {}

    constexpr Length1D operator+(Length1D o) const { return Length1D(value + o.value); }
    constexpr Length1D operator-(Length1D o) const { return Length1D(value - o.value); }
    constexpr Length1D operator-() const { return Length1D(-value); }
    // The factor has the type `Rep`, so for DevicePixels it is an integer: a float factor of 1.5
    // is cut to 1 before the multiplication.
    constexpr Length1D operator*(Rep f) const { return Length1D(value * f); }
    // Integer division for DevicePixels, truncating toward zero: 7 / 2 gives 3 and -7 / 2 gives
    // -3.
    constexpr Length1D operator/(Rep f) const { return Length1D(value / f); }
    // The ratio of two lengths is a plain number.
    constexpr Rep operator/(Length1D o) const { return value / o.value; }
    constexpr Length1D& operator+=(Length1D o) { value += o.value; return *this; }
    constexpr Length1D& operator-=(Length1D o) { value -= o.value; return *this; }
    constexpr Length1D& operator*=(Rep f) { value *= f; return *this; }
    constexpr Length1D& operator/=(Rep f) { value /= f; return *this; }
    // Defaulting this also supplies `==`. With a float `Rep` the ordering is partial, so every
    // ordered comparison with NaN is false.
    constexpr auto operator<=>(const Length1D&) const = default;
    friend constexpr Length1D operator*(Rep f, Length1D l) { return Length1D(l.value * f); }

    constexpr Length1D abs() const { return Length1D(value < 0 ? -value : value); }
    Length1D floor() const { return Length1D(std::floor(value)); }
    Length1D ceil() const { return Length1D(std::ceil(value)); }
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    Length1D round() const { return Length1D(std::round(value)); }
    static constexpr Length1D zero() { return Length1D(Rep{}); }
};

// Never carry data; they exist only to make each unit a distinct type.
struct PixelsTag {};
struct ScaledPixelsTag {};
struct RemsTag {};
struct DevicePixelsTag {};

using Pixels = Length1D<PixelsTag>;
using ScaledPixels = Length1D<ScaledPixelsTag>;
using Rems = Length1D<RemsTag>;
using DevicePixels = Length1D<DevicePixelsTag, std::int32_t>;

constexpr Pixels px(float v) { return Pixels(v); }
constexpr Rems rems(float v) { return Rems(v); }
constexpr DevicePixels device_px(std::int32_t v) { return DevicePixels(v); }

constexpr ScaledPixels scale(Pixels p, float factor) { return ScaledPixels(p.value * factor); }
// Rounds to whole device pixels.
inline DevicePixels to_device(ScaledPixels p) { return DevicePixels(static_cast<std::int32_t>(std::round(p.value))); }
// Scales first and rounds once at the end: 1.4 at factor 2 is 2.8 and gives 3, while rounding
// first would give 2.
inline DevicePixels to_device(Pixels p, float factor) { return to_device(scale(p, factor)); }
// Rems are multiples of `rem_size`: 1.5 rems at 16 px are 24 px.
constexpr Pixels to_pixels(Rems r, Pixels rem_size) { return Pixels(r.value * rem_size.value); }

template <typename T>
struct Point {
    T x{};
    T y{};

    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator-() const { return {-x, -y}; }
    template <typename F>
    constexpr Point operator*(F f) const { return {x * f, y * f}; }
    template <typename F>
    constexpr Point operator/(F f) const { return {x / f, y / f}; }
    constexpr Point& operator+=(Point o) { x += o.x; y += o.y; return *this; }
    constexpr Point& operator-=(Point o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Point&) const = default;

    // The result takes its component type from what `f` returns, so a map can change the unit, for
    // instance from Pixels to ScaledPixels.
    template <typename F>
    constexpr auto map(F f) const -> Point<decltype(f(x))> { return {f(x), f(y)}; }
    // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (3, 5).
    constexpr Point max(Point o) const { return {std::max(x, o.x), std::max(y, o.y)}; }
    constexpr Point min(Point o) const { return {std::min(x, o.x), std::min(y, o.y)}; }
};

template <typename T>
struct Size {
    T width{};
    T height{};

    constexpr Size operator+(Size o) const { return {width + o.width, height + o.height}; }
    constexpr Size operator-(Size o) const { return {width - o.width, height - o.height}; }
    template <typename F>
    constexpr Size operator*(F f) const { return {width * f, height * f}; }
    template <typename F>
    constexpr Size operator/(F f) const { return {width / f, height / f}; }
    constexpr bool operator==(const Size&) const = default;

    template <typename F>
    constexpr auto map(F f) const -> Size<decltype(f(width))> { return {f(width), f(height)}; }
    constexpr Size max(Size o) const { return {std::max(width, o.width), std::max(height, o.height)}; }
    constexpr Size min(Size o) const { return {std::min(width, o.width), std::min(height, o.height)}; }
    // Written as negated `>` so that negative and NaN extents count as empty along with zero. One
    // such extent is enough.
    constexpr bool is_empty() const { return !(width > T{}) || !(height > T{}); }
};

template <typename T>
struct Edges {
    // The braced initialisers here rely on this declaration order, clockwise from the top.
    T top{};
    T right{};
    T bottom{};
    T left{};

    static constexpr Edges all(T v) { return {v, v, v, v}; }
    constexpr bool operator==(const Edges&) const = default;
    template <typename F>
    constexpr auto map(F f) const -> Edges<decltype(f(top))> { return {f(top), f(right), f(bottom), f(left)}; }
    template <typename F>
    constexpr Edges operator*(F f) const { return {top * f, right * f, bottom * f, left * f}; }
};

// Clockwise from the top left.
template <typename T>
struct Corners {
    T top_left{};
    T top_right{};
    T bottom_right{};
    T bottom_left{};

    static constexpr Corners all(T v) { return {v, v, v, v}; }
    constexpr bool operator==(const Corners&) const = default;
    template <typename F>
    constexpr auto map(F f) const -> Corners<decltype(f(top_left))>
    {
        return {f(top_left), f(top_right), f(bottom_right), f(bottom_left)};
    }
    template <typename F>
    constexpr Corners operator*(F f) const { return {top_left * f, top_right * f, bottom_right * f, bottom_left * f}; }
};

template <typename T>
struct Bounds {
    Point<T> origin{};
    Size<T> size{};

    // The corners are not sorted: swapped ones give a negative size, which `is_empty` reports as
    // empty.
    static constexpr Bounds from_corners(Point<T> top_left, Point<T> bottom_right)
    {
        return {top_left, {bottom_right.x - top_left.x, bottom_right.y - top_left.y}};
    }
    // A rectangle of `size` centred in `parent`.
    static constexpr Bounds centered_in(const Bounds& parent, Size<T> size)
    {
        // Half the spare room goes before the child: a parent at 10 with width 100 and a child 40
        // wide give 10 + 60 / 2 = 40. A child 140 wide starts at -10 and overhangs both sides
        // equally.
        return {{parent.origin.x + (parent.size.width - size.width) / 2,
                 parent.origin.y + (parent.size.height - size.height) / 2},
                size};
    }
    constexpr bool operator==(const Bounds&) const = default;

    constexpr T left() const { return origin.x; }
    constexpr T top() const { return origin.y; }
    constexpr T right() const { return origin.x + size.width; }
    constexpr T bottom() const { return origin.y + size.height; }
    constexpr Point<T> top_left() const { return origin; }
    constexpr Point<T> top_right() const { return {right(), top()}; }
    constexpr Point<T> bottom_left() const { return {left(), bottom()}; }
    constexpr Point<T> bottom_right() const { return {right(), bottom()}; }
    constexpr Point<T> center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }

    // Half-open: the right and bottom edges are outside.
    constexpr bool contains(Point<T> p) const
    {
        // With half-open edges, neighbours spanning 0 to 10 and 10 to 20 never both claim a point
        // at 10; it belongs to the second.
        return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
    }
    constexpr bool intersects(const Bounds& o) const
    {
        // Strict comparisons, so bounds that only share an edge do not intersect. A zero-sized
        // bounds strictly inside another still does, although their overlap is empty.
        return left() < o.right() && o.left() < right() && top() < o.bottom() && o.top() < bottom();
    }
    // The overlap; an empty (zero-sized) bounds when they do not overlap.
    constexpr Bounds intersect(const Bounds& o) const
    {
        Point<T> tl{std::max(left(), o.left()), std::max(top(), o.top())};
        Point<T> br{std::min(right(), o.right()), std::min(bottom(), o.bottom())};
        // The clamp turns a negative extent into zero: spans 0 to 10 and 20 to 30 give an origin
        // of 20 and a width of 10 - 20, raised to 0.
        return {tl, {std::max(br.x - tl.x, T{}), std::max(br.y - tl.y, T{})}};
    }
    constexpr Bounds union_with(const Bounds& o) const
    {
        // Empty bounds are not skipped: a zero-sized one still stretches the result to reach its
        // origin.
        Point<T> tl{std::min(left(), o.left()), std::min(top(), o.top())};
        Point<T> br{std::max(right(), o.right()), std::max(bottom(), o.bottom())};
        return from_corners(tl, br);
    }
    constexpr Bounds dilate(T amount) const
    {
        // Each side moves by `amount`, so the size grows by twice that: origin 10 and width 20
        // dilated by 5 become 5 and 30.
        return {{origin.x - amount, origin.y - amount},
                {size.width + amount + amount, size.height + amount + amount}};
    }
    // Not clamped: a width of 20 inset by 15 becomes -10.
    constexpr Bounds inset(T amount) const { return dilate(-amount); }
    constexpr Bounds extend(const Edges<T>& e) const
    {
        return {{origin.x - e.left, origin.y - e.top},
                {size.width + e.left + e.right, size.height + e.top + e.bottom}};
    }
    constexpr Bounds offset(Point<T> by) const { return {origin + by, size}; }
    constexpr bool is_empty() const { return size.is_empty(); }
    // Scales the position as well as the size, about the coordinate origin: origin 10 and width 20
    // times 2 become 20 and 40.
    template <typename F>
    constexpr Bounds operator*(F f) const { return {origin * f, size * f}; }
    // `f` sees positions and extents alike, so one that adds an offset would also change the size.
    // Rounding this way can move the far edge: origin 0.4 and width 1.2 become 0 and 1, ending at
    // 1, though 1.6 itself rounds to 2.
    template <typename F>
    constexpr auto map(F f) const -> Bounds<decltype(f(origin.x))> { return {origin.map(f), size.map(f)}; }
};

constexpr Point<Pixels> point(Pixels x, Pixels y) { return {x, y}; }
constexpr Size<Pixels> size(Pixels w, Pixels h) { return {w, h}; }
constexpr Bounds<Pixels> bounds(Point<Pixels> origin, Size<Pixels> size) { return {origin, size}; }

} // namespace rizu

// Inherits `parse` from the number's formatter, so number specs work: px(12) with `{:.1f}` prints
// 12.0px. Padding applies to the number alone, before the suffix.
template <typename Tag, typename Rep>
struct fmt::formatter<rizu::Length1D<Tag, Rep>> : fmt::formatter<Rep> {
    template <typename Ctx>
    auto format(const rizu::Length1D<Tag, Rep>& l, Ctx& ctx) const
    {
        auto out = fmt::formatter<Rep>::format(l.value, ctx);
        if constexpr (std::is_same_v<Tag, rizu::PixelsTag>)
            return fmt::format_to(out, "px");
        else if constexpr (std::is_same_v<Tag, rizu::RemsTag>)
            return fmt::format_to(out, "rem");
        else
            return out;
    }
};

template <typename T>
struct fmt::formatter<rizu::Size<T>> {
    // Consumes nothing, so only a plain `{}` is accepted and a format spec is an error.
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <typename Ctx>
    auto format(const rizu::Size<T>& s, Ctx& ctx) const
    {
        // Doubled braces print as single ones: Size { 10px × 20px }.
        return fmt::format_to(ctx.out(), "Size {{ {} × {} }}", s.width, s.height);
    }
};

template <typename T>
struct fmt::formatter<rizu::Point<T>> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <typename Ctx>
    auto format(const rizu::Point<T>& p, Ctx& ctx) const
    {
        return fmt::format_to(ctx.out(), "({}, {})", p.x, p.y);
    }
};

template <typename T>
struct fmt::formatter<rizu::Bounds<T>> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
    template <typename Ctx>
    auto format(const rizu::Bounds<T>& b, Ctx& ctx) const
    {
        // Delegates to the Point and Size formatters above, which add the unit suffixes through
        // the length formatter.
        return fmt::format_to(ctx.out(), "Bounds {{ origin: {}, size: {} }}", b.origin, b.size);
    }
};
