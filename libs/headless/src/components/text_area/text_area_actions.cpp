// The text area's vertical moves, enters and paste.

#include <cmath>
#include <limits>

#include <xlog/log.hpp>

#include <rizu/clipboard.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"
#include "headless/components/text_input/text_input_actions.hpp"

namespace headless {

namespace text_area_impl {

constexpr const char* movement = "headless::components::text_area::xaction::text_area_movement_actions";
constexpr const char* selecting = "headless::components::text_area::xaction::text_area_selection_actions";
constexpr const char* function = "headless::components::text_area::xaction::text_area_function_actions";
constexpr const char* actions = "headless::components::text_area::xaction::text_area_actions";

using Cx = TextInputRenderer::Cx;

// Truncates toward zero and saturates; a non-number gives 0.
std::int64_t page_rows(const TextInputRenderer& r)
{
    // A height of 310 with rows of 20 gives 15.5, so a page is 15 rows. Zero over zero is not a
    // number, while a positive height over zero is infinite and saturates below.
    const float rows = r.size.height.value / r.line_height.value;
    if (std::isnan(rows))
        return 0;
    // The largest 64-bit integer becomes 2^63 when converted to float, one more than fits, so the
    // comparison has to include equality.
    if (rows >= static_cast<float>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    // Bounded below by -max so that negating it for PageUp cannot overflow.
    if (rows <= -static_cast<float>(std::numeric_limits<std::int64_t>::max()))
        return -std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(rows);
}

// Shared by Up, Down and the page moves; a negative count goes up. An active selection is dropped
// and the move starts from its anchor, not from the caret. When no target can be computed, the
// caret stays at that starting offset.
void move_vertically(TextInputRenderer& r, Cx& cx, std::int64_t rows)
{
    text::restart_caret_blink(r.cursor, cx.entity().entity_id(), cx.app);
    // Read before clear_selection, which would lose it.
    std::optional<std::size_t> anchor = text::selection_anchor(r.selection);
    text::clear_selection(r.selection);
    const std::size_t start = anchor.value_or(r.caret_index());
    // An anchor is drawn where the selection starts: on the lower row of a wrap.
    const text::Bias bias = anchor ? text::Bias::Right : r.cursor.borrow()->bias;
    const Pixels goal_x = r.cursor.borrow()->goal_x;
    const VerticalTarget target =
        xcompute_text_cursor_utf8_ix(r, start, bias, goal_x, rows).value_or(VerticalTarget{start, bias});
    text::set_caret_index(r.cursor, target.utf8_ix);
    text::set_caret_bias(r.cursor, target.bias);
    // goal_x itself is not changed by the move; only this flag is set, once the caret is in place.
    r.cursor.borrow_mut()->keep_goal_x = true;
}

// Unlike move_vertically, this starts from the caret even when a selection is active, so the
// moving end travels and the selection grows or shrinks.
void select_up_down(TextInputRenderer& r, Cx& cx, std::int64_t direction)
{
    XLOG_DEBUG(selecting, "select_up_down, direction={}", direction);
    text::restart_caret_blink(r.cursor, cx.entity().entity_id(), cx.app);
    const std::size_t caret = r.caret_index();
    const text::Bias bias = r.cursor.borrow()->bias;
    const Pixels goal_x = r.cursor.borrow()->goal_x;
    const VerticalTarget target =
        xcompute_text_cursor_utf8_ix(r, caret, bias, goal_x, direction).value_or(VerticalTarget{caret, bias});
    // The selection is extended while the cursor still holds the old caret. The index and its bias
    // are then set together, since at a soft wrap the index alone does not say which row is meant.
    r.select_to(target.utf8_ix);
    text::set_caret_index(r.cursor, target.utf8_ix);
    text::set_caret_bias(r.cursor, target.bias);
    r.cursor.borrow_mut()->keep_goal_x = true;
}

// Binds action A to work done on the leased renderer. The listener keeps target and log as bare
// pointers, so pass string literals or other text that outlives the box.
template <typename A, typename Work>
void on(rizu::Div& box, const rizu::Entity<TextInputRenderer>& renderer, const char* target, const char* log,
        Work work)
{
    box.on_action<A>([renderer, target, log, work](const A&, rizu::Window& window, rizu::App& app) {
        XLOG_DEBUG(target, "{}", log);
        app.stop_propagation();
        app.update(renderer, [&](TextInputRenderer& r, Cx& cx) { work(r, cx, window); });
    });
}

// The enabled flag is copied at registration, so a changed switch only counts once the actions are
// registered again.
template <typename A>
void on_enter(rizu::Div& box, const rizu::Entity<TextInputRenderer>& renderer, const char* log, bool enabled)
{
    box.on_action<A>([renderer, log, enabled](const A&, rizu::Window& window, rizu::App& app) {
        XLOG_DEBUG(function, "{}", log);
        // A disabled enter leaves the key to the application's own bindings.
        if (!enabled)
            return;
        app.stop_propagation();
        app.update(renderer, [&](TextInputRenderer& r, Cx& cx) { r.replace_text_in_range(std::nullopt, "\n", window, cx); });
    });
}

} // namespace text_area_impl

// Finds the offset lying a number of visual rows away from the given one, near horizontal position
// x. Rows are numbered through all line boxes: with lines of 3 and 2 rows, the first row of the
// second line is number 3, and going up by one gives 2, the last row of the first line. Returns
// nothing when the offset lies in no laid-out line, and the callers then keep their position.
std::optional<VerticalTarget> xcompute_text_cursor_utf8_ix(const TextInputRenderer& r, std::size_t offset,
                                                           text::Bias bias, Pixels x, std::int64_t direction)
{
    using text_area_impl::movement;
    XLOG_DEBUG(movement, "text_cursor_utf8_ix={}", offset);
    XLOG_DEBUG(movement, "text_cursor_preferred_position_x={}", x);
    XLOG_DEBUG(movement, "direction={}", direction);
    // Layout works on shown offsets and callers on text offsets, so the original is kept for
    // returning unchanged, and results go back through text_index.
    const std::size_t text_offset = offset;
    offset = r.shown_index(offset);
    const rizu::LineBox* holder = nullptr;
    std::size_t rows_before = 0;
    std::size_t total = 0;
    for (const rizu::LineBox& line : r.lines) {
        // The extra 1 lets the position after a line's last character belong to that line. For
        // "abc\nde", offset 3 is the end of the first line and offset 4 the start of the second.
        // The loop runs on after the match because total needs the rows of all lines.
        if (!holder && line.utf8_ix + line.state->len() + 1 > offset)
            holder = &line;
        if (!holder)
            rows_before += line.state->segments().size();
        total += line.state->segments().size();
    }
    if (!holder)
        return std::nullopt;
    // If the offset came before the box, this unsigned subtraction would wrap to a huge number,
    // which the next check rejects.
    const std::size_t local = offset - holder->utf8_ix;
    if (local > holder->state->len())
        return std::nullopt;
    // With no rows at all there is nowhere to move to.
    if (total == 0)
        return std::nullopt;
    auto segments = holder->state->segments();
    std::size_t row = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        // A row ends where the next one starts, so both share that offset. With rows starting at 0
        // and 10, local 10 is on row 1 with a Right bias and on row 0 with a Left one.
        const std::size_t boundary = last ? holder->state->len() : segments[i + 1].utf8_ix;
        if (local <= boundary) {
            // An offset at a soft wrap is on the row its caret is drawn on.
            row = local == boundary && !last && bias == text::Bias::Right ? i + 1 : i;
            break;
        }
    }
    const std::size_t segment_ix = rows_before + row;
    // Clamped in signed 64 bits so that a saturated page size cannot wrap.
    const std::int64_t max_ix = static_cast<std::int64_t>(total - 1);
    std::int64_t wanted = static_cast<std::int64_t>(segment_ix);
    // The distance left is compared instead of adding first, because a saturated page size would
    // overflow the sum. From row 3 of 5, ten rows down exceeds the 1 that remains, so the result
    // is row 4.
    if (direction > 0)
        wanted = direction > max_ix - wanted ? max_ix : wanted + direction;
    else if (direction < 0)
        wanted = -direction > wanted ? 0 : wanted + direction;
    const std::size_t new_segment_ix = static_cast<std::size_t>(std::clamp<std::int64_t>(wanted, 0, max_ix));
    XLOG_DEBUG(movement, "segment_ix={}", segment_ix);
    XLOG_DEBUG(movement, "new_segment_ix={}", new_segment_ix);
    // Blocked at the first or the last row: to the text's start or end.
    if (new_segment_ix == segment_ix) {
        std::size_t blocked = text_offset;
        text::Bias blocked_bias = bias;
        if (direction < 0) {
            blocked = 0;
            blocked_bias = text::Bias::Left;
        } else if (direction > 0) {
            blocked = r.text_index(r.lines.back().utf8_ix + r.lines.back().state->len());
            blocked_bias = text::Bias::Left;
        }
        XLOG_DEBUG(movement, "new_text_cursor_utf8_ix={}", blocked);
        return VerticalTarget{blocked, blocked_bias};
    }

