#pragma once

// The caret of a text input: its byte index, where the element last laid it
// out, the column kept across vertical moves, and its blink. The state is a
// shared cell held by the input's renderer and by the caret element of each
// frame. The blink runs as timer tasks on the foreground executor; each task
// carries the epoch it was spawned for and does nothing once a restart has
// moved the epoch on. Main thread.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <rizu/color.hpp>
#include <rizu/element.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/geometry.hpp>
#include <rizu/task.hpp>

#include "text/shared_cell.hpp"

namespace rizu {
class App;
class Window;
} // namespace rizu

namespace text {

using rizu::Pixels;
using rizu::Point;

enum class Bias : std::uint8_t { Left, Right };

// 0 start, 1 centre, 2 end.
using TextAlignByte = std::uint8_t;

struct TextCursorState {
    rizu::Hsla color = rizu::Hsla::black();
    std::optional<rizu::Task<void>> blink_task;
    std::uint64_t epoch = 0;
    // Origin of the text the caret is drawn in, in window coordinates.
    Point<Pixels> parent_position;
    std::size_t utf8_ix = 0;
    // Relative to `parent_position`.
    Point<Pixels> position;
    Pixels height;
    Pixels goal_x;
    TextAlignByte text_align = 0;
    bool is_visible = false;
    bool is_solid = false;
    bool is_parent_focused = false;
    bool is_parent_disabled = false;
    bool keep_goal_x = false;
    bool is_parent_scroll_offset_updated = false;
    Bias bias = Bias::Left;
};

using TextCursorCell = SharedCell<TextCursorState>;

// caret index
std::size_t caret_index(const TextCursorCell& cursor);
// Also forgets the kept column and asks the element to reveal the caret again.
void set_caret_index(const TextCursorCell& cursor, std::size_t utf8_ix);
void set_caret_bias(const TextCursorCell& cursor, Bias bias);
// Index 0 at the start of the text: for owners that replace the whole text.
void reset_caret(const TextCursorCell& cursor);

// blink
inline constexpr rizu::Duration solid_duration = std::chrono::milliseconds(300);
inline constexpr rizu::Duration blink_interval = std::chrono::milliseconds(500);
// Shows the caret solid, notifies `entity`, and spawns the task that ends the
// solid phase after 300 ms and starts blinking; a pending task is dropped.
void restart_caret_blink(const TextCursorCell& cursor, rizu::EntityId entity, rizu::App& app);
// One blink step for `epoch`: nothing when a restart superseded it; the caret
// held steady (visible only when focused and enabled) while solid, unfocused
// or disabled; otherwise toggled, with the next step 500 ms later.
void blink_step(const TextCursorCell& cursor, rizu::EntityId entity, std::uint64_t epoch, rizu::App& app);

// The caret element: a 2 px wide quad at the laid-out caret place while the
// caret is visible and its input focused and enabled.
class TextCursor {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    explicit TextCursor(TextCursorCell state) : m_state(std::move(state)) {}

    std::optional<rizu::ElementId> id() const;
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                             rizu::Window& window, rizu::App& app);
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<Pixels> bounds,
                            std::monostate&, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<Pixels> bounds, std::monostate&,
               std::monostate&, rizu::Window& window, rizu::App& app);

private:
    TextCursorCell m_state;
};

} // namespace text
