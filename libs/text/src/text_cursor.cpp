/*
 * Keeps a caret's state and drives its blink as a chain of one-shot timer tasks. A restart shows
 * the caret solid and starts the chain; each blink step toggles visibility and spawns its
 * successor under a new epoch, until the caret is solid, unfocused or disabled. Painting records
 * one quad with a callback that reads the shared state, so later blinks change what shows without
 * painting the element again. Borrows are kept short, because a write borrow that overlaps another
 * one panics.
 */
#include "text/text_cursor.hpp"

#include <xlog/log.hpp>

#include <rizu/app_core.hpp>
#include <rizu/paint_context.hpp>
#include <rizu/window.hpp>

namespace text {

namespace text_cursor_impl {

constexpr const char* blink_target = "text::text_cursor::text_cursor_like";
constexpr const char* element_target = "text::text_cursor::xelement";

// Holds the caret weakly: the caret holds this task, and an input that goes
// away ends its blink with it.
rizu::Task<void> blink_after(TextCursorCell::Weak weak, rizu::EntityId entity, std::uint64_t epoch,
                             rizu::AsyncApp async, rizu::Duration delay, bool ends_solid)
{
    // Nothing is held across the wait but the weak reference, so the caret can be freed or
    // borrowed freely meanwhile.
    co_await async.background_executor().timer(delay);
    auto alive = weak.upgrade();
    if (!alive)
        co_return;
    TextCursorCell cursor = std::move(*alive);
    // The write borrow ends with this statement; `blink_step` takes its own and would panic if
    // this one were still out.
    if (ends_solid)
        cursor.borrow_mut()->is_solid = false;
    auto updated = async.update([&](rizu::App& app) { blink_step(cursor, entity, epoch, app); });
    if (!updated)
        XLOG_ERROR(blink_target, "{}", updated.error().to_string());
}

void spawn_blink(const TextCursorCell& cursor, rizu::EntityId entity, std::uint64_t epoch, rizu::App& app,
                 rizu::Duration delay, bool ends_solid)
{
    // `blink_after` takes its arguments by value, so the coroutine has its own copies when it
    // resumes after this function has returned.
    rizu::Task<void> task = app.spawn([&](rizu::AsyncApp async) {
        return blink_after(cursor.downgrade(), entity, epoch, std::move(async), delay, ends_solid);
    });
    // Replacing the handle cancels the task before it.
    cursor.borrow_mut()->blink_task = std::move(task);
}

} // namespace text_cursor_impl

std::size_t caret_index(const TextCursorCell& cursor) { return cursor.borrow()->utf8_ix; }

void set_caret_index(const TextCursorCell& cursor, std::size_t utf8_ix)
{
    auto state = cursor.borrow_mut();
    state->utf8_ix = utf8_ix;
    state->keep_goal_x = false;
    state->is_parent_scroll_offset_updated = false;
}

void set_caret_bias(const TextCursorCell& cursor, Bias bias) { cursor.borrow_mut()->bias = bias; }

// Unlike `set_caret_index`, this also clears the kept column itself and the bias, since neither
// means anything in a replaced text.
void reset_caret(const TextCursorCell& cursor)
{
    auto state = cursor.borrow_mut();
    state->utf8_ix = 0;
    state->goal_x = Pixels(0);
    state->keep_goal_x = false;
    state->is_parent_scroll_offset_updated = false;
    state->bias = Bias::Left;
}

// With steady focus the caret shows at 0 ms, hides at 300 ms, shows at 800 ms and hides at 1300
// ms. Calling this again on each edit or move starts that schedule over.
void restart_caret_blink(const TextCursorCell& cursor, rizu::EntityId entity, rizu::App& app)
{
    std::uint64_t epoch = 0;
    {
        auto state = cursor.borrow_mut();
        state->is_visible = true;
        state->is_solid = true;
        // Raising the epoch makes steps of earlier chains return early. The block then ends the
        // borrow, which `spawn_blink` needs in order to store the new task.
        epoch = ++state->epoch;
    }
    app.notify(entity);
    text_cursor_impl::spawn_blink(cursor, entity, epoch, app, solid_duration, true);
}

void blink_step(const TextCursorCell& cursor, rizu::EntityId entity, std::uint64_t epoch, rizu::App& app)
{
    std::uint64_t next_epoch = 0;
    {
        auto state = cursor.borrow_mut();
        XLOG_DEBUG(text_cursor_impl::blink_target, "epoch={}", epoch);
        XLOG_DEBUG(text_cursor_impl::blink_target, "state_epoch={}", state->epoch);
        XLOG_DEBUG(text_cursor_impl::blink_target, "is_solid={}", state->is_solid);
        XLOG_DEBUG(text_cursor_impl::blink_target, "is_parent_focused={}", state->is_parent_focused);
        XLOG_DEBUG(text_cursor_impl::blink_target, "is_parent_disabled={}", state->is_parent_disabled);
        if (epoch != state->epoch)
            return;
        // This return spawns no successor, so the chain stops here and blinking resumes only with
        // another `restart_caret_blink`.
        if (state->is_solid || !state->is_parent_focused || state->is_parent_disabled) {
            state->is_visible = state->is_parent_focused && !state->is_parent_disabled;
            return;
        }
        state->is_visible = !state->is_visible;
        // The next step gets a fresh epoch, so a step still carrying the old one can no longer
        // toggle the caret.
        next_epoch = ++state->epoch;
    }
    // The caret is a blinking quad of the drawn frames: switching it there
    // is all a blink needs, not a new frame of the entity's view.
    for (const rizu::WindowHandle& handle : app.windows())
        if (rizu::Window* window = app.window(handle.id))
            window->show_blinking_quads();
    // Spawned after the borrow above has ended, because storing the task writes to the same cell.
    text_cursor_impl::spawn_blink(cursor, entity, next_epoch, app, blink_interval, false);
}

std::optional<rizu::ElementId> TextCursor::id() const
{
    return rizu::ElementId("text::text_cursor::text_cursor::TextCursor");
}

std::pair<rizu::LayoutId, std::monostate> TextCursor::request_layout(const std::optional<rizu::UniqueElementId>&,
                                                                     rizu::Window& window, rizu::App&)
{
    // An empty leaf is enough: `paint` places the caret from the coordinates in the state and
    // ignores the element's bounds.
    return {window.request_layout(rizu::Style{}, {}), {}};
}

std::monostate TextCursor::prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels>,
                                    std::monostate&, rizu::Window&, rizu::App&)
{
    return {};
}

