#pragma once

// Builder methods that fill an element's `Interactivity`: state styles,
// listeners, focus, scrolling and hit-test settings. Any element kind that
// embeds an `Interactivity` gets them by deriving from
// `InteractiveElement<Self>` and providing `Interactivity& interactivity()`.
// Clicks, drags, hover and tooltip listeners need the element to have an id
// (they keep state between frames); without one they are not registered.

#include <string>
#include <utility>

#include <rizu/interactivity/interactivity.hpp>
#include <rizu/interactivity/styled.hpp>

namespace rizu {

template <typename Self>
class InteractiveElement {
public:
    // --- state styles; `f(StyleBuilder) -> StyleBuilder` ---
    template <typename F>
    Self&& hover(F&& f)
    {
        return set([&](Interactivity& i) { i.hover_style = build(f); });
    }
    template <typename F>
    Self&& active(F&& f)
    {
        return set([&](Interactivity& i) { i.active_style = build(f); });
    }
    template <typename F>
    Self&& focus(F&& f)
    {
        return set([&](Interactivity& i) { i.focus_style = build(f); });
    }
    template <typename F>
    Self&& in_focus(F&& f)
    {
        return set([&](Interactivity& i) { i.in_focus_style = build(f); });
    }
    // Styles while focus is on the element or anything inside it.
    template <typename F>
    Self&& focus_within(F&& f)
    {
        return set([&](Interactivity& i) { i.focus_within_style = build(f); });
    }
    template <typename F>
    Self&& focus_visible(F&& f)
    {
        return set([&](Interactivity& i) { i.focus_visible_style = build(f); });
    }
    template <typename F>
    Self&& group_hover(SharedString group, F&& f)
    {
        return set([&](Interactivity& i) { i.group_hover_style = GroupStyle{std::move(group), build(f)}; });
    }
    template <typename F>
    Self&& group_active(SharedString group, F&& f)
    {
        return set([&](Interactivity& i) { i.group_active_style = GroupStyle{std::move(group), build(f)}; });
    }
    // While a drag carrying a T hovers the element: `f(const T&, Window&, App&) -> StyleBuilder`.
    template <typename T, typename F>
    Self&& drag_over(F&& f)
    {
        return set([&](Interactivity& i) {
            i.drag_over_styles.push_back(
                {type_id_of<T>(), [f = std::forward<F>(f)](const AnyValue& v, Window& w, App& a) mutable {
                     return f(*static_cast<const T*>(const_cast<AnyValue&>(v).get()), w, a).refinement;
                 }});
        });
    }
    template <typename T, typename F>
    Self&& group_drag_over(SharedString group, F&& f)
    {
        return set([&](Interactivity& i) {
            i.group_drag_over_styles.push_back({type_id_of<T>(), std::move(group), build(f)});
        });
    }
    // Names this element's hover and press group.
    Self&& group(SharedString name)
    {
        return set([&](Interactivity& i) { i.group = std::move(name); });
    }

    // --- mouse listeners: `f(const Event&, DispatchPhase, const Hitbox&, Window&, App&)` ---
    template <typename F>
    Self&& capture_any_mouse_down(F&& f)
    {
        return on_phase<MouseDownEvent>(std::forward<F>(f), DispatchPhase::Capture, std::nullopt);
    }
    // `f(const MouseDownEvent&, Window&, App&)` in the bubble phase, for presses of `button` over the element.
    template <typename F>
    Self&& on_mouse_down(MouseButton button, F&& f)
    {
        return on_phase<MouseDownEvent>(std::forward<F>(f), DispatchPhase::Bubble, button);
    }
    template <typename F>
    Self&& on_any_mouse_down(F&& f)
    {
        return on_phase<MouseDownEvent>(std::forward<F>(f), DispatchPhase::Bubble, std::nullopt);
    }
    template <typename F>
    Self&& on_mouse_up(MouseButton button, F&& f)
    {
        return on_phase<MouseUpEvent>(std::forward<F>(f), DispatchPhase::Bubble, button);
    }
    template <typename F>
    Self&& capture_any_mouse_up(F&& f)
    {
        return on_phase<MouseUpEvent>(std::forward<F>(f), DispatchPhase::Capture, std::nullopt);
    }
    // Raw listeners, called in both phases wherever the pointer is.
    template <typename F>
    Self&& listen_mouse_down(F&& f)
    {
        return set([&](Interactivity& i) { i.mouse_down_listeners.emplace_back(std::forward<F>(f)); });
    }
    template <typename F>
    Self&& listen_mouse_up(F&& f)
    {
        return set([&](Interactivity& i) { i.mouse_up_listeners.emplace_back(std::forward<F>(f)); });
    }
    // `f(const MouseMoveEvent&, Window&, App&)` in the bubble phase while hovered.
    template <typename F>
    Self&& on_mouse_move(F&& f)
    {
        return on_phase<MouseMoveEvent>(std::forward<F>(f), DispatchPhase::Bubble, std::nullopt);
    }
    template <typename F>
    Self&& on_scroll_wheel(F&& f)
    {
        return on_phase<ScrollWheelEvent>(std::forward<F>(f), DispatchPhase::Bubble, std::nullopt);
    }

