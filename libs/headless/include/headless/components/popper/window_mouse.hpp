#pragma once

// Registers a window-level listener of one mouse event type for the frame
// being painted: it sees every such event anywhere in the window, in the
// capture and then the bubble phase.

#include <utility>

#include <rizu/frame.hpp>
#include <rizu/window.hpp>

namespace headless {

template <typename E, typename F>
void on_window_mouse(rizu::Window& window, F&& f)
{
    window.on_mouse_event([f = std::forward<F>(f)](const rizu::AnyMouseEvent& event, rizu::DispatchPhase phase,
                                                   rizu::Window& w, rizu::App& app) mutable {
        if (const E* e = event.template as<E>())
            f(*e, phase, w, app);
    });
}

} // namespace headless
