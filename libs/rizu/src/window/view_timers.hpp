#pragma once

#include <rizu/entity_map.hpp>

namespace rizu {

class Window;

// What a draw learns about the views' step timers: the views it rendered and
// those of them that asked for their timer again. A timer whose view was
// rendered without asking is dropped, so that an animation gone from a view
// (a spinner whose reply ended) wakes nothing. One draw at a time, on the
// main thread.
struct ViewTimerCheck {
    const Window* window = nullptr;
    EntityIdSet rendered;
    EntityIdSet asked;
};

// The check of the draw under way, if any.
ViewTimerCheck*& current_view_timer_check();

inline void note_view_rendered(const Window& window, EntityId view)
{
    if (ViewTimerCheck* check = current_view_timer_check(); check && check->window == &window)
        check->rendered.insert(view);
}

} // namespace rizu
