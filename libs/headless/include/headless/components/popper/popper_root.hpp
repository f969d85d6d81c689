#pragma once

// A popper root wraps the trigger of a floating surface (a select list, a
// menu, a dialog, a drawer). It measures the trigger every frame into the
// anchor cell it shares with its content; a press on the trigger builds the
// content (a view of type T), adds it to the window root's overlays, and
// after the current flush moves focus into it; while it is open, Tab and
// Shift-Tab only visit the stops inside it. When the content reports
// `DismissCompletedEvent`, focus goes back to the element focused before
// (or is cleared) and the overlay entry is removed. The dismiss-completed
// subscription is one-shot, so a closing content cannot hand focus back
// twice.
//
// T provides `SharedPopperContentState popper_state() const` and is drawn
// in the overlay through its own view render.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/components/window/window_root.hpp>
#include <rizu/element.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "headless/component_element.hpp"
#include "headless/components/popper/popper_anchor.hpp"
#include "headless/components/popper/popper_content.hpp"

namespace headless {

struct PopperRootRenderer {
    std::optional<rizu::UniqueElementId> unique_element_id;
    // Made on first use from `settings` and then kept.
    SharedPopperAnchor anchor;
    std::optional<PopperAnchor> settings;

    SharedPopperAnchor anchor_cell()
    {
        if (!anchor)
            anchor = std::make_shared<PopperAnchor>(settings.value_or(PopperAnchor{}));
        return anchor;
    }
};

inline constexpr const char* popper_root_log_target = "headless::components::popper::popper_root";

// The trigger laid out as the root's only child; `open` runs for a press
// on it in the bubble phase, and for Enter or Space on it when focused (and
// Down or Up too, with `arrows_open`).
using PopperOpen = std::function<void(const rizu::MouseDownEvent&, rizu::Window&, rizu::App&)>;
rizu::AnyElement popper_root_element(rizu::AnyElement trigger, rizu::Entity<PopperRootRenderer> renderer,
                                     PopperOpen open, bool arrows_open = false);

// A content type whose trigger opens on Down and Up as well, as a select's
// does: it declares `static constexpr bool opens_on_arrows = true`.
template <typename T>
inline constexpr bool opens_on_arrows = requires { requires T::opens_on_arrows; };

// Gives focus back (or clears it) and removes the root's overlay entries.
// When focus has meanwhile gone into another overlay that this one opened,
// it stays there, and that overlay gives it back where this one would have.
// Should `previous` be gone from the frame after (the content deleted what
// opened it), focus goes to the first of `stand_ins` still a tab stop.
void popper_root_close(rizu::Window& window, rizu::App& app, const rizu::UniqueElementId& id,
                       const std::optional<rizu::FocusHandle>& previous,
                       std::shared_ptr<const std::vector<rizu::FocusId>> stand_ins = nullptr);
// The tab stops after `focus` in the window's tab order, then those before
// it, nearest first: where focus goes should `focus` disappear.
std::shared_ptr<const std::vector<rizu::FocusId>> tab_stand_ins(const rizu::Window& window, rizu::FocusId focus);
// Moves focus into the content after the current flush.
void popper_root_defer_focus(rizu::Window& window, rizu::App& app, std::optional<rizu::FocusHandle> previous,
                             rizu::FocusHandle next);

template <typename T>
class PopperRoot {
public:
    static constexpr const char* type_path = "headless::components::popper::popper_root::PopperRoot";
    using ContentBuilder = std::function<std::optional<rizu::Entity<T>>(rizu::Window&, rizu::App&)>;

