#pragma once

// Tooltips: an element's `ActiveTooltip` cell moves through pending-show,
// shown and pending-hide as the pointer rests, leaves and returns; the
// window places the last still-visible request of a frame.

#include <memory>
#include <optional>
#include <variant>

#include <rizu/frame.hpp>
#include <rizu/task.hpp>

namespace rizu {

// Below-right of the pointer by one pixel, flipped to its left (or above)
// when it would pass the viewport's right (or bottom) edge.
Bounds<Pixels> place_tooltip(Point<Pixels> mouse, Size<Pixels> size, Size<Pixels> viewport);

struct ActiveTooltipState {
    struct None {};
    struct PendingShow {
        Task<void> task;
    };
    struct Shown {
        ShownTooltip tooltip;
        bool hoverable = false;
    };
    struct PendingHide {
        ShownTooltip tooltip;
        Task<void> task;
    };
    std::variant<None, PendingShow, Shown, PendingHide> value;
};

using ActiveTooltip = std::shared_ptr<ActiveTooltipState>;

// What an element with a tooltip gives its listeners.
struct TooltipSource {
    // The tooltip's view and whether it is hoverable, or none.
    std::shared_ptr<std::move_only_function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>> build;
    // The element's hitbox is hovered (listeners), and during prepaint.
    std::shared_ptr<std::move_only_function<bool(const Window&)>> is_hovered;
    std::shared_ptr<std::move_only_function<bool(const Window&)>> is_hovered_in_prepaint;
};

// Listener steps; each returns nothing and does nothing for other states.
void tooltip_mouse_move(const ActiveTooltip& cell, const TooltipSource& source, DispatchPhase phase,
                        Window& window, App& app);
// Mouse down and wheel: keeps the tooltip away until the pointer leaves the
// element; a shown, non-hoverable one closes unless the pointer is over the
// tooltip itself.
void tooltip_mouse_down_or_scroll(const ActiveTooltip& cell, std::optional<TooltipId> tooltip_id,
                                  Window& window);
// During prepaint: requests the shown tooltip for this frame.
std::optional<TooltipId> request_tooltip(const ActiveTooltip& cell, Window& window);
// Whether the window's tooltip bounds belong to `id` and hold the pointer.
bool tooltip_id_is_hovered(TooltipId id, const Window& window);

} // namespace rizu