    // Starts at the last row and is replaced as soon as the walk finds the line whose rows cover
    // new_segment_ix.
    std::size_t j = r.lines.size() - 1;
    std::size_t k = r.lines.back().state->segments().empty() ? 0 : r.lines.back().state->segments().size() - 1;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        const std::size_t n = r.lines[i].state->segments().size();
        if (new_segment_ix < seen + n) {
            j = i;
            k = new_segment_ix - seen;
            break;
        }
        seen += n;
    }
    XLOG_DEBUG(movement, "line_box_ix={}", j);
    XLOG_DEBUG(movement, "line_box_segment_ix={}", k);
    const rizu::LineBox& line = r.lines[j];
    auto target_segments = line.state->segments();
    if (k >= target_segments.size())
        return std::nullopt;
    const rizu::Segment& segment = target_segments[k];
    // The end of the row is the answer when x lies past the row's width or no character is found
    // at x.
    std::size_t result = line.utf8_ix + segment.utf8_ix + segment.len;
    if (x < segment.width) {
        // x counts from the row's left edge, while the lookup works along the unwrapped line. For
        // a row that begins at 300 in its line, x = 40 is looked up at 340.
        if (auto ix = line.state->line().utf8_ix_for_x(x + segment.position_x_in_line))
            result = line.utf8_ix + *ix;
    }
    // The start of a wrapped row is drawn there, not at the end of the row above.
    const bool row_start = k > 0 && result == line.utf8_ix + segment.utf8_ix;
    result = r.text_index(result);
    XLOG_DEBUG(movement, "new_text_cursor_utf8_ix={}", result);
    return VerticalTarget{result, row_start ? text::Bias::Right : text::Bias::Left};
}

