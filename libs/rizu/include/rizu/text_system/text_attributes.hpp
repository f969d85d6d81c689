#pragma once

// Text attributes shared by text styles, runs and line boxes: decorations,
// alignment, overflow and wrapping modes.

#include <cstdint>
#include <optional>

#include "rizu/color.hpp"
#include "rizu/geometry.hpp"
#include "rizu/shared_string.hpp"

namespace rizu {

struct UnderlineStyle {
    Pixels thickness{1.0f};
    std::optional<Hsla> color;
    bool wavy = false;

    bool operator==(const UnderlineStyle&) const = default;
};

struct StrikethroughStyle {
    Pixels thickness{1.0f};
    std::optional<Hsla> color;

    bool operator==(const StrikethroughStyle&) const = default;
};

enum class WhiteSpace : std::uint8_t { Normal, Nowrap };

enum class TextAlign : std::uint8_t { Left, Center, Right };

// Where an overlong line is cut and the ellipsis text drawn in its place.
struct TextOverflow {
    enum class Kind : std::uint8_t { Truncate, TruncateStart };
    Kind kind = Kind::Truncate;
    SharedString ellipsis;

    static TextOverflow truncate(SharedString ellipsis) { return {Kind::Truncate, std::move(ellipsis)}; }
    static TextOverflow truncate_start(SharedString ellipsis) { return {Kind::TruncateStart, std::move(ellipsis)}; }
    bool operator==(const TextOverflow&) const = default;
};

enum class OverflowWrap : std::uint8_t { WrapNormal, WrapAnywhere, WrapBreakWord };

} // namespace rizu
