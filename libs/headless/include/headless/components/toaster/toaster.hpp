#pragma once

// The window's stack of toasts, generic over the kit's toast view T (which
// provides `const SharedToastState& toast_state() const`). It shows the five
// most recently added toasts, oldest of them first, at one of six places;
// an older toast waits hidden while five newer ones are shown. A toast with
// a timeout is closed by a timer; a toast is forgotten once its exit has
// ended.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>

#include "headless/component_element.hpp"
#include "headless/components/toaster/toast.hpp"

namespace headless {

enum class ToasterPosition : std::uint8_t {
    TopLeft = 0, TopCenter = 1, TopRight = 2, BottomRight = 3, BottomCenter = 4, BottomLeft = 5,
};

inline constexpr std::size_t toaster_shown = 5;
inline constexpr const char* toaster_log_target = "headless::components::toaster::toaster::toaster";

template <typename T>
struct ToastList {
    std::vector<rizu::Entity<T>> toasts;
};

// The positioned stack drawn above the window, for the given toast views;
// `top_inset` pixels at the top are kept free (a window's title bar).
rizu::AnyElement toaster_element(std::vector<rizu::AnyView> toasts, ToasterPosition position, rizu::Window& window,
                                 float top_inset = 0);
// Waits `timeout`, then sends `Awaiting` from the renderer.
void start_toast_timer(rizu::App& app, rizu::Entity<ToastElementRenderer> renderer, rizu::ElementId id,
                       rizu::Duration timeout);

template <typename T>
class Toaster {
public:
    explicit Toaster(rizu::App& app, ToasterPosition position = ToasterPosition::TopRight)
        : m_toasts(app.new_entity<ToastList<T>>([] { return ToastList<T>{}; })), m_position(position)
    {
    }

    const rizu::Entity<ToastList<T>>& toasts() const { return m_toasts; }
    ToasterPosition position() const { return m_position; }
    void set_position(ToasterPosition position) { m_position = position; }
    // Keeps the stack below the window's title bar, whose buttons it would cover.
    void set_top_inset(float pixels) { m_top_inset = pixels; }

    void add(rizu::Entity<T> toast, rizu::Context<Toaster>& cx)
    {
        const SharedToastState& state = cx.app.read(toast).toast_state();
        rizu::Entity<ToastElementRenderer> renderer = defaultable(state->renderer);
        XLOG_DEBUG(toaster_log_target, "toast_id={}, timeout={}", state->toast_id.to_string(),
                   state->timeout ? fmt::format("Some({}ms)", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  *state->timeout)
                                                                  .count())
                                  : std::string("None"));
        if (state->timeout)
            start_toast_timer(cx.app, renderer, state->toast_id, *state->timeout);
        cx.app.update(m_toasts, [&](ToastList<T>& list, rizu::Context<ToastList<T>>&) { list.toasts.push_back(toast); });
        cx.app.subscribe(renderer.entity_id(), rizu::type_id_of<ToastEvent>(),
                         [list = m_toasts.downgrade(), toaster = cx.entity().entity_id(), toast](rizu::AnyValue& event,
                                                                                         rizu::App& app) {
                             if (event.type_id() != rizu::type_id_of<ToastEvent>())
                                 xstd::panic("invalid event type");
                             if (static_cast<const ToastEvent*>(event.get())->status != ToastStatus::Dismissed)
                                 return true;
                             if (std::optional<rizu::Entity<ToastList<T>>> strong = list.upgrade())
                                 app.update(*strong, [&](ToastList<T>& l, rizu::Context<ToastList<T>>& c) {
                                     std::erase(l.toasts, toast);
                                     c.notify();
                                 });
                             app.notify(toaster);
                             return false;
                         })
            .detach();
        cx.notify();
    }

    rizu::AnyElement render(rizu::Window& window, rizu::Context<Toaster>& cx)
    {
        const std::vector<rizu::Entity<T>>& all = cx.app.read(m_toasts).toasts;
        const std::size_t shown = std::min(all.size(), toaster_shown);
        XLOG_DEBUG(toaster_log_target, "toast_entities.len={}", shown);
        std::vector<rizu::AnyView> views;
        for (std::size_t i = all.size() - shown; i < all.size(); ++i)
            views.push_back(rizu::AnyView::from(all[i]));
        return toaster_element(std::move(views), m_position, window, m_top_inset);
    }

private:
    rizu::Entity<ToastList<T>> m_toasts;
    ToasterPosition m_position;
    float m_top_inset = 0;
};

} // namespace headless