// Adds the listeners to the box and hands it back. Up, Down and the page moves notify here,
// because move_vertically does not.
rizu::Div register_text_area_actions(rizu::Div box, const rizu::Entity<TextInputRenderer>& renderer,
                                     TextAreaSwitches switches)
{
    using namespace text_area_impl;
    using namespace text_input;
    using W = rizu::Window;
    on<SelectUp>(box, renderer, selecting, "select up", [](TextInputRenderer& r, Cx& cx, W&) { select_up_down(r, cx, -1); });
    on<SelectDown>(box, renderer, selecting, "select down",
                   [](TextInputRenderer& r, Cx& cx, W&) { select_up_down(r, cx, 1); });
    on<Up>(box, renderer, movement, "up", [](TextInputRenderer& r, Cx& cx, W&) {
        move_vertically(r, cx, -1);
        cx.notify();
    });
    on<Down>(box, renderer, movement, "down", [](TextInputRenderer& r, Cx& cx, W&) {
        move_vertically(r, cx, 1);
        cx.notify();
    });
    on<PageUp>(box, renderer, movement, "page up", [](TextInputRenderer& r, Cx& cx, W&) {
        const std::int64_t rows = page_rows(r);
        XLOG_DEBUG(movement, "line_count={}", rows);
        // Negating is fine even for a saturated count, since page_rows never returns the lowest
        // 64-bit integer.
        move_vertically(r, cx, -rows);
        cx.notify();
    });
    on<PageDown>(box, renderer, movement, "PageDown", [](TextInputRenderer& r, Cx& cx, W&) {
        const std::int64_t rows = page_rows(r);
        XLOG_DEBUG(movement, "line_count={}", rows);
        move_vertically(r, cx, rows);
        cx.notify();
    });
    on_enter<Enter>(box, renderer, "enter", switches.is_enter_enabled);
    on_enter<SecondaryEnter>(box, renderer, "secondary enter", switches.is_secondary_enter_enabled);
    on_enter<ShiftEnter>(box, renderer, "shift enter", switches.is_shift_enter_enabled);
    box.on_action<Paste>([renderer](const Paste&, rizu::Window& window, rizu::App& app) {
        XLOG_DEBUG(actions, "paste");
        app.stop_propagation();
        auto item = app.platform().read_from_clipboard();
        // An empty clipboard leaves the text as it is, but the action still counts as handled.
        if (!item)
            return;
        const std::string text = item->text().value_or(std::string());
        // Line breaks are kept here, whereas a text field's paste turns them into spaces.
        app.update(renderer, [&](TextInputRenderer& r, Cx& cx) { r.replace_text_in_range(std::nullopt, text, window, cx); });
    });
    return box;
}

} // namespace headless
