#pragma once

// The radix-look toast: a view sharing its `ToastState` with the unstyled
// toast it wraps. Every render gives the state a size 1 ghost close button
// (a cross) and lays the look's box style under the state's own. Status,
// timers and the enter and exit motions are the unstyled toast's. The
// toaster shows these views.

#include <rizu/div.hpp>

#include "headless/components/toaster/toast.hpp"

namespace radix_themes {

class Toast {
public:
    static rizu::Entity<Toast> create(headless::SharedToastState state, rizu::App& app);
    Toast(headless::SharedToastState state, rizu::Entity<headless::Toast> inner)
        : m_state(std::move(state)), m_inner(std::move(inner))
    {
    }

    const headless::SharedToastState& toast_state() const { return m_state; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<Toast>& cx);

private:
    headless::SharedToastState m_state;
    rizu::Entity<headless::Toast> m_inner;
    std::size_t m_styled_length = 0;
};

// The tooltip box of the radix look: the shared tooltip geometry on gray
// step 12 with gray step 1 text and the theme's radius.
rizu::Div tooltip_box(rizu::Div box, rizu::Window& window, rizu::App& app);

} // namespace radix_themes
