#pragma once

// The state entity behind every unstyled text input, one line or many: the
// text, the props of the last frame, the input method's composition range,
// the undo history, the shared caret and selection, and the last line layout.
// Every change of the text goes through `replace_text_in_range`, which
// validates the candidate text, records history, moves the caret, lays out,
// calls the owner's input callbacks, restarts the caret blink and notifies,
// in that order. Positions are UTF-8 byte offsets on character boundaries;
// UTF-16 units appear only in the edit primitive's range and at the input
// method. Main thread; every operation runs inside an update of the entity.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/input.hpp>
#include <rizu/text_system/line_run.hpp>
#include <rizu/text_system/span_style.hpp>
#include <xstd-history/history_manager.hpp>
#include <xstd/default_option.hpp>

#include "headless/components/text_input/text_input_props.hpp"
#include "text/rope.hpp"
#include "text/text_cursor.hpp"
#include "text/text_selection.hpp"

namespace rizu {
class Div;
}

namespace headless {

using rizu::Pixels;
using rizu::Point;
using rizu::Utf16Range;
using xstd_history::ByteRange;

// Visual rows [start, end) of the whole text, counted across lines.
struct VisibleRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const VisibleRange&) const = default;
};

// Where an index lies in the laid-out text, relative to the text origin.
struct IndexPosition {
    Point<Pixels> point;
    Pixels height;
};

class TextInputRenderer {
public:
    using Cx = rizu::Context<TextInputRenderer>;
    using DecorateDiv = std::shared_ptr<std::function<rizu::Div(rizu::Div, rizu::Window&, rizu::App&)>>;
    // Style runs over the displayed text (byte lengths); text past the last
    // run takes the input's text style.
    using SpanStyles =
        std::shared_ptr<std::function<std::vector<rizu::SpanStyleRun>(const TextInputRenderer&, rizu::App&)>>;

    // Takes the caret and selection states of the current element id from
    // the window's element state (creating them) and starts with the caret
    // hidden.
    TextInputRenderer(rizu::Window& window, rizu::App& app);

    // props and text
    // The first call creates the text from `default_value` and adopts the
    // focus handle; later calls only replace the props.
    void update_props(TextInputProps next, rizu::App& app);
    const TextInputProps& props() const { return *m_props; }
    TextInputProps& props() { return *m_props; }
    bool has_props() const { return m_props.has_value(); }
    const text::Rope& text() const { return *m_text; }
    std::string text_string() const { return m_text->to_string(); }
    bool is_placeholder_shown() const;
    bool is_focused(const rizu::Window& window) const;
    const rizu::FocusHandle& focus_handle() const { return *m_focus_handle; }

    // editing
    // The byte range an edit applies to: the explicit range, else the
    // composition, else the selection, else the caret.
    ByteRange resolve_edit_range(std::optional<Utf16Range> range_utf16) const;
    void replace_text_in_range(std::optional<Utf16Range> range_utf16, std::string_view new_text, rizu::Window& window,
                               Cx& cx);
    // Composition text: replaces like the primitive but marks the inserted
    // text and selects inside it; the caret stays.
    void replace_and_mark_text_in_range(std::optional<Utf16Range> range_utf16, std::string_view new_text,
                                        std::optional<Utf16Range> new_selected_range_utf16, rizu::Window& window,
                                        Cx& cx);
    void clear_marked_range() { marked_range.reset(); }
    // The text of a UTF-16 range rounded to characters, and the rounded range.
    std::string text_in_range_utf16(Utf16Range range, Utf16Range* adjusted = nullptr) const;
    std::optional<Utf16Range> selected_range_utf16() const;
    std::optional<Utf16Range> marked_range_utf16() const;
    // Replaces the whole text from outside the input (a chosen prompt, a
    // sent message): one undo step, the caret at the start, no selection or
    // composition. The input listeners hear of it at the next paint.
    void set_text(std::string_view new_text, rizu::App& app);
    void undo(rizu::Window& window, Cx& cx);
    void redo(rizu::Window& window, Cx& cx);

