#include "headless/components/popper/popper_root.hpp"

#include <algorithm>
#include <iterator>

#include "headless/components/popper/window_mouse.hpp"

#include <rizu/components/focus_tab/tab_order.hpp>
#include <rizu/interactivity/interaction_rules.hpp>

namespace headless {

namespace popper_root_impl {

class RootElement {
public:
    using RequestLayoutState = rizu::LayoutId;
    struct PrepaintState {
        std::optional<rizu::Hitbox> hitbox;
        // Keyboard focus is on the trigger or inside it.
        bool focused = false;
    };

    RootElement(rizu::AnyElement trigger, rizu::Entity<PopperRootRenderer> renderer, PopperOpen open,
                bool arrows_open)
        : m_trigger(std::move(trigger)), m_renderer(std::move(renderer)),
          m_open(std::make_shared<PopperOpen>(std::move(open))), m_arrows_open(arrows_open)
    {
    }

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, rizu::LayoutId> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App& app)
    {
        const rizu::LayoutId trigger = m_trigger.request_layout(window, app);
        const rizu::LayoutId ids[] = {trigger};
        return {window.request_layout(rizu::Style{}, ids), trigger};
    }
    PrepaintState prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>,
                           rizu::LayoutId& trigger, rizu::Window& window, rizu::App& app)
    {
        const bool focused = m_trigger.prepaint(window, app).has_value();
        const rizu::Bounds<rizu::Pixels> bounds = window.layout_bounds(trigger);
        XLOG_DEBUG(popper_root_log_target, "prepaint, popper_trigger_bounds={}", bounds);
        SharedPopperAnchor anchor = app.update(m_renderer, [](PopperRootRenderer& r,
                                                             rizu::Context<PopperRootRenderer>&) {
            return r.anchor_cell();
        });
        anchor->component_bounds = bounds;
        return {window.insert_hitbox(bounds, rizu::HitboxBehavior::Normal), focused};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, rizu::LayoutId&,
               PrepaintState& state, rizu::Window& window, rizu::App& app)
    {
        if (state.focused && state.hitbox) {
            // Enter or space on a focused trigger opens as a left press on
            // its middle would (a menu row that opens a drawer, say), and so
            // do Down and Up on a select's. Added before the trigger paints,
            // so it sits on this element's node, on the focused path after
            // the trigger's own keyboard click.
            window.on_key_event<rizu::KeyDownEvent>(
                [open = m_open, bounds = state.hitbox->bounds, arrows = m_arrows_open](
                    const rizu::KeyDownEvent& e, rizu::DispatchPhase phase, rizu::Window& w, rizu::App& a) {
                    if (phase != rizu::DispatchPhase::Bubble || w.default_prevented() || e.is_held)
                        return;
                    // The menu key (or shift-f10) opens what a right press
                    // opens, at the trigger's middle: a row's context menu.
                    const std::size_t held = e.keystroke.modifiers.number_of_modifiers();
                    const bool menu_key = (e.keystroke.key == "menu" && held == 0) ||
                                          (e.keystroke.key == "f10" && held == 1 && e.keystroke.modifiers.shift);
                    if (menu_key) {
                        (*open)(rizu::MouseDownEvent{rizu::MouseButton::right(), bounds.center(), {}, 1}, w, a);
                        return;
                    }
                    const bool arrow = arrows && held == 0 && (e.keystroke.key == "down" || e.keystroke.key == "up");
                    if (!arrow && !rizu::keyboard_click(e.keystroke.key, held > 0))
                        return;
                    (*open)(rizu::MouseDownEvent{rizu::MouseButton::left(), bounds.center(), {}, 1}, w, a);
                });
        }
        m_trigger.paint(window, app);
        if (!state.hitbox)
            return;
        on_window_mouse<rizu::MouseDownEvent>(
            window, [open = m_open, id = state.hitbox->id](const rizu::MouseDownEvent& e, rizu::DispatchPhase phase,
                                                          rizu::Window& w, rizu::App& a) {
                if (phase == rizu::DispatchPhase::Bubble && id.is_hovered(w))
                    (*open)(e, w, a);
            });
    }

private:
    rizu::AnyElement m_trigger;
    rizu::Entity<PopperRootRenderer> m_renderer;
    std::shared_ptr<PopperOpen> m_open;
    bool m_arrows_open = false;
};

} // namespace popper_root_impl

rizu::AnyElement popper_root_element(rizu::AnyElement trigger, rizu::Entity<PopperRootRenderer> renderer,
                                     PopperOpen open, bool arrows_open)
{
    return rizu::AnyElement::from(
        popper_root_impl::RootElement(std::move(trigger), std::move(renderer), std::move(open), arrows_open));
}

std::shared_ptr<const std::vector<rizu::FocusId>> tab_stand_ins(const rizu::Window& window, rizu::FocusId focus)
{
    const std::vector<rizu::FocusId> order = rizu::TabOrder(window.rendered_frame().tab_stops).ids();
    const auto at = std::ranges::find(order, focus);
    if (at == order.end())
        return nullptr;
    auto out = std::make_shared<std::vector<rizu::FocusId>>(std::next(at), order.end());
    out->insert(out->end(), std::make_reverse_iterator(at), order.rend());
    return out;
}

