#pragma once

// The selection of a text input: two ordered ends with their laid-out
// geometry, which end moves (the head) and which stays (the anchor), and the
// visual rows the element found selected this frame. Shared between the
// input's renderer and the selection element like the caret. Main thread.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <rizu/color.hpp>
#include <rizu/element.hpp>
#include <rizu/geometry.hpp>

#include "text/shared_cell.hpp"
#include "text/text_cursor.hpp"

namespace text {

struct TextSelectionIx {
    std::size_t utf8_ix = 0;
    Point<Pixels> position;
    Pixels height;
    bool operator==(const TextSelectionIx&) const = default;
};

// One visual row the selection covers, where it is drawn (window
// coordinates) and how wide it is.
struct SelectedRow {
    Point<Pixels> origin;
    Pixels width;
    Pixels height;
    bool operator==(const SelectedRow&) const = default;
};

struct TextSelectionState {
    rizu::Hsla color = rizu::Hsla::black();
    bool is_active = false;
    TextSelectionIx start;
    TextSelectionIx end;
    std::vector<SelectedRow> selected_rows;
    // The head is `start` and the anchor `end`; otherwise the other way round.
    bool is_reversed = false;
    bool is_dragging = false;
    TextAlignByte text_align = 0;
};

using TextSelectionCell = SharedCell<TextSelectionState>;

// Active from `start` to `end` with placeholder geometry the next paint
// replaces; `is_reversed` stays.
void set_selection(const TextSelectionCell& selection, std::size_t start, std::size_t end);
void clear_selection(const TextSelectionCell& selection);
// Moves the head of an active selection, swapping ends when it crosses the
// anchor.
void extend_selection(const TextSelectionCell& selection, TextSelectionIx head);
std::optional<std::size_t> selection_anchor(const TextSelectionCell& selection);
// The ordered indexes while active.
std::optional<std::pair<std::size_t, std::size_t>> selection_range(const TextSelectionCell& selection);
void set_dragging(const TextSelectionCell& selection, bool dragging);

// The selection element: the selected rows, from the start's x on the first
// row to the end's x on the last, filled as one outline with rounded corners
// per run of touching rows, under the text. A collapsed selection paints
// nothing; an empty row shows 6 px wide.
namespace selection_impl {
// One selected row as painted, in window pixels.
struct Rect {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};
std::vector<Rect> selection_rects(const std::vector<SelectedRow>& rows, Point<Pixels> start, Point<Pixels> end,
                                  bool right_aligned);
// Rows that touch, grouped; a gap on a line or between lines starts a run.
std::vector<std::vector<Rect>> runs(const std::vector<Rect>& rects);
// The corners of a run's outline, from the middle of its top edge, clockwise.
std::vector<Point<Pixels>> outline_points(const std::vector<Rect>& run);
} // namespace selection_impl

class TextSelection {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    explicit TextSelection(TextSelectionCell state) : m_state(std::move(state)) {}

    std::optional<rizu::ElementId> id() const;
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                             rizu::Window& window, rizu::App& app);
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<Pixels> bounds,
                            std::monostate&, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<Pixels> bounds, std::monostate&,
               std::monostate&, rizu::Window& window, rizu::App& app);

private:
    TextSelectionCell m_state;
};

} // namespace text