void TextCursor::paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<Pixels>, std::monostate&,
                       std::monostate&, rizu::Window& window, rizu::App&)
{
    // This read borrow lasts until the end of `paint`; the callback below may read beside it, but
    // a write in that time would panic.
    auto state = m_state.borrow();
    XLOG_DEBUG(text_cursor_impl::element_target, "is_visible={}", state->is_visible);
    XLOG_DEBUG(text_cursor_impl::element_target, "is_parent_disabled={}", state->is_parent_disabled);
    XLOG_DEBUG(text_cursor_impl::element_target, "is_parent_focused={}", state->is_parent_focused);
    XLOG_DEBUG(text_cursor_impl::element_target, "parent_position={}", state->parent_position);
    XLOG_DEBUG(text_cursor_impl::element_target, "position_height={} {}", state->position, state->height);
    XLOG_DEBUG(text_cursor_impl::element_target, "text_align={}", state->text_align);
    // `is_visible` is deliberately not tested: the quad must be recorded in the hidden phase too,
    // or there would be nothing to switch on at the next blink.
    if (!state->is_parent_focused || state->is_parent_disabled)
        return;
    // For example, a parent at 100 and a position of 40 give 140, or 138 when right-aligned, so
    // the 2 px quad then spans 138 to 140.
    float x = state->parent_position.x.value + state->position.x.value;
    // Right-aligned text ends at the edge: the caret steps inside it.
    if (state->text_align == 2)
        x -= 2;
    const float y = state->parent_position.y.value + state->position.y.value;
    rizu::Bounds<Pixels> bounds{{Pixels(x), Pixels(y)}, {Pixels(2), state->height}};
    // The callback owns a copy of the cell, which keeps the state alive after this element is
    // gone. It tests focus and disabling again because both can change after painting.
    window.paint_blinking_quad(rizu::fill_quad(bounds, rizu::Fill::solid(state->color)), [cursor = m_state] {
        auto s = cursor.borrow();
        return s->is_visible && s->is_parent_focused && !s->is_parent_disabled;
    });
}

} // namespace text
