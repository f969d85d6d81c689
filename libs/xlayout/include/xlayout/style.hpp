#pragma once

// The style of one layout node: the subset of CSS box, flexbox and grid
// properties the framework hands over. Defaults follow CSS initial values,
// except that every box sizes its border box (`box-sizing: border-box`) and is
// positioned relative to its parent (`position: relative`).

#include <cstdint>
#include <optional>

#include "xlayout/geometry.hpp"

namespace xlayout {

enum class Display : unsigned char { Block, Flex, Grid, None };
enum class Position : unsigned char { Relative, Absolute };
enum class Overflow : unsigned char { Visible, Clip, Hidden, Scroll };
enum class FlexDirection : unsigned char { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : unsigned char { NoWrap, Wrap, WrapReverse };

// align-items / align-self; absent means `normal` (stretch for flex and grid items).
enum class AlignItems : unsigned char { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
// align-content / justify-content; absent means `normal`.
enum class AlignContent : unsigned char {
    Start,
    End,
    FlexStart,
    FlexEnd,
    Center,
    Stretch,
    SpaceBetween,
    SpaceEvenly,
    SpaceAround,
};

// A length in points (the engine's unit) or a fraction of the containing
// block (1.0 is the whole of it).
struct LengthPercentage {
    enum class Kind : unsigned char { Points, Percent };

    Kind kind = Kind::Points;
    float value = 0.0f;

    static constexpr LengthPercentage points(float v) { return {Kind::Points, v}; }
    static constexpr LengthPercentage percent(float f) { return {Kind::Percent, f}; }

    // Percentages of an unknown basis resolve to nothing.
    OptionalFloat resolve(OptionalFloat basis) const
    {
        if (kind == Kind::Points)
            return value;
        if (basis)
            return *basis * value;
        return std::nullopt;
    }
    float resolve_or_zero(OptionalFloat basis) const { return resolve(basis).value_or(0.0f); }

    bool operator==(const LengthPercentage&) const = default;
};

// A length, a percentage or `auto`.
struct Dimension {
    enum class Kind : unsigned char { Auto, Points, Percent };

    Kind kind = Kind::Auto;
    float value = 0.0f;

    static constexpr Dimension automatic() { return {Kind::Auto, 0.0f}; }
    static constexpr Dimension points(float v) { return {Kind::Points, v}; }
    static constexpr Dimension percent(float f) { return {Kind::Percent, f}; }

    bool is_auto() const { return kind == Kind::Auto; }
    OptionalFloat resolve(OptionalFloat basis) const
    {
        switch (kind) {
        case Kind::Points: return value;
        case Kind::Percent: return basis ? OptionalFloat(*basis * value) : std::nullopt;
        case Kind::Auto: break;
        }
        return std::nullopt;
    }
    float resolve_or_zero(OptionalFloat basis) const { return resolve(basis).value_or(0.0f); }

    bool operator==(const Dimension&) const = default;
};

// The minimum of a repeated grid track: `minmax(0, 1fr)` or `minmax(min-content, 1fr)`.
enum class GridTrackMin : unsigned char { Zero, MinContent };

// `repeat(count, minmax(min, 1fr))`.
struct GridTemplate {
    std::uint16_t count = 0;
    GridTrackMin min = GridTrackMin::Zero;

    bool operator==(const GridTemplate&) const = default;
};

// One end of a grid item's placement: a line number (negative counts from the
// end of the explicit grid), a span, or automatic.
struct GridPlacement {
    enum class Kind : unsigned char { Auto, Line, Span };

    Kind kind = Kind::Auto;
    std::int16_t value = 0;

    static constexpr GridPlacement automatic() { return {Kind::Auto, 0}; }
    static constexpr GridPlacement line(std::int16_t n) { return {Kind::Line, n}; }
    static constexpr GridPlacement span(std::uint16_t n)
    {
        return {Kind::Span, static_cast<std::int16_t>(n)};
    }

    bool operator==(const GridPlacement&) const = default;
};

struct Style {
    Display display = Display::Block;
    Position position = Position::Relative;
    Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
    // Room taken by a scrollbar in an axis whose overflow is Scroll.
    float scrollbar_width = 0.0f;

    Rect<Dimension> inset{};
    Size<Dimension> size{};
    Size<Dimension> min_size{};
    Size<Dimension> max_size{};
    // Width divided by height.
    std::optional<float> aspect_ratio;

    Rect<Dimension> margin{Dimension::points(0), Dimension::points(0), Dimension::points(0),
                           Dimension::points(0)};
    Rect<LengthPercentage> padding{};
    Rect<LengthPercentage> border{};

    std::optional<AlignItems> align_items;
    std::optional<AlignItems> align_self;
    std::optional<AlignContent> align_content;
    std::optional<AlignContent> justify_content;
    // column gap, row gap
    Size<LengthPercentage> gap{};

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    Dimension flex_basis = Dimension::automatic();
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;

    std::optional<GridTemplate> grid_template_columns;
    std::optional<GridTemplate> grid_template_rows;
    Line<GridPlacement> grid_row{};
    Line<GridPlacement> grid_column{};

    bool operator==(const Style&) const = default;
};

} // namespace xlayout