    PopperRoot(rizu::ElementId id, rizu::AnyElement trigger, std::shared_ptr<ContentBuilder> content)
        : m_id(std::move(id)), m_trigger(std::move(trigger)), m_content(std::move(content))
    {
    }
    PopperRoot&& anchor(PopperAnchor settings) &&
    {
        m_settings = settings;
        return std::move(*this);
    }
    rizu::AnyElement into_any_element() &&
    {
        return rizu::AnyElement::from(ComponentElement(
            type_path, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
                return std::move(self).render(window, app);
            }));
    }

private:
    rizu::ElementId m_id;
    rizu::AnyElement m_trigger;
    std::shared_ptr<ContentBuilder> m_content;
    std::optional<PopperAnchor> m_settings;

    rizu::AnyElement render(rizu::Window& window, rizu::App& app) &&
    {
        rizu::Entity<PopperRootRenderer> renderer =
            element_state_renderer<PopperRootRenderer>(m_id, window, app, [] { return PopperRootRenderer{}; });
        rizu::UniqueElementId key = window.with_element_id(m_id, [&] { return window.unique_element_id(); });
        app.update(renderer, [&](PopperRootRenderer& r, rizu::Context<PopperRootRenderer>&) {
            r.settings = m_settings;
            r.unique_element_id = key;
            // The box the owner keeps current may be a new one.
            if (r.anchor && m_settings)
                r.anchor->attach_box = m_settings->attach_box;
        });
        PopperOpen open = [renderer, content = m_content](const rizu::MouseDownEvent& e, rizu::Window& window,
                                                          rizu::App& app) { open_content(e, window, app, renderer, content); };
        return popper_root_element(std::move(m_trigger), renderer, std::move(open), opens_on_arrows<T>);
    }

    static void open_content(const rizu::MouseDownEvent& e, rizu::Window& window, rizu::App& app,
                             const rizu::Entity<PopperRootRenderer>& renderer,
                             const std::shared_ptr<ContentBuilder>& build)
    {
        const bool right = e.button == rizu::MouseButton::right();
        XLOG_DEBUG(popper_root_log_target, "is_button_right={}", right);
        auto [anchor, key] = app.update(renderer, [](PopperRootRenderer& r, rizu::Context<PopperRootRenderer>&) {
            return std::pair(r.anchor_cell(), *r.unique_element_id);
        });
        if (anchor->popper_anchor_type == PopperAnchorType::Position && !right)
            return;
        std::optional<rizu::Entity<T>> content = (*build)(window, app);
        if (!content)
            return;
        if (right)
            anchor->position_point = e.position;
        SharedPopperContentState state = app.update(*content, [&](T& value, rizu::Context<T>&) {
            SharedPopperContentState s = value.popper_state();
            s->anchor = anchor;
            return s;
        });
        std::optional<rizu::FocusHandle> previous;
        if (std::optional<rizu::FocusId> focused = window.focused())
            previous = rizu::FocusHandle::for_id(*focused, app.focus_table());
        std::shared_ptr<const std::vector<rizu::FocusId>> stand_ins;
        if (previous)
            stand_ins = tab_stand_ins(window, previous->id());
        rizu::Entity<PopperContentRenderer> content_renderer = state->renderer();
        app.subscribe(content_renderer.entity_id(), rizu::type_id_of<DismissCompletedEvent>(),
                      [window = window.handle(), key, weak = content_renderer.downgrade(), previous,
                       stand_ins](rizu::AnyValue& event, rizu::App& cx) {
                          if (event.type_id() != rizu::type_id_of<DismissCompletedEvent>())
                              xstd::panic("invalid event type");
                          if (!weak.upgrade())
                              return false;
                          (void)rizu::log_err(cx.update_window(window, [&](rizu::Window& w, rizu::App& a) {
                              popper_root_close(w, a, key, previous, stand_ins);
                          }));
                          return false;
                      })
            .detach();
        rizu::window_root(window).update(app, [&](rizu::WindowRoot& root, rizu::Context<rizu::WindowRoot>& cx) {
            root.add_overlay(key, rizu::AnyView::from(*content), state->focus_handle, previous);
            cx.notify();
        });
        popper_root_defer_focus(window, app, std::move(previous), state->focus_handle);
        window.refresh();
    }
};

} // namespace headless
