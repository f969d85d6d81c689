/*
 * Moves a tooltip through the states None, PendingShow, Shown and PendingHide, all held in one
 * shared cell. A mouse move over the trigger starts a delayed task that builds the tooltip and
 * sets Shown; the check stored with the shown tooltip later takes it away when the pointer leaves.
 * A pending state owns its task, so assigning another state to the cell also gives up the wait.
 * Tasks and checks refer to the cell weakly, because the cell owns them and a strong reference
 * would keep it alive in a cycle.
 */
#include <rizu/tooltip.hpp>

#include <chrono>

#include <rizu/app.hpp>
#include <rizu/window.hpp>
#include <xstd/overloaded.hpp>

namespace rizu {

namespace {

constexpr Duration tooltip_delay = std::chrono::milliseconds(500);

std::shared_ptr<std::move_only_function<bool(const Bounds<Pixels>&, Window&, App&)>>
visibility_check(const ActiveTooltip& cell, const TooltipSource& source, bool hoverable);

// Parameters are taken by value because the coroutine outlives the call that starts it: references
// to the caller's objects could dangle after the wait.
Task<void> show_after_delay(BackgroundExecutor background, WeakWindow window, std::weak_ptr<ActiveTooltipState> weak,
                            TooltipSource source)
{
    co_await background.timer(tooltip_delay);
    // A vanished application or window ends the task quietly.
    (void)window.update([&](Window& w, App& app) {
        ActiveTooltip cell = weak.lock();
        if (!cell)
            return;
        auto built = (*source.build)(w, app);
        if (!built) {
            // The builder may decline. Going back to None lets a later move over the trigger start
            // a new wait.
            cell->value = ActiveTooltipState::None{};
        } else {
            // The mouse position is read after the delay, so the tooltip appears where the pointer
            // is now, not where the hover began.
            ShownTooltip shown{built->first, w.mouse_position(), visibility_check(cell, source, built->second)};
            cell->value = ActiveTooltipState::Shown{std::move(shown), built->second};
        }
        w.refresh();
    });
}

Task<void> hide_after_delay(BackgroundExecutor background, WeakWindow window, std::weak_ptr<ActiveTooltipState> weak)
{
    co_await background.timer(tooltip_delay);
    ActiveTooltip cell = weak.lock();
    if (!cell)
        co_return;
    // Read before the exchange below, which leaves None behind; a cell that was already None needs
    // no redraw.
    bool held = !std::holds_alternative<ActiveTooltipState::None>(cell->value);
    // Dropping the state drops this task's own handle: keep it alive until we return.
    auto old = std::exchange(cell->value, ActiveTooltipState::None{});
    if (held)
        (void)window.update([](Window& w, App&) { w.refresh(); });
    // `old` holds the handle of this running task; detach it instead of cancelling.
    if (auto* pending = std::get_if<ActiveTooltipState::PendingHide>(&old))
        std::move(pending->task).detach();
}

// Builds the callback that tells whether a shown tooltip may stay. It is more than a query: a call
// can also move the cell from Shown to PendingHide or None, and from PendingHide back to Shown.
std::shared_ptr<std::move_only_function<bool(const Bounds<Pixels>&, Window&, App&)>>
visibility_check(const ActiveTooltip& cell, const TooltipSource& source, bool hoverable)
{
    std::weak_ptr<ActiveTooltipState> weak = cell;
    auto is_hovered = source.is_hovered_in_prepaint;
    return std::make_shared<std::move_only_function<bool(const Bounds<Pixels>&, Window&, App&)>>(
        [weak, is_hovered, hoverable](const Bounds<Pixels>& bounds, Window& window, App& app) {
            ActiveTooltip cell = weak.lock();
            if (!cell)
                return false;
            bool hovered = (*is_hovered)(window);
            // For a hoverable tooltip, a pointer over the tooltip itself counts as being on the
            // trigger.
            if (!hovered && hoverable)
                hovered = bounds.contains(window.mouse_position());
            if (auto* shown = std::get_if<ActiveTooltipState::Shown>(&cell->value)) {
                if (!hovered) {
                    if (shown->hoverable) {
                        // Copied out first, because `shown` points into the variant that the
                        // assignment below overwrites.
                        ShownTooltip tooltip = shown->tooltip;
                        Task<void> task = app.foreground_executor().spawn(
                            hide_after_delay(app.background_executor(), window.to_async(app), weak));
                        // The tooltip moves along into PendingHide and stays requested, so the
                        // pointer has the length of the delay to cross from the trigger to the
                        // tooltip.
                        cell->value = ActiveTooltipState::PendingHide{std::move(tooltip), std::move(task)};
                    } else {
                        cell->value = ActiveTooltipState::None{};
                        window.refresh();
                    }
                }
            } else if (auto* pending = std::get_if<ActiveTooltipState::PendingHide>(&cell->value)) {
                if (hovered) {
                    ShownTooltip tooltip = pending->tooltip;
                    // Replacing PendingHide drops its task, which calls off the hiding. The copy
                    // above is needed because `pending` dies with the old state.
                    cell->value = ActiveTooltipState::Shown{std::move(tooltip), true};
                }
            }
            return !std::holds_alternative<ActiveTooltipState::None>(cell->value);
        });
}

} // namespace

// Puts the tooltip one pixel right of and below the pointer, and flips each axis by itself when it
// would cross the viewport's far edge. With a viewport 100 wide and the mouse at x 90, a width of
// 30 would end at 121, so x becomes 90 - 30 - 1 = 59. With the mouse at 20 and a width of 90, the
// flip gives -71, which is raised to 0. The size is never reduced.
Bounds<Pixels> place_tooltip(Point<Pixels> mouse, Size<Pixels> size, Size<Pixels> viewport)
{
    Point<Pixels> origin{mouse.x + Pixels(1), mouse.y + Pixels(1)};
    if (origin.x.value + size.width.value > viewport.width.value) {
        float x = mouse.x.value - size.width.value - 1;
        origin.x = Pixels(x >= 0 ? x : 0);
    }
    if (origin.y.value + size.height.value > viewport.height.value) {
        float y = mouse.y.value - size.height.value - 1;
        origin.y = Pixels(y >= 0 ? y : 0);
    }
    return {origin, size};
}

// Handles the states before anything is on screen; Shown and PendingHide are left to the
// visibility check. A show starts in the bubble phase alone, but leaving the trigger cancels it in
// either phase.
void tooltip_mouse_move(const ActiveTooltip& cell, const TooltipSource& source, DispatchPhase phase,
                        Window& window, App& app)
{
    bool hovered = (*source.is_hovered)(window);
    if (std::holds_alternative<ActiveTooltipState::None>(cell->value)) {
        if (hovered && phase == DispatchPhase::Bubble) {
            Task<void> task = app.foreground_executor().spawn(
                show_after_delay(app.background_executor(), window.to_async(app), cell, source));
            cell->value = ActiveTooltipState::PendingShow{std::move(task)};
        }
    } else if (std::holds_alternative<ActiveTooltipState::PendingShow>(cell->value)) {
        // Cancelling a pending show never redraws.
        if (!hovered)
            cell->value = ActiveTooltipState::None{};
    }
}

void tooltip_mouse_down_or_scroll(const ActiveTooltip& cell, std::optional<TooltipId> tooltip_id, Window& window)
{
    // A press (or a turn of the wheel) puts the tooltip away until the
    // pointer leaves the element: a pending show without a task, which the
    // next move off the element clears. Otherwise resting on the trigger
    // brings the tooltip back over what the press opened (a drawer, a menu).
    if (std::holds_alternative<ActiveTooltipState::None>(cell->value) ||
        std::holds_alternative<ActiveTooltipState::PendingShow>(cell->value)) {
        // Overwriting an armed PendingShow drops its task, so a wait already under way does not
        // end in a tooltip.
        cell->value = ActiveTooltipState::PendingShow{};
        return;
    }
    // A press or scroll inside the tooltip itself leaves it open.
    if (tooltip_id && tooltip_id_is_hovered(*tooltip_id, window))
        return;
    // A hoverable tooltip is not put away here; its visibility check decides when it goes.
    if (auto* shown = std::get_if<ActiveTooltipState::Shown>(&cell->value); shown && !shown->hoverable) {
        cell->value = ActiveTooltipState::PendingShow{};
        window.refresh();
    }
}

// A tooltip in PendingHide is still handed to the window, which keeps it on screen until the delay
// runs out. The other states request nothing.
std::optional<TooltipId> request_tooltip(const ActiveTooltip& cell, Window& window)
{
    return std::visit(xstd::Overloaded{
                          [&](const ActiveTooltipState::Shown& s) -> std::optional<TooltipId> {
                              return window.set_tooltip(s.tooltip);
                          },
                          [&](const ActiveTooltipState::PendingHide& s) -> std::optional<TooltipId> {
                              return window.set_tooltip(s.tooltip);
                          },
                          [](const auto&) -> std::optional<TooltipId> { return std::nullopt; },
                      },
                      cell->value);
}

bool tooltip_id_is_hovered(TooltipId id, const Window& window)
{
    // The window's tooltip may be a different one, or there may be none, so the id has to match
    // before the bounds count.
    auto bounds = window.tooltip_bounds();
    return bounds && bounds->id == id && bounds->bounds.contains(window.mouse_position());
}

} // namespace rizu
