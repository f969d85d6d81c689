#pragma once

// Hit tests over a span's paragraphs: the byte index under a point and the
// position of a byte index, with the alignment offsets painting uses. Byte
// indexes count from the start of the span's text; hit tests never fail.

#include <cstddef>
#include <optional>
#include <span>

#include "rizu/line/line.hpp"
#include "rizu/text_system/line_run.hpp"

namespace rizu {

// The paragraph whose height contains the point answers; points past the last
// paragraph are asked of the last one.
std::optional<std::size_t> utf8_ix_for_position(std::span<const LineBox> paragraphs, Point<Pixels> position,
                                                Pixels available_width, TextAlign align);

// None beyond the text; (0, total height) when no paragraph holds the index.
std::optional<LineBoxState::Position> position_for_utf8_ix(std::span<const LineBox> paragraphs, std::size_t utf8_ix,
                                                           Pixels available_width, TextAlign align,
                                                           bool prefer_next_segment);

} // namespace rizu
