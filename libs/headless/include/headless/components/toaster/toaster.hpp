#pragma once

// The window's stack of toasts, generic over the kit's toast view T (which
// provides `const SharedToastState& toast_state() const`). It shows the most
// recently added toasts (five unless told otherwise), oldest of them first,
// at one of six places; an older toast waits hidden while newer ones are
// shown. The stack keeps clear of one rectangle of the window (a composer
// and its buttons): it goes beside or above it, and shows fewer toasts when
// fewer fit. A toast with a timeout is closed by a timer; a toast is
// forgotten once its exit has ended.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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

// The window rectangle the toasts leave uncovered, as it was last laid out;
// none while nothing asks for room.
struct ToastKeepClear {
    std::optional<rizu::Bounds<rizu::Pixels>> bounds;
};
using SharedToastKeepClear = std::shared_ptr<ToastKeepClear>;

// An element that fills its parent (absolutely placed) and records the
// parent's window bounds in `keep_clear` each time it is laid out.
rizu::AnyElement toast_keep_clear_marker(SharedToastKeepClear keep_clear);

// Where and how many toasts a stack shows.
struct ToasterPlacement {
    ToasterPosition position = ToasterPosition::TopRight;
    // Pixels at the top kept free (a window's title bar).
    float top_inset = 0;
    std::size_t max_shown = toaster_shown;
    SharedToastKeepClear keep_clear;
};

// The stack drawn above the window for the given toast views, oldest first:
// the newest of them that fit, placed when the rest of the window is laid out.
rizu::AnyElement toaster_element(std::vector<rizu::AnyView> toasts, ToasterPlacement placement);
// Waits `timeout`, then sends `Awaiting` from the renderer.
void start_toast_timer(rizu::App& app, rizu::Entity<ToastElementRenderer> renderer, rizu::ElementId id,
                       rizu::Duration timeout);

template <typename T>
class Toaster {
public:
    explicit Toaster(rizu::App& app, ToasterPosition position = ToasterPosition::TopRight)
        : m_toasts(app.new_entity<ToastList<T>>([] { return ToastList<T>{}; })),
          m_placement{.position = position, .keep_clear = std::make_shared<ToastKeepClear>()}
    {
    }

    const rizu::Entity<ToastList<T>>& toasts() const { return m_toasts; }
    ToasterPosition position() const { return m_placement.position; }
    void set_position(ToasterPosition position) { m_placement.position = position; }
    // Keeps the stack below the window's title bar, whose buttons it would cover.
    void set_top_inset(float pixels) { m_placement.top_inset = pixels; }
    // At most this many toasts show at once; the others wait.
    void set_max_shown(std::size_t count) { m_placement.max_shown = count; }
    // The rectangle the stack keeps clear of: a `toast_keep_clear_marker`
    // inside it records it.
    const SharedToastKeepClear& keep_clear() const { return m_placement.keep_clear; }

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

    rizu::AnyElement render(rizu::Window&, rizu::Context<Toaster>& cx)
    {
        const std::vector<rizu::Entity<T>>& all = cx.app.read(m_toasts).toasts;
        const std::size_t candidates = std::min(all.size(), m_placement.max_shown);
        std::vector<rizu::AnyView> views;
        for (std::size_t i = all.size() - candidates; i < all.size(); ++i)
            views.push_back(rizu::AnyView::from(all[i]));
        return toaster_element(std::move(views), m_placement);
    }

private:
    rizu::Entity<ToastList<T>> m_toasts;
    ToasterPlacement m_placement;
};

} // namespace headless
