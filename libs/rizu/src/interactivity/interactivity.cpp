/*
 * Carries an element's interactive behaviour through a frame: resolving its style, deciding
 * whether it needs a hitbox, and registering its input listeners with the window.
 * begin_request_layout settles the focus handle and scroll offset, begin_prepaint the hover cells
 * and tooltip id, and register_for_paint uses these as it moves the listeners out. Memory between
 * frames lives in InteractiveElementState, whose shared cells are captured by the listeners and
 * read back by compute_style and later registrations. Without that state an element keeps its
 * plain mouse, drop and key listeners but loses mouse clicks, dragging, hover callbacks and
 * tooltips.
 */
#include <rizu/interactivity/interactivity.hpp>

#include <cmath>

#include <rizu/app.hpp>

namespace rizu {

namespace {

const StyleRefinement* ptr(const OptionalBox<StyleRefinement>& r) { return r.get(); }

bool is_scroll(Overflow o) { return o == Overflow::Scroll; }

} // namespace

// --- records ---

std::shared_ptr<ElementClickedState>& InteractiveElementState::clicked()
{
    // Created on first use and then kept, because listeners copy this pointer. To clear the flags,
    // assign through the pointer; replacing it would leave registered listeners writing to a cell
    // that nobody reads.
    if (!clicked_state)
        clicked_state = std::make_shared<ElementClickedState>();
    return clicked_state;
}

std::shared_ptr<std::optional<MouseDownEvent>>& InteractiveElementState::pending()
{
    // There are two levels of emptiness here: the cell exists from the first call on, while the
    // optional inside it holds a value only while a press is waiting for its release. Test the
    // inner optional to learn whether a button is down.
    if (!pending_mouse_down)
        pending_mouse_down = std::make_shared<std::optional<MouseDownEvent>>();
    return pending_mouse_down;
}

Point<Pixels> ClickEvent::position() const
{
    if (const auto* mouse = std::get_if<Mouse>(&kind))
        return mouse->up.position;
    // A keyboard click has no pointer position, so the centre of the element stands in: an origin
    // x of 10 and a width of 40 give 30. std::get throws if kind holds neither alternative handled
    // here.
    const auto& b = std::get<Keyboard>(kind).bounds;
    return {Pixels(b.origin.x.value + b.size.width.value / 2), Pixels(b.origin.y.value + b.size.height.value / 2)};
}

std::size_t ClickEvent::click_count() const
{
    if (const auto* mouse = std::get_if<Mouse>(&kind))
        return mouse->up.click_count;
    return 1;
}

// --- style and hitbox ---

Style Interactivity::compute_style(const std::optional<Hitbox>& hitbox, InteractiveElementState* state,
                                   Window& window, App& app) const
{
    InteractionState s;
    s.has_hitbox = hitbox.has_value();
    s.has_element_state = state != nullptr;
    if (tracked_focus_handle) {
        s.has_focus_handle = true;
        FocusId own = tracked_focus_handle->id();
        std::optional<FocusId> focused = window.focused();
        // A focused id counts for the two path-based flags only while the focus table still yields
        // a handle for it.
        if (focused && FocusHandle::for_id(*focused, app.focus_table())) {
            if (*focused == own) {
                s.contains_focus = true;
                s.focus_within = true;
            } else {
                const DispatchTree& tree = window.rendered_frame().dispatch_tree;
                auto path = tree.focus_path(own);
                // The two path tests run in opposite directions. contains_focus looks for the
                // focused id on this element's path, while focus_within looks for this element on
                // the focused id's path. The second walk is made only when a style depends on it.
                s.contains_focus = std::find(path.begin(), path.end(), *focused) != path.end();
                if (focus_within_style) {
                    auto inner = tree.focus_path(*focused);
                    s.focus_within = std::find(inner.begin(), inner.end(), own) != inner.end();
                }
            }
        }
        s.focused = focused == own;
        s.last_input_was_keyboard = window.last_input_was_keyboard();
    }
    s.drag_active = window.active_drag().has_value();
    // Hover flags stay false during a drag, when drag-over styles take their place. With a hitbox,
    // hover is tested live; without one, the values last recorded by the mouse-move listeners are
    // used, and with no state either the answer is false.
    if (!s.drag_active) {
        if (group_hover_style) {
            if (std::optional<HitboxId> group_id = GroupHitboxes::get(group_hover_style->group.view(), app))
                s.group_hovered = group_id->is_hovered(window);
            else
                s.group_hovered = state && state->hover_state && state->hover_state->group;
        }
        if (hover_style) {
            if (hitbox)
                s.hovered = hitbox->id.is_hovered(window);
            else
                s.hovered = state && state->hover_state && state->hover_state->element;
        }
    }
    if (hitbox && s.drag_active) {
        // The drag is taken out of the window while can_drop and the style builders run, since
        // they receive the window too. It must be put back below on every path, or computing a
        // style would end the drag.
        std::optional<ActiveDrag> drag = window.take_active_drag();
        const AnyValue* payload = drag->payload.get();
        bool allowed = !can_drop || !payload || (*can_drop)(*payload, window, app);
        if (allowed && payload) {
            // Group styles are collected before the element's own, and the rules apply them in
            // that order, so an own drag-over style wins where both set the same property. An
            // entry matches only if its type equals the payload's and its hitbox is hovered.
            for (const GroupDragOverStyle& entry : group_drag_over_styles) {
                std::optional<HitboxId> group_id = GroupHitboxes::get(entry.group.view(), app);
                if (group_id && payload->type_id() == entry.type && group_id->is_hovered(window))
                    s.drag_over.push_back(entry.style);
            }
            for (const DragOverStyle& entry : drag_over_styles) {
                // The cast is needed because compute_style is const while the entry's build
                // callable is invoked through a non-const reference.
                if (payload->type_id() == entry.type && hitbox->id.is_hovered(window))
                    s.drag_over.push_back(const_cast<DragOverStyle&>(entry).build(*payload, window, app));
            }
        }
        s.drag_cursor = drag->cursor_style;
        window.set_active_drag(std::move(drag));
    }
    if (state) {
        // clicked() makes the cell if it is missing, so the dereference always has a target.
        const ElementClickedState& clicked = *state->clicked();
        s.clicked_group = clicked.group;
        s.clicked_element = clicked.element;
    }
    Style style = Style::default_style();
    apply_interaction_styles(style,
                             {&base_style, ptr(in_focus_style), ptr(focus_style), ptr(focus_visible_style),
                              group_hover_style ? &group_hover_style->style : nullptr, ptr(hover_style),
                              group_active_style ? &group_active_style->style : nullptr, ptr(active_style),
                              ptr(focus_within_style)},
                             s);
    return style;
}

// register_for_paint skips all mouse and scroll listeners when there is no hitbox, so a new kind
// of pointer listener has to be added to this condition or it will not be registered. Call it
// after begin_request_layout, which may fill in scroll_offset and tracked_focus_handle.
bool Interactivity::should_insert_hitbox(std::optional<CursorStyle> cursor) const
{
    return hitbox_behavior != HitboxBehavior::Normal || window_control || cursor || group || scroll_offset ||
           tracked_focus_handle || hover_style || group_hover_style || hover_listener ||
           !mouse_up_listeners.empty() || !mouse_down_listeners.empty() || !mouse_move_listeners.empty() ||
           !click_listeners.empty() || !scroll_wheel_listeners.empty() || drag_listener || !drop_listeners.empty() ||
           tooltip_builder ||
           // Without a hitbox an element with only other-button click
           // listeners could never be clicked.
           !aux_click_listeners.empty();
}

Point<Pixels> Interactivity::clamp_scroll_position(const Bounds<Pixels>& bounds, const Style& style, Window& window)
{
    if (!scroll_offset)
        return {};
    Pixels rem = window.rem_size();
    AbsoluteLength width(bounds.size.width), height(bounds.size.height);
    // Vertical padding is resolved against the height and horizontal padding against the width.
    Edges<Pixels> padding{style.padding.top.to_pixels(height, rem), style.padding.right.to_pixels(width, rem),
                          style.padding.bottom.to_pixels(height, rem), style.padding.left.to_pixels(width, rem)};
    ScrollHandle* handle = tracked_scroll_handle ? &*tracked_scroll_handle : nullptr;
    // The qualification is required: inside the class, the member of the same name hides the free
    // function.
    return rizu::clamp_scroll_position(*scroll_offset, handle, bounds, padding, content_size, style.overflow);
}

// --- frame steps ---

void Interactivity::begin_request_layout(InteractiveElementState* state, Window& window, App& app)
{
    // A drag in progress cancels the waiting press and the pressed look. Both are reset inside
    // their shared cells, so that listeners already holding them see the change and the coming
    // release does not turn into a click.
    if (state && window.active_drag()) {
        if (state->pending_mouse_down)
            state->pending_mouse_down->reset();
        if (state->clicked_state)
            *state->clicked_state = {};
    }
    // A handle set by the caller takes precedence. Otherwise one is created once and kept in the
    // state, so the element has the same focus identity in each frame, while the tab settings are
    // applied anew every time.
    if (focusable && state && !tracked_focus_handle) {
        if (!state->focus_handle)
            state->focus_handle.emplace(app.focus_table());
        FocusHandle handle = *state->focus_handle;
        handle.set_tab_stop(tab_stop);
        if (tab_index)
            handle.set_tab_index(*tab_index);
        tracked_focus_handle = std::move(handle);
    }
    // A tracked scroll handle supplies the offset cell even if the base style does not scroll.
    // Otherwise an element scrolling on either axis uses a cell in its state, starting at zero and
    // surviving from frame to frame.
    if (tracked_scroll_handle) {
        scroll_offset = tracked_scroll_handle->offset_cell();
    } else if (state && (is_scroll(base_style.overflow.x.value_or(Overflow::Visible)) ||
                         is_scroll(base_style.overflow.y.value_or(Overflow::Visible)))) {
        if (!state->scroll_offset)
            state->scroll_offset = std::make_shared<Point<Pixels>>();
        scroll_offset = state->scroll_offset;
    }
}

void Interactivity::begin_prepaint(InteractiveElementState* state, Window& window)
{
    if (!state)
        return;
    if (state->clicked_state)
        active = state->clicked_state->element;
    // The cell has to exist before paint, because the mouse-move listeners capture whatever
    // pointer they find then, including null.
    if ((hover_style || group_hover_style) && !state->hover_state)
        state->hover_state = std::make_shared<ElementHoverState>();
    if (state->active_tooltip) {
        // An element that no longer has a tooltip builder drops the tooltip left from an earlier
        // frame. Otherwise tooltip_id is set here, in time for the paint listeners that capture
        // it.
        if (tooltip_builder)
            tooltip_id = request_tooltip(state->active_tooltip, window);
        else
            state->active_tooltip.reset();
    }
}

void Interactivity::register_for_paint(const std::optional<Hitbox>& hitbox, InteractiveElementState* state,
                                       const Style& style, Window& window, App& app)
{
    if (hitbox) {
        const std::optional<ActiveDrag>& drag = window.active_drag();
        // A drag's cursor is set without a hitbox, so it is not tied to this element, whereas a
        // style cursor is bound to the element's own hitbox. During a drag without a cursor,
        // neither is set here.
        if (drag && drag->cursor_style)
            window.set_cursor_style(*drag->cursor_style, std::nullopt);
        else if (!drag && style.mouse_cursor)
            window.set_cursor_style(*style.mouse_cursor, hitbox->id);
        // Pushed before the listeners are registered, so an element whose group styles name its
        // own group finds its own hitbox on top of the stack.
        if (group)
            GroupHitboxes::push(group->view(), hitbox->id, app);
        if (window_control)
            window.insert_window_control_hitbox(*window_control, *hitbox);
        paint_mouse_listeners(*hitbox, state, window, app);
        paint_scroll_listener(*hitbox, style, window);
    }
    // Runs even without a hitbox, since keys are routed through the dispatch tree. It comes after
    // the mouse listeners because keyboard clicks are registered among those and must precede the
    // element's key listeners.
    paint_keyboard_listeners(window);
}

// --- listeners ---

namespace {

// Wraps a typed mouse listener for the frame's list of type-erased ones.
template <typename E, typename F>
MouseListener typed(F&& f)
{
    return [f = std::forward<F>(f)](const AnyMouseEvent& event, DispatchPhase phase, Window& window,
                                    App& app) mutable {
        // Events of another type are ignored, which lets all listeners share one list.
        if (const E* e = event.as<E>())
            f(*e, phase, window, app);
    };
}

template <typename E>
void add_listeners(std::vector<MouseEventListener<E>>& listeners, const Hitbox& hitbox, Window& window)
{
    for (auto& listener : listeners) {
        // Each listener is moved into its closure together with its own copy of the hitbox. The
        // vector is then cleared, so nothing can register the moved-from callables again.
        window.on_mouse_event(typed<E>([listener = std::move(listener), hitbox](const E& e, DispatchPhase phase,
                                                                              Window& w, App& a) mutable {
            listener(e, phase, hitbox, w, a);
        }));
    }
    listeners.clear();
}

bool is_left(const MouseButton& button) { return button == MouseButton::left(); }


} // namespace

void Interactivity::paint_mouse_listeners(const Hitbox& hitbox, InteractiveElementState* state, Window& window,
                                          App& app)
{
    HitboxId id = hitbox.id;
    if (tracked_focus_handle) {
        window.on_mouse_event(typed<MouseDownEvent>(
            [focus = tracked_focus_handle->id(), id](const MouseDownEvent&, DispatchPhase phase, Window& w, App& a) {
                // Preventing the default after taking focus makes the other focus listeners of
                // this kind skip the same press, so one press moves focus once.
                if (phase == DispatchPhase::Bubble && id.is_hovered(w) && !w.default_prevented()) {
                    w.focus(focus, a);
                    w.prevent_default();
                }
            }));
    }
    add_listeners(mouse_down_listeners, hitbox, window);
    add_listeners(mouse_up_listeners, hitbox, window);
    add_listeners(mouse_move_listeners, hitbox, window);
    add_listeners(scroll_wheel_listeners, hitbox, window);

    std::optional<EntityId> view = window.current_view();
    bool drag_over = window.active_drag() && !drag_over_styles.empty();
    if (view && (hover_style || base_style.mouse_cursor || drag_over)) {
        std::shared_ptr<ElementHoverState> cell = hover_style && state ? state->hover_state : nullptr;
        window.on_mouse_event(typed<MouseMoveEvent>(
            [cell, id, view = *view](const MouseMoveEvent&, DispatchPhase phase, Window& w, App& a) {
                if (!cell || phase != DispatchPhase::Capture)
                    return;
                bool hovered = id.is_hovered(w);
                // The cell is compared first so that the view is notified only when the pointer
                // enters or leaves, not on each move. Its value is also what compute_style falls
                // back on when there is no hitbox.
                if (hovered != cell->element) {
                    cell->element = hovered;
                    a.notify(view);
                }
            }));
    }

    if (view && group_hover_style) {
        if (std::optional<HitboxId> group_id = GroupHitboxes::get(group_hover_style->group.view(), app)) {
            std::shared_ptr<ElementHoverState> cell = state ? state->hover_state : nullptr;
            window.on_mouse_event(typed<MouseMoveEvent>(
                [cell, group_id = *group_id, view = *view](const MouseMoveEvent&, DispatchPhase phase, Window& w,
                                                         App& a) {
                    if (phase != DispatchPhase::Capture)
                        return;
                    bool hovered = group_id.is_hovered(w);
                    // Without element state there is no earlier value to compare with, so each
                    // move over the group notifies the view.
                    if (!cell) {
                        if (hovered)
                            a.notify(view);
                    } else if (hovered != cell->group) {
                        cell->group = hovered;
                        a.notify(view);
                    }
                }));
        }
    }

    if (!drop_listeners.empty()) {
        window.on_mouse_event(typed<MouseUpEvent>(
            [listeners = std::move(drop_listeners), id, can_drop = std::move(can_drop)](
                const MouseUpEvent&, DispatchPhase phase, Window& w, App& a) mutable {
                if (phase != DispatchPhase::Bubble || !w.active_drag() || !id.is_hovered(w))
                    return;
                const std::shared_ptr<AnyValue>& payload = w.active_drag()->payload;
                if (!payload)
                    return;
                // The type is copied out before the drag is taken, because payload is a reference
                // into the window's active drag.
                TypeId type = payload->type_id();
                for (DropListener& listener : listeners) {
                    if (!(listener.type == type))
                        continue;
                    // The first listener of the matching type decides the outcome and the loop
                    // ends there. The drag is used up even when can_drop refuses it, but only an
                    // accepted drop stops propagation.
                    std::optional<ActiveDrag> drag = w.take_active_drag();
                    if (!can_drop || (*can_drop)(*drag->payload, w, a)) {
                        listener.listener(*drag->payload, w, a);
                        w.refresh();
                        w.stop_propagation();
                    }
                    return;
                }
            }));
        drop_listeners.clear();
    }

    // What follows needs cells that outlive the frame, since a press and its release may be
    // handled by listeners from different frames. Without state these listeners are discarded.
    if (!state) {
        click_listeners.clear();
        aux_click_listeners.clear();
        drag_listener.reset();
        hover_listener.reset();
        tooltip_builder.reset();
        return;
    }

    if (!click_listeners.empty() || !aux_click_listeners.empty() || drag_listener) {
        std::shared_ptr<std::optional<MouseDownEvent>> pending = state->pending();
        std::shared_ptr<ElementClickedState> clicked = state->clicked();
        bool has_aux = !aux_click_listeners.empty();

        window.on_mouse_event(typed<MouseDownEvent>(
            [pending, id, has_aux](const MouseDownEvent& e, DispatchPhase phase, Window& w, App&) {
                // Any button is recorded once there is an auxiliary listener; otherwise only the
                // left one is. The refresh paints a new frame while the press waits in the shared
                // cell.
                if (phase == DispatchPhase::Bubble && (is_left(e.button) || has_aux) && id.is_hovered(w)) {
                    *pending = e;
                    w.refresh();
                }
            }));

        if (drag_listener) {
            window.on_mouse_event(typed<MouseMoveEvent>(
                [drag = std::move(drag_listener), threshold = drag_threshold, pending, clicked, hitbox,
                 cursor = base_style.mouse_cursor](const MouseMoveEvent& e, DispatchPhase phase, Window& w,
                                                   App& a) mutable {
                    if (phase != DispatchPhase::Bubble || !pending->has_value() || w.active_drag() || !drag)
                        return;
                    if (!drag_starts((*pending)->position, e.position, threshold))
                        return;
                    // Taking the listener out lets it act at most once per registration; the
                    // emptied optional makes later moves return early. This happens before the
                    // button test, so a non-left press that passes the threshold also uses it up.
                    DragListener taken = std::move(*drag);
                    drag.reset();
                    if (!is_left((*pending)->button))
                        return;
                    *clicked = {};
                    // Position of the pointer within the element: a pointer at (112, 58) over a
                    // hitbox with origin (100, 50) gives (12, 8).
                    Point<Pixels> offset = e.position - hitbox.bounds.origin;
                    // The view is built first because it reads the payload, which the next
                    // statement moves into the active drag.
                    AnyView view = taken.build_view(*taken.payload, offset, w, a);
                    w.set_active_drag(ActiveDrag{std::move(view), offset, std::move(taken.payload), cursor});
                    // With the press gone, the capture step of the mouse-up listener has nothing
                    // to pass on, so finishing a drag does not also click.
                    pending->reset();
                    w.refresh();
                    w.stop_propagation();
                }));
            drag_listener.reset();
        }

        // Keyboard clicks are offered only if this element has focus at paint time. The listeners
        // are copied here because the mouse-up listener registered afterwards moves the original
        // list.
        if (tracked_focus_handle && window.focused() == tracked_focus_handle->id() && !click_listeners.empty()) {
            // Precedes the element's own key listeners on its node.
            window.next_dispatch_tree().on_key_event(
                [clicks = click_listeners, bounds = hitbox.bounds](const AnyInputEvent& event, DispatchPhase phase,
                                                                   Window& w, App& a) {
                    const KeyDownEvent* e = event.as<KeyDownEvent>();
                    if (!e || phase != DispatchPhase::Bubble || w.default_prevented())
                        return;
                    const Modifiers& m = e->keystroke.modifiers;
                    bool held = m.control || m.alt || m.shift || m.platform || m.function;
                    std::optional<KeyboardClickButton> button = keyboard_click(e->keystroke.key, held);
                    if (!button)
                        return;
                    ClickEvent click{ClickEvent::Keyboard{bounds, *button}};
                    for (const ClickListener& listener : clicks)
                        (*listener)(click, w, a);
                });
        }
        window.on_mouse_event(typed<MouseUpEvent>(
            [clicks = std::move(click_listeners), aux = std::move(aux_click_listeners), pending, id,
             captured = std::optional<MouseDownEvent>()](const MouseUpEvent& e, DispatchPhase phase, Window& w,
                                                         App& a) mutable {
                // Mouse-up works in two steps. Capture ends the press wherever the release lands
                // and keeps it only if this element is hovered; bubble then fires the click. A
                // press here with a release elsewhere therefore clears pending and calls no
                // listener.
                if (phase == DispatchPhase::Capture) {
                    if (pending->has_value()) {
                        if (id.is_hovered(w))
                            captured = **pending;
                        pending->reset();
                        w.refresh();
                    }
                    return;
                }
                if (!captured)
                    return;
                ClickEvent click{ClickEvent::Mouse{*captured, e}};
                // The button of the press, not of the release, selects the list. It is read before
                // captured is reset, and that reset keeps a later release from repeating the
                // click.
                bool left = is_left(captured->button);
                captured.reset();
                for (ClickListener& listener : left ? clicks : aux)
                    (*listener)(click, w, a);
            }));
        click_listeners.clear();
        aux_click_listeners.clear();
    }

    if (hover_listener) {
        // Starts as false, so the first move over the element reports true. Being kept in the
        // state, it also prevents a repeated report after each repaint.
        if (!state->hover_listener_state)
            state->hover_listener_state = std::make_shared<bool>(false);
        window.on_mouse_event(typed<MouseMoveEvent>(
            [listener = std::move(*hover_listener), cell = state->hover_listener_state, pending = state->pending(),
             id](const MouseMoveEvent&, DispatchPhase phase, Window& w, App& a) mutable {
                if (phase != DispatchPhase::Bubble)
                    return;
                // A waiting press or an active drag counts as not hovered. If the cell holds true
                // and a press is pending, the next bubbling move therefore reports false, and a
                // move after the release can report true again.
                bool hovered = !pending->has_value() && !w.active_drag() && id.is_hovered(w);
                if (hovered != *cell) {
                    *cell = hovered;
                    listener(hovered, w, a);
                }
            }));
        hover_listener.reset();
    }

    if (tooltip_builder) {
        if (!state->active_tooltip)
            state->active_tooltip = std::make_shared<ActiveTooltipState>();
        auto pending = state->pending();
        TooltipSource source;
        // The view is built only when this callable is invoked, so registering a tooltip does not
        // create one. The builder's callable and flag are copied, because tooltip_builder is reset
        // below.
        source.build = std::make_shared<std::move_only_function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>>(
            [build = tooltip_builder->build, hoverable = tooltip_builder->hoverable](
                Window& w, App& a) -> std::optional<std::pair<AnyView, bool>> {
                return std::pair((*build)(w, a), hoverable);
            });
        source.is_hovered = std::make_shared<std::move_only_function<bool(const Window&)>>(
            [pending, id](const Window& w) { return !pending->has_value() && id.is_hovered(w); });
        // This variant compares the pointer with the bounds captured at paint instead of asking
        // the hitbox id. Both variants report false while a press is pending.
        source.is_hovered_in_prepaint = std::make_shared<std::move_only_function<bool(const Window&)>>(
            [pending, bounds = hitbox.bounds](const Window& w) {
                return !pending->has_value() && bounds.contains(w.mouse_position());
            });
        ActiveTooltip cell = state->active_tooltip;
        window.on_mouse_event(typed<MouseMoveEvent>(
            [cell, source](const MouseMoveEvent&, DispatchPhase phase, Window& w, App& a) {
                tooltip_mouse_move(cell, source, phase, w, a);
            }));
        window.on_mouse_event(typed<MouseDownEvent>(
            [cell, tooltip = tooltip_id](const MouseDownEvent&, DispatchPhase, Window& w, App&) {
                tooltip_mouse_down_or_scroll(cell, tooltip, w);
            }));
        window.on_mouse_event(typed<ScrollWheelEvent>(
            [cell, tooltip = tooltip_id](const ScrollWheelEvent&, DispatchPhase, Window& w, App&) {
                tooltip_mouse_down_or_scroll(cell, tooltip, w);
            }));
        tooltip_builder.reset();
    }

    std::shared_ptr<ElementClickedState> clicked = state->clicked();
    // Each frame registers just one half of the pressed cycle: a clearing listener if the element
    // is pressed, a setting one if it is not. Both refresh after changing the cell, so that the
    // next frame registers the other half.
    if (clicked->is_clicked()) {
        window.on_mouse_event(
            typed<MouseUpEvent>([clicked](const MouseUpEvent&, DispatchPhase phase, Window& w, App&) {
                if (phase == DispatchPhase::Capture) {
                    *clicked = {};
                    w.refresh();
                }
            }));
    } else {
        std::optional<HitboxId> group_id;
        if (group_active_style)
            group_id = GroupHitboxes::get(group_active_style->group.view(), app);
        window.on_mouse_event(typed<MouseDownEvent>(
            [clicked, group_id, id](const MouseDownEvent&, DispatchPhase phase, Window& w, App&) {
                if (phase != DispatchPhase::Bubble || w.default_prevented())
                    return;
                // The two flags are independent: a press on the group but outside the element
                // stores {true, false}, and the rules then apply group_active without active.
                bool group = group_id && group_id->is_hovered(w);
                bool element = id.is_hovered(w);
                if (group || element) {
                    *clicked = {group, element};
                    w.refresh();
                }
            }));
    }
}

void Interactivity::paint_scroll_listener(const Hitbox& hitbox, const Style& style, Window& window)
{
    if (!scroll_offset)
        return;
    std::optional<EntityId> view = window.current_view();
    Pixels line_height = window.paint_context().line_height();
    window.on_mouse_event(typed<ScrollWheelEvent>(
        [view, offset = scroll_offset, id = hitbox.id, line_height, overflow = style.overflow,
         restrict = style.restrict_scroll_to_axis,
         concurrent = style.allow_concurrent_scroll](const ScrollWheelEvent& e, DispatchPhase phase, Window& w,
                                                     App& a) {
            if (phase != DispatchPhase::Bubble)
                return;
            Point<Pixels> delta = e.delta.pixel_delta(line_height);
            float dx = delta.x.value, dy = delta.y.value;
            // The hitbox is asked about the axis the wheel moved on, with x first if both did. A
            // zero delta must be accepted on both axes.
            bool accepts = dx != 0 ? id.should_handle_scroll_x(w)
                           : dy != 0 ? id.should_handle_scroll_y(w)
                                     : id.should_handle_scroll_x(w) && id.should_handle_scroll_y(w);
            if (!accepts)
                return;
            bool sx = is_scroll(overflow.x), sy = is_scroll(overflow.y);
            // An axis that scrolls alone also takes movement from the other one, unless
            // restricted. With only x scrollable, a delta of (0, -30) becomes (-30, 0); with both
            // scrollable, each axis keeps its own.
            float ddx = sx ? (dx != 0 ? dx : (restrict || sy ? 0 : dy)) : 0;
            float ddy = sy ? (dy != 0 ? dy : (sx || restrict ? 0 : dx)) : 0;
            // Without concurrent scrolling only the larger movement survives: (4, -10) becomes (0,
            // -10). On a tie, y is kept.
            if (!concurrent && ddx != 0 && ddy != 0) {
                if (std::fabs(ddx) <= std::fabs(ddy))
                    ddx = 0;
                else
                    ddy = 0;
            }
            // The previous value is kept so that the view is notified only if the shared offset
            // really changed, not for a delta that came down to zero.
            Point<Pixels> old = *offset;
            offset->x = Pixels(old.x.value + ddx);
            offset->y = Pixels(old.y.value + ddy);
            if (*offset != old && view)
                a.notify(*view);
        }));
}

void Interactivity::paint_hover_group_handler(Window& window, App& app)
{
    if (!group_hover_style)
        return;
    std::optional<HitboxId> group_id = GroupHitboxes::get(group_hover_style->group.view(), app);
    std::optional<EntityId> view = window.current_view();
    if (!group_id || !view)
        return;
    // Compares against the state at paint time instead of a stored cell, so this works without
    // element state. Moves keep notifying while the group's hover differs from this snapshot,
    // until a new paint takes another.
    bool was_hovered = group_id->is_hovered(window);
    window.on_mouse_event(typed<MouseMoveEvent>(
        [group_id = *group_id, view = *view, was_hovered](const MouseMoveEvent&, DispatchPhase phase, Window& w,
                                                          App& a) {
            if (phase == DispatchPhase::Capture && group_id.is_hovered(w) != was_hovered)
                a.notify(view);
        }));
}

void Interactivity::paint_keyboard_listeners(Window& window)
{
    // Moves each listener into the tree being built for the next dispatch, then empties the lists,
    // so a second call would add no listener twice. The key closures filter by event type
    // themselves, because on_key_event takes key-down and key-up alike.
    DispatchTree& tree = window.next_dispatch_tree();
    if (key_context)
        tree.set_key_context(*key_context);
    for (auto& listener : key_down_listeners) {
        tree.on_key_event([listener = std::move(listener)](const AnyInputEvent& event, DispatchPhase phase,
                                                           Window& w, App& a) mutable {
            if (const KeyDownEvent* e = event.as<KeyDownEvent>())
                listener(*e, phase, w, a);
        });
    }
    for (auto& listener : key_up_listeners) {
        tree.on_key_event([listener = std::move(listener)](const AnyInputEvent& event, DispatchPhase phase,
                                                           Window& w, App& a) mutable {
            if (const KeyUpEvent* e = event.as<KeyUpEvent>())
                listener(*e, phase, w, a);
        });
    }
    for (auto& listener : modifiers_changed_listeners)
        tree.on_modifiers_changed(std::move(listener));
    for (ActionListenerRecord& record : action_listeners)
        tree.on_action(record.action_type, std::move(record.listener));
    key_down_listeners.clear();
    key_up_listeners.clear();
    modifiers_changed_listeners.clear();
    action_listeners.clear();
}

} // namespace rizu
