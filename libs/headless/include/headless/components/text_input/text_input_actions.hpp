#pragma once

// The editing commands every text input answers, and the ten more a text
// area adds, registered as action listeners on the input box. Each listener
// acts in the bubble phase only and leases the renderer for its whole run.

#include <rizu/div.hpp>

#include "headless/components/text_input/text_input_renderer.hpp"

namespace headless {

// The 27 commands of every editable input, in registration order.
rizu::Div register_text_input_actions(rizu::Div box, const rizu::Entity<TextInputRenderer>& renderer);

// The text area's three enter switches: whether each action inserts a line feed.
struct TextAreaSwitches {
    bool is_enter_enabled = true;
    bool is_secondary_enter_enabled = true;
    bool is_shift_enter_enabled = true;
};

// Up, Down, page and vertical selection moves, the enters and the paste of
// a text area.
rizu::Div register_text_area_actions(rizu::Div box, const rizu::Entity<TextInputRenderer>& renderer,
                                     TextAreaSwitches switches);
// The paste of a text field: line feeds become spaces.
rizu::Div register_text_field_actions(rizu::Div box, const rizu::Entity<TextInputRenderer>& renderer);

// Where a vertical move lands: the byte offset and the row it is drawn on
// when it lies on a soft wrap (Left: the end of the upper row).
struct VerticalTarget {
    std::size_t utf8_ix = 0;
    text::Bias bias = text::Bias::Left;
    bool operator==(const VerticalTarget&) const = default;
};

// The place reached by moving `direction` visual rows from `offset`, aiming
// at `x`. An offset on a soft wrap starts from the row `bias` draws it on.
// A move that cannot leave the first row lands at the text's start, one that
// cannot leave the last row at its end, and a move of no rows stays. None
// when the offset lies in no line.
std::optional<VerticalTarget> xcompute_text_cursor_utf8_ix(const TextInputRenderer& renderer, std::size_t offset,
                                                           text::Bias bias, Pixels x, std::int64_t direction);

} // namespace headless