namespace popper_root_impl {

// Watches the frames after a close: once `gone` has focus but is drawn no
// more, the first of `stand_ins` still a tab stop takes it. A change drawn a
// few frames late (a list laid out again) is still seen.
void stand_in_when_gone(rizu::Window& window, rizu::FocusId gone,
                        std::shared_ptr<const std::vector<rizu::FocusId>> stand_ins, int frames)
{
    constexpr int frames_watched = 30;
    window.on_next_frame([gone, stand_ins = std::move(stand_ins), frames](rizu::Window& w, rizu::App& a) mutable {
        if (!w.rendered_frame().dispatch_tree.focus_path(gone).empty()) {
            if (w.focused() == gone && frames < frames_watched)
                stand_in_when_gone(w, gone, std::move(stand_ins), frames + 1);
            return;
        }
        // Gone: focus may already have fallen back to nowhere, or to the
        // window's own handle; anything else took it on purpose.
        if (const std::optional<rizu::FocusId> focused = w.focused(); focused && *focused != gone) {
            std::optional<rizu::FocusId> window_own;
            rizu::window_root(w).update(a, [&](rizu::WindowRoot& root, rizu::Context<rizu::WindowRoot>&) {
                if (const std::optional<rizu::FocusHandle>& own = root.focus_handle())
                    window_own = own->id();
            });
            if (focused != window_own)
                return;
        }
        const std::vector<rizu::FocusId> stops = rizu::TabOrder(w.rendered_frame().tab_stops).stops();
        for (const rizu::FocusId stand_in : *stand_ins)
            if (std::ranges::find(stops, stand_in) != stops.end()) {
                XLOG_DEBUG(popper_root_log_target, "focus on a neighbour of the element gone");
                w.focus(stand_in, a);
                return;
            }
    });
}

} // namespace popper_root_impl

void popper_root_close(rizu::Window& window, rizu::App& app, const rizu::UniqueElementId& id,
                       const std::optional<rizu::FocusHandle>& previous,
                       std::shared_ptr<const std::vector<rizu::FocusId>> stand_ins)
{
    XLOG_DEBUG(popper_root_log_target, "on dismiss completed event");
    XLOG_DEBUG(popper_root_log_target, "unique_element_id={}", id.to_string());
    rizu::window_root(window).update(app, [&](rizu::WindowRoot& root, rizu::Context<rizu::WindowRoot>& cx) {
        std::optional<rizu::FocusHandle> back = previous;
        std::optional<rizu::FocusId> own;
        for (const rizu::WindowRoot::Overlay& overlay : root.overlays())
            if (overlay.id == id) {
                back = overlay.return_focus;
                if (overlay.focus)
                    own = overlay.focus->id();
            }
        const rizu::DispatchTree& tree = window.rendered_frame().dispatch_tree;
        auto inside = [&](rizu::FocusId focus, rizu::FocusId content) {
            const auto path = tree.focus_path(focus);
            return focus == content || std::ranges::find(path, content) != path.end();
        };
        auto inside_own = [&](rizu::FocusId focus) { return own && inside(focus, *own); };
        // A choice in this content may have opened another (a menu row that
        // opens a drawer) and focus is there now: it stays, and that one
        // gives focus back to where this one would have. Focus anywhere
        // else (the window's own, taken when this content stopped drawing)
        // goes back as usual.
        const std::optional<rizu::FocusId> focused = window.focused();
        const bool elsewhere = focused && own && !inside_own(*focused) &&
                               std::ranges::any_of(root.overlays(), [&](const rizu::WindowRoot::Overlay& overlay) {
                                   return overlay.id != id && overlay.focus && inside(*focused, overlay.focus->id());
                               });
        for (rizu::WindowRoot::Overlay& overlay : root.overlays_mut())
            if (overlay.id != id && overlay.return_focus && inside_own(overlay.return_focus->id()))
                overlay.return_focus = back;
        if (!elsewhere && back) {
            XLOG_DEBUG(popper_root_log_target, "focus on previous element");
            XLOG_DEBUG(popper_root_log_target, "focus_handle={}", back->debug_form());
            window.focus(back->id(), app);
            // A dialog that deleted its own trigger (a message's delete
            // button): the focus goes to its neighbour, not to nowhere.
            if (stand_ins && previous && back->id() == previous->id())
                popper_root_impl::stand_in_when_gone(window, back->id(), std::move(stand_ins), 0);
        } else if (!elsewhere) {
            window.blur();
        }
        root.remove_overlays(id);
        cx.notify();
    });
}

void popper_root_defer_focus(rizu::Window& window, rizu::App& app, std::optional<rizu::FocusHandle> previous,
                             rizu::FocusHandle next)
{
    app.defer([handle = window.handle(), previous = std::move(previous), next = std::move(next)](rizu::App& cx) {
        (void)rizu::log_err(cx.update_window(handle, [&](rizu::Window& w, rizu::App& a) {
            XLOG_DEBUG(popper_root_log_target, "focus_handle={}",
                       previous ? previous->debug_form() : std::string("None"));
            XLOG_DEBUG(popper_root_log_target, "new_focus_handle={}", next.debug_form());
            w.focus(next.id(), a);
        }));
    });
}

} // namespace headless