    // --- key, modifier and action listeners on the element's dispatch node ---
    template <typename F>
    Self&& on_key_down(F&& f)
    {
        return set([&](Interactivity& i) {
            i.key_down_listeners.emplace_back(
                [f = std::forward<F>(f)](const KeyDownEvent& e, DispatchPhase phase, Window& w, App& a) mutable {
                    if (phase == DispatchPhase::Bubble)
                        f(e, w, a);
                });
        });
    }
    template <typename F>
    Self&& on_key_up(F&& f)
    {
        return set([&](Interactivity& i) {
            i.key_up_listeners.emplace_back(
                [f = std::forward<F>(f)](const KeyUpEvent& e, DispatchPhase phase, Window& w, App& a) mutable {
                    if (phase == DispatchPhase::Bubble)
                        f(e, w, a);
                });
        });
    }
    template <typename F>
    Self&& on_modifiers_changed(F&& f)
    {
        return set([&](Interactivity& i) { i.modifiers_changed_listeners.emplace_back(std::forward<F>(f)); });
    }
    // `f(const A&, Window&, App&)` in the bubble phase.
    template <typename A, typename F>
    Self&& on_action(F&& f)
    {
        return set([&](Interactivity& i) {
            i.action_listeners.push_back(
                {type_id_of<A>(), [f = std::forward<F>(f)](const Action& action, DispatchPhase phase, Window& w,
                                                           App& a) mutable {
                     if (phase == DispatchPhase::Bubble)
                         f(static_cast<const A&>(action), w, a);
                 }});
        });
    }
    Self&& key_context(KeyContext context)
    {
        return set([&](Interactivity& i) { i.key_context = std::move(context); });
    }

    // --- clicks, drags, drops, hover, tooltips ---
    // `f(const ClickEvent&, Window&, App&)`.
    template <typename F>
    Self&& on_click(F&& f)
    {
        return set([&](Interactivity& i) {
            i.click_listeners.push_back(
                std::make_shared<UniqueFunction<void(const ClickEvent&, Window&, App&)>>(std::forward<F>(f)));
        });
    }
    // Clicks of other buttons than the left one.
    template <typename F>
    Self&& on_aux_click(F&& f)
    {
        return set([&](Interactivity& i) {
            i.aux_click_listeners.push_back(
                std::make_shared<UniqueFunction<void(const ClickEvent&, Window&, App&)>>(std::forward<F>(f)));
        });
    }
    // Drags `value`; `f(const T&, Point<Pixels> cursor offset, Window&, App&) -> AnyView` builds the dragged view.
    template <typename T, typename F>
    Self&& on_drag(T value, F&& f)
    {
        return set([&](Interactivity& i) {
            i.drag_listener = DragListener{
                std::make_shared<ValueBox<T>>(std::move(value)),
                [f = std::forward<F>(f)](const AnyValue& v, Point<Pixels> offset, Window& w, App& a) mutable {
                    return f(*static_cast<const T*>(const_cast<AnyValue&>(v).get()), offset, w, a);
                }};
        });
    }
    Self&& drag_threshold(float distance)
    {
        return set([&](Interactivity& i) { i.drag_threshold = distance; });
    }
    // `f(const T&, Window&, App&)` when a dragged T is dropped on the element.
    template <typename T, typename F>
    Self&& on_drop(F&& f)
    {
        return set([&](Interactivity& i) {
            i.drop_listeners.push_back(
                {type_id_of<T>(), [f = std::forward<F>(f)](const AnyValue& v, Window& w, App& a) mutable {
                     f(*static_cast<const T*>(const_cast<AnyValue&>(v).get()), w, a);
                 }});
        });
    }
    // `f(const AnyValue&, Window&, App&) -> bool`.
    template <typename F>
    Self&& can_drop(F&& f)
    {
        return set([&](Interactivity& i) { i.can_drop = std::make_shared<CanDrop>(std::forward<F>(f)); });
    }
    // `f(bool hovered, Window&, App&)`.
    template <typename F>
    Self&& on_hover(F&& f)
    {
        return set([&](Interactivity& i) { i.hover_listener.emplace(std::forward<F>(f)); });
    }
    // `f(Window&, App&) -> AnyView`.
    template <typename F>
    Self&& tooltip(F&& f, bool hoverable = false)
    {
        return set([&](Interactivity& i) {
            i.tooltip_builder = TooltipBuilder{
                std::make_shared<UniqueFunction<AnyView(Window&, App&)>>(std::forward<F>(f)), hoverable};
        });
    }