    // layout
    // Lays out the displayed text unless the layout is still valid.
    void layout_text(rizu::Window& window, rizu::App& app);
    Pixels line_height_px(rizu::Window& window) const;
    // The input's text style refinement: text style, then the masked or
    // placeholder style on top.
    rizu::StyleRefinement text_style_refinement() const;
    std::optional<IndexPosition> position_for_index(std::size_t utf8_ix, Pixels align_width, text::Bias bias) const;
    // The window bounds of a UTF-16 range's start, one caret wide and a line
    // high: where the input method's candidate window opens.
    std::optional<rizu::Bounds<Pixels>> caret_bounds_for_range(Utf16Range range, Pixels element_width) const;
    // The index under a point relative to the text origin, with the side of
    // a wrap boundary it lands on.
    std::pair<std::size_t, text::Bias> index_for_position(Point<Pixels> point, Pixels align_width) const;
    // The line holding an index: [start, start + length) without its line feed.
    std::optional<ByteRange> line_for_index(std::size_t utf8_ix) const;
    bool is_soft_wrap(std::size_t utf8_ix) const;
    // The layout holds the shown text, which a mask may spell in other bytes
    // than the text: indexes convert character by character, clamped to
    // either end. Both are the identity while nothing is masked.
    std::size_t shown_index(std::size_t utf8_ix) const;
    std::size_t text_index(std::size_t shown_utf8_ix) const;

    // caret and selection
    std::size_t caret_index() const { return text::caret_index(cursor); }
    // The caret to an index, bias Left, blink restarted, selection cleared.
    void move_to(std::size_t utf8_ix, Cx& cx);
    // Moves the selection's head there, or starts a selection at the caret;
    // the caret follows.
    void select_to(std::size_t utf8_ix);
    void select_word(std::size_t utf8_ix);
    void select_line(std::size_t utf8_ix);

    // word boundaries (code points classified by `is_word_char`)
    std::size_t skip_non_word_forward(std::size_t utf8_ix) const;
    std::size_t next_word_end(std::size_t utf8_ix) const;
    std::size_t skip_non_word_backward(std::size_t utf8_ix) const;
    std::size_t previous_word_start(std::size_t utf8_ix) const;

    // state read and written by the element, the component and the actions
    std::optional<ByteRange> marked_range;
    xstd_history::HistoryManager history;
    std::optional<Pixels> wrap_width;
    rizu::ScrollHandle scroll_handle;
    text::TextCursorCell cursor;
    text::TextSelectionCell selection;
    // None lays the displayed text out in one run of the text style.
    SpanStyles span_styles;
    std::size_t visual_line_count = 0;
    std::size_t row_count = 1;
    rizu::LineBoxes lines;
    Point<Pixels> text_origin;
    Pixels text_width;
    Pixels text_height;
    Pixels line_height;
    bool are_lines_changed = false;
    bool is_layout_valid = false;
    rizu::Size<Pixels> size;
    rizu::Size<Pixels> scroll_size;
    // What this frame's layout was built from: when the text's layout moves
    // them, one more frame lays the input out again.
    std::size_t laid_out_row_count = 1;
    rizu::Size<Pixels> laid_out_scroll_size;
    VisibleRange visible_range;
    bool is_mounted = false;
    bool was_focused = false;
    DecorateDiv decorate_div;

private:
    // The steps after an accepted edit: layout, callbacks, blink, notify.
    void finish_edit(rizu::Window& window, Cx& cx);
    // The candidate text of an edit, or none when read-only or rejected.
    std::optional<text::Rope> try_edit(ByteRange range, std::string_view new_text) const;
    void push_history(ByteRange range, std::string_view new_text, rizu::App& app);

    // The masked text of the last layout; none while nothing is masked.
    std::optional<std::string> m_shown_text;
    xstd::DefaultOption<TextInputProps> m_props;
    xstd::DefaultOption<text::Rope> m_text;
    xstd::DefaultOption<rizu::FocusHandle> m_focus_handle;
};

} // namespace headless
