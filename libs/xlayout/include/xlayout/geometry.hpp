#pragma once

// Plain geometry values of the layout engine. Lengths are floats in the
// engine's unit (device pixels when driven by the framework); an absent
// optional means "not known yet" or "indefinite".

#include <optional>

namespace xlayout {

template <typename T>
struct Size {
    T width{};
    T height{};

    bool operator==(const Size&) const = default;
};

template <typename T>
struct Point {
    T x{};
    T y{};

    bool operator==(const Point&) const = default;
};

// Edges in the engine's order: left, right, top, bottom.
template <typename T>
struct Rect {
    T left{};
    T right{};
    T top{};
    T bottom{};

    bool operator==(const Rect&) const = default;
};

// A pair of values for the start and end of one axis.
template <typename T>
struct Line {
    T start{};
    T end{};

    bool operator==(const Line&) const = default;
};

using OptionalFloat = std::optional<float>;

// How much room a node may take in one axis: a definite length, or the
// extremes of intrinsic sizing.
struct AvailableSpace {
    enum class Kind : unsigned char { Definite, MinContent, MaxContent };

    Kind kind = Kind::MaxContent;
    float value = 0.0f;

    static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0.0f}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0.0f}; }

    bool is_definite() const { return kind == Kind::Definite; }
    OptionalFloat as_optional() const
    {
        return kind == Kind::Definite ? OptionalFloat(value) : std::nullopt;
    }

    bool operator==(const AvailableSpace& o) const
    {
        return kind == o.kind && (kind != Kind::Definite || value == o.value);
    }
};

} // namespace xlayout