    // --- focus and scrolling ---
    Self&& track_focus(const FocusHandle& handle)
    {
        return set([&](Interactivity& i) {
            FocusHandle copy = handle;
            if (i.tab_index)
                copy.set_tab_index(*i.tab_index);
            copy.set_tab_stop(i.tab_stop);
            i.focusable = true;
            i.tracked_focus_handle = std::move(copy);
        });
    }
    // Takes a focus handle of its own from element state (needs an id).
    Self&& focusable()
    {
        return set([](Interactivity& i) { i.focusable = true; });
    }
    Self&& tab_index(std::int64_t index)
    {
        return set([&](Interactivity& i) {
            i.tab_index = index;
            i.tab_stop = true;
        });
    }
    Self&& tab_stop(bool stop)
    {
        return set([&](Interactivity& i) { i.tab_stop = stop; });
    }
    // The element's tab stops sort together at its tab index.
    Self&& tab_group()
    {
        return set([](Interactivity& i) { i.tab_group = true; });
    }
    Self&& track_scroll(const ScrollHandle& handle)
    {
        return set([&](Interactivity& i) { i.tracked_scroll_handle = handle; });
    }
    Self&& anchor_scroll(std::shared_ptr<Point<Pixels>> anchor)
    {
        return set([&](Interactivity& i) { i.scroll_anchor = std::move(anchor); });
    }

    // --- hit testing ---
    Self&& hitbox_behavior(HitboxBehavior behavior)
    {
        return set([&](Interactivity& i) { i.hitbox_behavior = behavior; });
    }
    // Nothing beneath the element is hit.
    Self&& occlude() { return hitbox_behavior(HitboxBehavior::BlockMouse); }
    Self&& block_mouse_except_scroll() { return hitbox_behavior(HitboxBehavior::BlockMouseExceptScroll); }
    Self&& window_control_area(WindowControlArea area)
    {
        return set([&](Interactivity& i) { i.window_control = area; });
    }
    Self&& debug_selector(std::string key)
    {
        return set([&](Interactivity& i) { i.debug_selector = std::move(key); });
    }

private:
    template <typename F>
    Self&& set(F&& f)
    {
        Self& self = static_cast<Self&>(*this);
        f(self.interactivity());
        return std::move(self);
    }
    template <typename F>
    static StyleRefinement build(F& f)
    {
        return f(StyleBuilder{}).refinement;
    }
    // `f(event, window, app)` in `phase`, when the element is hovered and,
    // with a button given, the event is of that button.
    template <typename E, typename F>
    Self&& on_phase(F&& f, DispatchPhase phase, std::optional<MouseButton> button)
    {
        MouseEventListener<E> listener = [f = std::forward<F>(f), phase, button](
                                             const E& e, DispatchPhase p, const Hitbox& hitbox, Window& w,
                                             App& a) mutable {
            if (p != phase || !hitbox.id.is_hovered(w))
                return;
            if constexpr (requires { e.button; }) {
                if (button && !(e.button == *button))
                    return;
            }
            f(e, w, a);
        };
        return set([&](Interactivity& i) {
            if constexpr (std::is_same_v<E, MouseDownEvent>)
                i.mouse_down_listeners.push_back(std::move(listener));
            else if constexpr (std::is_same_v<E, MouseUpEvent>)
                i.mouse_up_listeners.push_back(std::move(listener));
            else if constexpr (std::is_same_v<E, MouseMoveEvent>)
                i.mouse_move_listeners.push_back(std::move(listener));
            else
                i.scroll_wheel_listeners.push_back(std::move(listener));
        });
    }
};

} // namespace rizu
