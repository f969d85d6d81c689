// The window's input callback: pointer and keyboard state, mouse listeners
// by hit test, and key presses through interceptors, multi-keystroke
// bindings, actions and key listeners along the focused path.

#include <rizu/window.hpp>

#include <chrono>

#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/elements/empty.hpp>
#include <rizu/view.hpp>
#include <xstd/overloaded.hpp>

namespace rizu {

namespace {

constexpr const char* dispatch_target = "rizu::window::window";

// The entity behind the view of a file drag; it draws nothing.
struct FileDragView {
    // A second copy of these paths travels as the drag's payload, set in dispatch_event; this one
    // belongs to the view entity.
    ExternalPaths paths;
    AnyElement render(Window&, Context<FileDragView>&) { return AnyElement::from(Empty{}); }
};

} // namespace

// --- the input callback ---

DispatchEventResult Window::dispatch_event(PlatformInput event, App& app)
{
    // Only a left press hands the flag back to the mouse; moves, scrolling and other buttons leave
    // it as it was.
    if (std::holds_alternative<KeyDownEvent>(event) || std::holds_alternative<ModifiersChangedEvent>(event))
        m_last_input_was_keyboard = true;
    else if (auto* down = std::get_if<MouseDownEvent>(&event); down && down->button == MouseButton::left())
        m_last_input_was_keyboard = false;
    // Both flags start fresh for each event because they form the return value; a listener that
    // clears m_propagate ends the dispatch loops below.
    m_propagate = true;
    m_default_prevented = false;
    m_input_to_show = true;

    // This must run before dispatch, since the hit test reads m_mouse_position. A mouse exit
    // updates the modifiers but keeps the last position, and a file drop falls to the empty arm
    // because its own branches set the position.
    std::visit(xstd::Overloaded{
                   [&](const ModifiersChangedEvent& e) {
                       m_modifiers = e.modifiers;
                       m_capslock = e.capslock;
                   },
                   [&](const MouseDownEvent& e) { m_mouse_position = e.position, m_modifiers = e.modifiers; },
                   [&](const MouseUpEvent& e) { m_mouse_position = e.position, m_modifiers = e.modifiers; },
                   [&](const MouseMoveEvent& e) { m_mouse_position = e.position, m_modifiers = e.modifiers; },
                   [&](const ScrollWheelEvent& e) { m_mouse_position = e.position, m_modifiers = e.modifiers; },
                   [&](const MouseExitEvent& e) { m_modifiers = e.modifiers; },
                   [](const auto&) {},
               },
               event);

    // File drags from the desktop become the framework's own drag, moved by
    // pointer moves and dropped by a left-button release.
    if (auto* drop = std::get_if<FileDropEvent>(&event)) {
        if (auto* entered = std::get_if<FileDropEvent::Entered>(&drop->state)) {
            m_mouse_position = entered->position;
            // A drag already under way is kept; the entering files then only move the pointer.
            if (!m_active_drag) {
                auto view = app.new_entity<FileDragView>([&] { return FileDragView{entered->paths}; });
                ActiveDrag drag{AnyView::from(view), entered->position};
                drag.payload = std::make_shared<ValueBox<ExternalPaths>>(entered->paths);
                m_active_drag = std::move(drag);
            }
            // The assignment replaces the variant that `drop` and `entered` point into, so neither
            // may be read after it.
            event = MouseMoveEvent{entered->position, MouseButton::left(), {}};
        } else if (auto* pending = std::get_if<FileDropEvent::Pending>(&drop->state)) {
            m_mouse_position = pending->position;
            event = MouseMoveEvent{pending->position, MouseButton::left(), {}};
        } else if (auto* submit = std::get_if<FileDropEvent::Submit>(&drop->state)) {
            m_mouse_position = submit->position;
            // The release goes through the mouse listeners first, and dispatch_mouse_event ends
            // the drag only afterwards, so a listener can still take the dropped paths from
            // m_active_drag.
            event = MouseUpEvent{MouseButton::left(), submit->position, {}, 1};
        } else if (m_active_drag) {
            m_active_drag.reset();
            // The drag's view is drawn under the pointer until the next frame.
            refresh();
        }
    }

    if (auto mouse = mouse_event(event))
        dispatch_mouse_event(*mouse, app);
    else
        dispatch_key_event(event, app);

    // Checked after dispatch, so input that leaves the window with nothing to redraw is not
    // counted.
    if (m_invalidator->is_dirty())
        m_input_rate->record_input(app.background_executor().now());
    return {m_propagate, m_default_prevented};
}

// --- mouse ---

void Window::dispatch_mouse_event(const AnyInputEvent& event, App& app)
{
    // The hitboxes come from the last rendered frame, and the cursor is reset only when the set
    // under the pointer differs from the stored one.
    HitTest hit = hit_test(m_rendered->hitboxes, m_mouse_position);
    if (hit != m_mouse_hit_test) {
        m_mouse_hit_test = std::move(hit);
        reset_cursor();
    }

    // Listeners may draw or register listeners for the next frame; the list
    // is out of the frame while they run.
    Frame* frame = m_rendered.get();
    // Compared again after the loops. If the count and the frame are unchanged the list goes back,
    // or the next mouse event would find no listeners; otherwise the old list dies with this call.
    std::uint64_t frame_count = m_frame_count;
    auto listeners = std::exchange(frame->mouse_listeners, {});
    // Marks the listeners as taken out until the function returns, on every exit path including an
    // exception. A count rather than a flag, so a nested dispatch does not clear the mark of the
    // outer one.
    struct ListenersOut {
        int& count;
        explicit ListenersOut(int& c) : count(c) { ++count; }
        ~ListenersOut() { --count; }
    } out(m_mouse_listeners_out);
    bool stopped = false;
    // Capture runs in list order and bubble in reverse: A, B, C are called as A B C, then C B A. A
    // stop during capture skips bubble entirely.
    for (auto& listener : listeners) {
        if (!listener)
            continue;
        (*listener)(event, DispatchPhase::Capture, *this, app);
        if (!m_propagate) {
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            if (!*it)
                continue;
            (**it)(event, DispatchPhase::Bubble, *this, app);
            if (!m_propagate)
                break;
        }
    }
    // A frame drawn meanwhile has listeners of its own.
    if (m_frame_count == frame_count && frame == m_rendered.get())
        frame->mouse_listeners = std::move(listeners);

    // Comes after the listeners so that they see the drag on the release, and runs even if one of
    // them stopped propagation. A move only asks for a redraw, to bring the drag's view along.
    if (m_active_drag) {
        if (event.as<MouseMoveEvent>()) {
            refresh();
        } else if (event.as<MouseUpEvent>()) {
            m_active_drag.reset();
            refresh();
        }
    }
}

// --- keys ---

void Window::dispatch_key_event(const PlatformInput& input, App& app)
{
    // Match against what the user sees.
    if (m_invalidator->is_dirty())
        draw(app);

    auto any = keyboard_event(input);
    if (!any)
        return;
    // Null for key releases and modifier changes; the steps below that need a real key press test
    // it.
    const auto* key_down = any->as<KeyDownEvent>();
    const DispatchTree& tree = m_rendered->dispatch_tree;
    DispatchNodeId node = rendered_focus_node(m_focused);
    auto path = tree.dispatch_path(node);

    // A modifier change yields a keystroke only when m_pending_modifier returns one. A key press
    // always has one, and sets saw_keystroke so the tracker knows a key came in between.
    std::optional<Keystroke> keystroke;
    if (const auto* changed = any->as<ModifiersChangedEvent>()) {
        keystroke = m_pending_modifier.modifiers_changed(changed->modifiers);
    } else if (key_down) {
        m_pending_modifier.saw_keystroke = true;
        keystroke = key_down->keystroke;
    }
    // Without a keystroke, as on a key release, the event skips interceptors and bindings and
    // leaves a pending sequence and its timer alone. Letting go of the first key of a sequence
    // therefore does not break it.
    if (!keystroke) {
        deliver_key_event(*any, path, tree.context_stack(node), true, app);
        return;
    }

    // The app keeps a propagation flag of its own, apart from m_propagate; resetting it here makes
    // the check below reflect the interceptors alone.
    app.propagate();
    std::vector<KeyContext> contexts = tree.context_stack(node);
    if (key_down)
        app.run_keystroke_interceptors(KeystrokeEvent{*keystroke, contexts, nullptr}, *this);
    // A stop by an interceptor rules out bindings and pending input, but the key listeners still
    // get the event.
    if (!app.propagating()) {
        deliver_key_event(*any, path, contexts, true, app);
        return;
    }

    // The focused input asked whether it takes text: a printable key that
    // starts a sequence there must time out rather than be held for good.
    bool text_input = false;
    if (key_down && keystroke->key_char) {
        // The handler is moved out of the surface for the call and has to be put back, or the
        // surface would be left without one.
        if (auto handler = m_surface->take_input_handler()) {
            text_input = handler->accepts_text_input(*this, app);
            m_surface->set_input_handler(std::move(handler));
        }
    }
    // A focus change drops the pending input by clearing the flag alone.
    if (!std::exchange(m_has_pending_input, false))
        m_pending_input.clear();
    // Each new keystroke cancels the previous wait; a sequence that is still pending starts its
    // own timer below.
    m_pending_input_timer.reset();
    auto match = m_pending_input.key_down(*app.keymap(), contexts, *keystroke, m_focused,
                                          app.background_executor().now(), text_input);
    // Keystrokes held earlier go out before the current one is acted on, which keeps typing order.
    // The replay may leave the app's propagation stopped, so it is restored for the bindings
    // below.
    if (!match.replays.empty()) {
        replay_keystrokes(match.replays, app);
        app.propagate();
    }

    if (match.pending) {
        // With no deadline there is no timer, and the sequence waits for the next keystroke.
        if (m_pending_input.deadline()) {
            m_pending_input_timer = app.spawn(
                [&](AsyncApp async) { return pending_input_timeout(async.background_executor(), to_async(app)); });
        }
        // Set before notifying, because pending_keystrokes() returns nothing to the observers
        // while the flag is false.
        m_has_pending_input = true;
        notify_pending_input(app);
        app.stop_propagation();
        // The key is held back, not passed on: should the platform also turn
        // it into text, a replay after a failed sequence would type it twice.
        m_propagate = false;
        return;
    }

    // Such a key goes to the listeners and past the bindings, but only if the focused input takes
    // text; otherwise it is matched as usual.
    if (key_down && key_down->prefer_character_input) {
        bool accepts = false;
        if (auto handler = m_surface->take_input_handler()) {
            accepts = handler->accepts_text_input(*this, app);
            m_surface->set_input_handler(std::move(handler));
        }
        if (accepts) {
            deliver_key_event(*any, path, match.context_stack, true, app);
            notify_pending_input(app);
            return;
        }
    }

    // Bindings are tried in the order the matcher gave them. An action that lets propagation
    // continue passes the key to the next binding, and after the last one to the key listeners.
    for (const KeyBinding& binding : match.bindings) {
        deliver_action(node, binding.action(), app);
        if (!app.propagating()) {
            observe_keystroke(*any, binding.action().boxed_clone(), match.context_stack, app);
            notify_pending_input(app);
            return;
        }
    }
    deliver_key_event(*any, path, match.context_stack, true, app);
    notify_pending_input(app);
}

// Capture walks the path front to back and bubble back to front, while a node's own listeners keep
// their stored order. For node A with A1, A2 followed by node B with B1, the calls are A1 A2 B1,
// then B1 A1 A2. A stop anywhere also keeps the keystroke observers from running.
void Window::deliver_key_event(const AnyInputEvent& event, std::span<const DispatchNodeId> path,
                               std::span<const KeyContext> context_stack, bool modifier_listeners, App& app)
{
    // Copies: a listener may redraw and so replace the tree.
    const DispatchTree& tree = m_rendered->dispatch_tree;
    std::vector<std::vector<std::shared_ptr<KeyListener>>> key_listeners;
    std::vector<std::vector<std::shared_ptr<ModifiersChangedListener>>> modifier_listeners_of;
    for (DispatchNodeId id : path) {
        // The path may stem from an earlier tree, since actions and replays can redraw before this
        // call. An id beyond the current tree gets empty lists.
        if (id < tree.len()) {
            key_listeners.push_back(tree.node(id).key_listeners);
            modifier_listeners_of.push_back(tree.node(id).modifiers_changed_listeners);
        } else {
            key_listeners.emplace_back();
            modifier_listeners_of.emplace_back();
        }
    }

    for (const auto& listeners : key_listeners) {
        for (const auto& listener : listeners) {
            (*listener)(event, DispatchPhase::Capture, *this, app);
            if (!m_propagate)
                return;
        }
    }
    for (auto it = key_listeners.rbegin(); it != key_listeners.rend(); ++it) {
        for (const auto& listener : *it) {
            (*listener)(event, DispatchPhase::Bubble, *this, app);
            if (!m_propagate)
                return;
        }
    }
    // Replayed keystrokes stop after the key listeners.
    if (!modifier_listeners)
        return;

    if (const auto* changed = event.as<ModifiersChangedEvent>()) {
        // The inner break leaves only one node's listeners; the loop condition is what ends the
        // walk over the path.
        for (auto it = modifier_listeners_of.rbegin(); it != modifier_listeners_of.rend() && m_propagate; ++it) {
            for (const auto& listener : *it) {
                (*listener)(*changed, *this, app);
                if (!m_propagate)
                    break;
            }
        }
    }
    // The null action tells observers that no binding handled the key.
    if (m_propagate)
        observe_keystroke(event, nullptr, context_stack, app);
}

// Each held keystroke gets what it missed: first its bindings, then the key listeners, then text
// insertion. The first of these to stop propagation ends the handling of that keystroke, not of
// the ones after it.
void Window::replay_keystrokes(std::span<const Replay> replays, App& app)
{
    DispatchNodeId node = rendered_focus_node(m_focused);
    auto path = m_rendered->dispatch_tree.dispatch_path(node);
    for (const Replay& replay : replays) {
        KeyDownEvent event{replay.keystroke, false, false};
        AnyInputEvent any = AnyInputEvent::of(event);
        // Reset for each keystroke, or one that was handled would silence the rest.
        m_propagate = true;
        bool handled = false;
        for (const KeyBinding& binding : replay.bindings) {
            deliver_action(node, binding.action(), app);
            if (!m_propagate) {
                observe_keystroke(any, binding.action().boxed_clone(), {}, app);
                handled = true;
                break;
            }
        }
        if (handled)
            continue;
        deliver_key_event(any, path, {}, false, app);
        // The platform was told not to pass the held key on, so its text has to be inserted here.
        // A held "j" that no binding or listener stops is typed now.
        if (m_propagate && replay.keystroke.key_char) {
            if (auto handler = m_surface->take_input_handler()) {
                handler->insert_text(*replay.keystroke.key_char, *this, app);
                m_surface->set_input_handler(std::move(handler));
            }
        }
    }
}

void Window::observe_keystroke(const AnyInputEvent& event, std::shared_ptr<const Action> action,
                               std::span<const KeyContext> context_stack, App& app)
{
    // Key releases and modifier changes end here; observers hear of key presses only.
    const auto* key_down = event.as<KeyDownEvent>();
    if (!key_down)
        return;
    KeystrokeEvent observed{key_down->keystroke, {context_stack.begin(), context_stack.end()}, std::move(action)};
    // The callback's bool goes to retain and decides whether it stays registered.
    m_keystroke_observers.retain(NoKey{}, [&](auto& callback) { return callback(observed, *this, app); });
}

Subscription Window::observe_keystrokes(std::move_only_function<bool(const KeystrokeEvent&, Window&, App&)> callback)
{
    auto [subscription, activate] = m_keystroke_observers.insert(NoKey{}, std::move(callback));
    activate();
    // The move is needed because a structured binding is not moved implicitly on return.
    return std::move(subscription);
}

// --- pending multi-keystroke input ---

std::span<const Keystroke> Window::pending_keystrokes() const
{
    // The flag decides, not the matcher: after a focus change m_pending_input can still hold old
    // keystrokes. The result is a view, so it should not be kept across later key events.
    if (!m_has_pending_input)
        return {};
    return m_pending_input.keystrokes();
}

void Window::notify_pending_input(App& app)
{
    m_pending_input_observers.retain(NoKey{}, [&](auto& callback) { return callback(*this, app); });
}

// Both parameters are taken by value because the coroutine outlives the call that starts it. The
// window is held weakly, so its update can fail once the wait is over, and that is logged.
Task<void> Window::pending_input_timeout(BackgroundExecutor background, WeakWindow window)
{
    Task<void> timer = background.timer(PendingKeystrokes::timeout);
    co_await std::move(timer);
    auto updated = window.update([](Window& w, App& app) { w.pending_input_timed_out(app); });
    if (!updated)
        XLOG_ERROR(dispatch_target, "{}", updated.error().to_string());
}

void Window::pending_input_timed_out(App& app)
{
    // This runs inside the timer's own task: let it finish rather than cancel it.
    if (m_pending_input_timer)
        std::move(*m_pending_input_timer).detach();
    m_pending_input_timer.reset();
    // A flag already cleared means the sequence was dropped in the meantime, so the leftovers are
    // discarded without a replay.
    if (!std::exchange(m_has_pending_input, false)) {
        m_pending_input.clear();
        return;
    }
    auto contexts = m_rendered->dispatch_tree.context_stack(rendered_focus_node(m_focused));
    // No value means the deadline has not passed, an empty list means there is nothing to deliver,
    // and otherwise the list holds the keystrokes to replay.
    auto replays = m_pending_input.expire(*app.keymap(), contexts, m_focused, app.background_executor().now());
    if (!replays) {
        // Not due yet; the next key press decides.
        m_has_pending_input = true;
        return;
    }
    // A moved focus ends the sequence without replays or notification.
    if (replays->empty())
        return;
    // The flag is already false here, so observers see the sequence as over before its keystrokes
    // are delivered.
    notify_pending_input(app);
    replay_keystrokes(*replays, app);
}

// --- application keystroke interceptors ---

Subscription App::intercept_keystrokes(
    std::move_only_function<bool(const KeystrokeEvent&, Window&, App&)> interceptor)
{
    auto [subscription, activate] = m_keystroke_interceptors.insert(NoKey{}, std::move(interceptor));
    activate();
    return std::move(subscription);
}

// An interceptor blocks a key by stopping the app's propagation, which dispatch_key_event checks
// afterwards. Its bool result only tells retain whether to keep it, and the flag is not checked
// between interceptors.
void App::run_keystroke_interceptors(const KeystrokeEvent& event, Window& window)
{
    m_keystroke_interceptors.retain(NoKey{}, [&](auto& interceptor) { return interceptor(event, window, *this); });
}

} // namespace rizu
