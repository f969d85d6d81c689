// SDL events of one window turned into framework input and callbacks.

#include <cstdlib>
#include <utility>

#include <xlog/log.hpp>

#include "input/keyboard.hpp"
#include "platform/x11_queries.hpp"
#include "rizu-linux/shell/shell.hpp"
#include "window/window_state.hpp"
#include "window/x11_window_move.hpp"

namespace rizu_linux {

namespace {

// Routes each SDL event by type to a handler that converts device pixels to logical ones, updates
// the window's state and calls the framework through its callback slots. Input goes through
// send_input, whose result says whether the framework took it; key and mouse handlers use that to
// decide on default actions such as typing, moving or maximizing. Handlers share state across
// events: key events record the modifiers that mouse events report, and a left press can arm a
// window move that later motion starts. Size, focus and exposure events lead to renderer resizes,
// appearance checks and frame requests.
constexpr auto events_target = "rizu_linux::events";

// A button outside these five gives nothing, and handle_mouse_button then drops the event before
// it touches the capture or the click count.
std::optional<MouseButton> button_from_sdl(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::left();
    case SDL_BUTTON_RIGHT: return MouseButton::right();
    case SDL_BUTTON_MIDDLE: return MouseButton::middle();
    case SDL_BUTTON_X1: return MouseButton::navigate(NavigationDirection::Back);
    case SDL_BUTTON_X2: return MouseButton::navigate(NavigationDirection::Forward);
    default: return std::nullopt;
    }
}

// The first held button, in the order left, right, middle, back, forward.
std::optional<MouseButton> pressed_button(Uint32 state)
{
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
        // SDL_BUTTON turns a button number into its bit, 1 << (b - 1). A state of 5 holds left (1)
        // and right (4), and left is returned because it is tested first.
        if (state & SDL_BUTTON(b))
            return button_from_sdl(b);
    }
    return std::nullopt;
}

// The text event SDL queued for the key press being handled, if it is next.
std::optional<std::string> peek_text_event()
{
    SDL_Event next;
    // Asks for the head of the queue across the whole type range, not for the first text event, so
    // text queued behind some other event isn't credited to this key. Peeking leaves the event in
    // place, and handle_text_input still receives it unless handle_key drops it.
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT)
        return std::string(next.text.text);
    return std::nullopt;
}

} // namespace

void WindowState::handle_event(const SDL_Event& event)
{
    // Only ever turned on here: a later event that isn't typing leaves an earlier one's mark
    // standing.
    typed |= is_typing_event(event.type);
    switch (event.type) {
    case SDL_WINDOWEVENT:
        handle_window_event(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handle_key(event.key);
        break;
    case SDL_TEXTINPUT:
        handle_text_input(event.text.text);
        break;
    case SDL_TEXTEDITING:
        handle_text_editing(event.edit.text, event.edit.start);
        break;
    case SDL_TEXTEDITING_EXT:
        // A null text is passed on as an empty composition, which ends the one under way. The
        // event's text pointer is dead after the free below, so the caller must not read it or
        // pass the same event in again.
        handle_text_editing(event.editExt.text ? event.editExt.text : "", event.editExt.start);
        // The long composition text belongs to the event's receiver.
        SDL_free(event.editExt.text);
        break;
    case SDL_MOUSEMOTION:
        handle_mouse_motion(event.motion);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        handle_drop(event.drop);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handle_mouse_button(event.button);
        break;
    case SDL_MOUSEWHEEL:
        handle_mouse_wheel(event.wheel);
        break;
    default:
        break;
    }
}

DispatchEventResult WindowState::send_input(PlatformInput input)
{
    // Without a callback nothing handles it.
    return input_cb.call(std::move(input)).value_or(unhandled_input);
}

// The result is true only if the callback raised the renderer's frame count and left
// nothing_pending false. With 41 frames before and 42 after it is true, unless the framework
// reported nothing pending; without a renderer it is false.
bool WindowState::request_frame(bool force, bool present)
{
    if (!sdl || !request_frame_cb.is_set())
        return false;
    if (renderer) {
        renderer->mark_drawable();
        // Asked to present: what the window showed is gone (an exposure).
        if (present)
            renderer->present_whole_next();
    }
    const std::uint64_t before = renderer ? renderer->frames_drawn() : 0;
    // Cleared before the callback, so that the value read afterwards comes from this request and
    // not from an earlier one.
    nothing_pending = false;
    request_frame_cb.call(RequestFrameOptions{.require_presentation = present, .force_render = force});
    // A frame that left nothing pending needs no tick after it.
    return renderer && renderer->frames_drawn() != before && !nothing_pending;
}

bool WindowState::warm_when_idle()
{
    if (!renderer || programs_warm)
        return false;
    const std::uint64_t frames = renderer->frames_drawn();
    // Idle means the count hasn't moved since the last tick and something has been drawn. Ticks
    // that see 0, 1, 1 warm a program only at the third: the first has no frame yet, and the
    // second has a new one.
    const bool idle = frames > 0 && frames == frames_at_tick;
    frames_at_tick = frames;
    if (!idle)
        return false;
    auto warmed = renderer->warm_next_program();
    if (!warmed) {
        XLOG_ERROR(events_target, "Warming a GL program: {}", warmed.error().to_string());
        // A failure ends the warm-up for good, so the same error isn't logged again at each idle
        // tick.
        programs_warm = true;
        return false;
    }
    // A false result means no program was left to link, which finishes the warm-up.
    programs_warm = !*warmed;
    return *warmed;
}

void WindowState::resize_to_drawable(bool resize_renderer)
{
    if (!sdl)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    // An empty drawable counts as one pixel, so neither the renderer nor the logical size is given
    // a zero. A drawable of 1500 by 900 at scale 1.5 gives a logical 1000 by 600.
    w = std::max(w, 1);
    h = std::max(h, 1);
    logical_bounds.size = {rizu::px(static_cast<float>(w) / scale_factor), rizu::px(static_cast<float>(h) / scale_factor)};
    if (!fullscreen && !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED))
        normal_bounds = logical_bounds;
    // The context must be current before the resize. A failure of either step takes the same path
    // and invalidates the devices, and the framework still hears of the new size below.
    if (resize_renderer && renderer) {
        auto resized = renderer->make_current();
        if (resized)
            resized = renderer->resize(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        if (!resized) {
            XLOG_ERROR(events_target, "Failed to resize renderer, invalidating devices: {}", resized.error().to_string());
            platform->invalidate_devices();
        }
    }
    resize_cb.call(logical_bounds.size, scale_factor);
}

void WindowState::refresh_display()
{
    if (!sdl)
        return;
    // Both failures below return with the previous display still in place. Success installs a new
    // object and doesn't alter the old one, so whoever shares the old pointer keeps consistent
    // values.
    const int index = SDL_GetWindowDisplayIndex(sdl);
    if (index < 0) {
        XLOG_ERROR(events_target, "No monitor detected!");
        return;
    }
    auto fresh = LinuxDisplay::from_sdl(index, platform->scale_factor);
    if (!fresh) {
        XLOG_ERROR(events_target, "{}", fresh.error().to_string());
        return;
    }
    display = std::make_shared<LinuxDisplay>(std::move(*fresh));
}

void WindowState::refresh_appearance()
{
    const auto current = shell::system_appearance();
    if (current == appearance)
        return;
    // Stored before the callback, so code that reads the appearance from inside it sees the new
    // value.
    appearance = current;
    appearance_changed_cb.call();
}

void WindowState::close_requested()
{
    // With no callback set, the window closes. The window manager's close request and the close
    // caption button both end up here, so both can be refused.
    if (should_close_cb.call().value_or(true))
        destroy_native();
    else
        // A frame given up for the close is drawn after all.
        request_frame(true, true);
}

void WindowState::handle_window_event(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
        request_frame(false);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The exchange makes this happen at the first exposure only; later ones just present the
        // frame again.
        if (std::exchange(pictured_background, false))
            x11_clear_background(sdl);
        request_frame(false, true);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        logical_bounds.origin = logical(static_cast<float>(event.data1), static_cast<float>(event.data2));
        if (!fullscreen && !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED))
            normal_bounds.origin = logical_bounds.origin;
        // The display is looked up again only once the window's centre leaves the current one. On
        // a display spanning 0 to 1920, a window at x 1800 and 400 wide has its centre at 2000 and
        // triggers the lookup.
        const rizu::Point<rizu::Pixels> centre{logical_bounds.origin.x + logical_bounds.size.width * 0.5f,
                                               logical_bounds.origin.y + logical_bounds.size.height * 0.5f};
        if (!display->bounds().contains(centre))
            refresh_display();
        moved_cb.call();
        break;
    }
    // Taking the callback out of its slot makes request_frame return early. The check for a set
    // slot keeps a repeated minimize event from overwriting the stashed callback with an empty
    // one.
    case SDL_WINDOWEVENT_MINIMIZED:
        // No frames while minimized.
        if (request_frame_cb.is_set())
            stashed_request_frame = request_frame_cb.take();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The stash is emptied as it is put back, so a maximize event that follows a restore finds
        // nothing to set again.
        if (stashed_request_frame)
            request_frame_cb.set(std::exchange(stashed_request_frame, nullptr));
        // The bounds' kind changed, and may arrive after the size did: what
        // reads it (the title bar's maximize button, the saved placement)
        // must see it without waiting for another change.
        moved_cb.call();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The resize comes first, so the frame requested next is drawn at the new size.
        resize_to_drawable(true);
        request_frame(false);
        break;
    case SDL_WINDOWEVENT_ENTER:
        if (!hovered) {
            hovered = true;
            hover_status_cb.call(true);
        }
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // Leaving sends no input event.
        if (hovered) {
            hovered = false;
            hover_status_cb.call(false);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool active = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // Keys may change unseen while another window has them.
        key_event_mod.reset();
        // The task holds the state strongly and so keeps it alive until it has run. It copies the
        // flag because the event is only borrowed for this call.
        platform->spawn([state = shared_from_this(), active] {
            state->active_status_cb.call(active);
            // A cached read: cheap on every focus gain.
            if (active)
                state->refresh_appearance();
        });
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        close_requested();
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        refresh_display();
        break;
    default:
        break;
    }
}

void WindowState::send_modifiers_if_changed(std::uint16_t mod)
{
    const auto modifiers = input::modifiers_from_sdl(mod);
    const bool caps = input::capslock_from_sdl(mod);
    // Both remembered values start empty, and an empty optional equals no value, so the first call
    // always sends.
    if (last_modifiers == modifiers && last_capslock == caps)
        return;
    last_modifiers = modifiers;
    last_capslock = caps;
    send_input(ModifiersChangedEvent{modifiers, caps});
}

Modifiers WindowState::mouse_modifiers() const
{
    return input::modifiers_from_sdl(key_event_mod.value_or(SDL_GetModState()));
}

void WindowState::handle_key(const SDL_KeyboardEvent& event)
{
    // Recorded for releases as well as presses, and before any return below, so the mouse events
    // that follow report the modifiers as of this key.
    key_event_mod = event.keysym.mod;
    const SDL_Keycode key = event.keysym.sym;
    if (input::is_modifier_key(key) || key == SDLK_CAPSLOCK) {
        // Auto-repeats of a held modifier change nothing and send nothing.
        // The event carries the state after this key.
        send_modifiers_if_changed(event.keysym.mod);
        return;
    }
    const auto modifiers = input::modifiers_from_sdl(event.keysym.mod);
    if (event.type == SDL_KEYUP) {
        if (auto built = input::build_keystroke(key, modifiers, std::nullopt))
            send_input(KeyUpEvent{std::move(built->keystroke)});
        return;
    }
    // Read before the framework sees the key, because the text helps to build the keystroke and
    // decides below whether there is an event to drop.
    const auto text = peek_text_event();
    auto built = input::build_keystroke(key, modifiers, text);
    if (!built)
        return;
    // A chord whose modifiers left the character as it is (alt-b, super-c)
    // is a keystroke only, bound or not; AltGr's changed characters are text.
    const bool chord = (modifiers.control || modifiers.alt || modifiers.platform) && !built->prefer_character_input;
    const bool was_handled = handled(KeyDownEvent{std::move(built->keystroke), event.repeat != 0,
                                                  built->prefer_character_input});
    // An unhandled plain b keeps its text event, which types the letter later. An unhandled alt-b
    // that prefers no character input counts as a chord, and its text is dropped.
    if ((was_handled || chord) && text) {
        // A key the framework took types nothing: drop its queued text event.
        SDL_Event dropped;
        SDL_PeepEvents(&dropped, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    }
}

void WindowState::handle_text_input(const char* text)
{
    const std::string filtered = input::filter_control_characters(text);
    if (filtered.empty() || !input_handler)
        return;
    composing = false;
    // The handler is moved out for the call, so a nested text event finds none and returns. It
    // goes back only if the slot is still empty; one installed during the call stays.
    auto handler = std::move(input_handler);
    handler->replace_text_in_range(std::nullopt, filtered);
    if (!input_handler)
        input_handler = std::move(handler);
}

void WindowState::handle_text_editing(const char* text, int start)
{
    if (!input_handler)
        return;
    auto handler = std::move(input_handler);
    const std::string_view composition(text);
    if (composition.empty()) {
        // Composition cancelled or committed: the marked text goes.
        composing = false;
        handler->replace_text_in_range(std::nullopt, "");
    } else {
        if (!composing) {
            // The candidate window opens where the text will go.
            composing = true;
            if (auto range = handler->selected_text_range()) {
                if (auto caret = handler->bounds_for_range(*range))
                    place_ime(*caret);
            }
        }
        // SDL counts the caret in characters; the text input counts UTF-16 units.
        const std::size_t caret =
            input::utf16_length_of_chars(composition, static_cast<std::size_t>(std::max(start, 0)));
        // The same offset twice makes an empty selection, a bare caret. For an ASCII letter
        // followed by an emoji, a start of 2 characters becomes 3, as the emoji takes two UTF-16
        // units. A negative start counts as 0.
        handler->replace_and_mark_text_in_range(std::nullopt, composition, Utf16Range{caret, caret});
    }
    if (!input_handler)
        input_handler = std::move(handler);
}

void WindowState::handle_mouse_motion(const SDL_MouseMotionEvent& event)
{
    if (!hovered) {
        hovered = true;
        hover_status_cb.call(true);
    }
    send_input(MouseMoveEvent{logical(static_cast<float>(event.x), static_cast<float>(event.y)),
                              pressed_button(event.state), mouse_modifiers()});
    // Travel is measured from the press, and passing the tolerance on either axis is enough. With
    // a tolerance of 4, moving 4 pixels keeps waiting and 5 starts the move.
    if (pending_move && (event.state & SDL_BUTTON_LMASK) &&
        (std::abs(event.x - pending_move->x) > click_state.tolerance_width ||
         std::abs(event.y - pending_move->y) > click_state.tolerance_height))
        begin_window_move();
}

void WindowState::begin_window_move()
{
    // Needs a pending move, which the caller has checked. Emptying it here means one press starts
    // at most one move.
    const auto press = *std::exchange(pending_move, std::nullopt);
    // The capture must end before the window manager takes over the drag, since it can't grab a
    // pointer this client still holds.
    SDL_CaptureMouse(SDL_FALSE);
    // Without a manager to move it the drag stays an ordinary one.
    (void)x11_begin_window_move(sdl, press.x, press.y);
}

void WindowState::handle_mouse_button(const SDL_MouseButtonEvent& event)
{
    const auto button = button_from_sdl(event.button);
    if (!button)
        return;
    const auto position = logical(static_cast<float>(event.x), static_cast<float>(event.y));
    // Asked before the event is dispatched, so the area is the one under the pointer before any
    // handler changes the layout. A missing callback and a callback that names no area both become
    // nullopt.
    const auto area = hit_test_cb.call().value_or(std::nullopt);
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        // Releases outside the window still reach it.
        SDL_CaptureMouse(SDL_TRUE);
        // A new press of any known button cancels a move still waiting on an earlier one.
        pending_move.reset();
        const auto count = click_state.press(*button, event.x, event.y, std::chrono::steady_clock::now());
        const bool was_handled = handled(MouseDownEvent{*button, position, mouse_modifiers(), count, false});
        if (caption_buttons.press(*button, area, was_handled))
            return;
        // Only what no element took in a drag area moves the window; a double
        // click there maximises, as window managers do.
        if (was_handled || area != WindowControlArea::Drag || *button != MouseButton::left() || fullscreen)
            return;
        // A third or later click in the same run does nothing here, so a triple click doesn't
        // toggle the window back.
        if (count == 2)
            toggle_maximize();
        else if (count == 1 && is_movable)
            // The move waits for the pointer to travel, so clicks and double clicks stay ours.
            pending_move = PendingMove{event.x, event.y};
        return;
    }
    SDL_CaptureMouse(SDL_FALSE);
    if (*button == MouseButton::left())
        pending_move.reset();
    const bool was_handled =
        handled(MouseUpEvent{*button, position, mouse_modifiers(), click_state.current_count()});
    // No caption action is mapped to Drag, the case that does nothing. The framework has already
    // received the mouse-up by now, so closing or minimizing comes after it.
    switch (caption_buttons.release(*button, area, was_handled).value_or(WindowControlArea::Drag)) {
    case WindowControlArea::Close:
        close_requested();
        break;
    case WindowControlArea::Max:
        toggle_maximize();
        break;
    case WindowControlArea::Min:
        SDL_MinimizeWindow(sdl);
        break;
    case WindowControlArea::Drag:
        break;
    }
}

void WindowState::handle_mouse_wheel(const SDL_MouseWheelEvent& event)
{
    // A flipped device reports reversed signs, so a preciseY of -1.5 becomes 1.5 and both kinds
    // scroll alike.
    const float flip = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    const auto modifiers = mouse_modifiers();
    // SDL's y grows away from the user, as the framework's line delta does.
    const auto delta = input::wheel_lines(event.preciseX * flip, event.preciseY * flip, modifiers.shift, wheel);
    send_input(ScrollWheelEvent{logical(static_cast<float>(event.mouseX), static_cast<float>(event.mouseY)),
                                ScrollDelta{ScrollDelta::Kind::Lines, delta}, modifiers, TouchPhase::Moved});
}

SDL_HitTestResult WindowState::hit_test(const SDL_Point& point)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    // The point and size are in device pixels, so the resize band is scaled to match: 6 logical
    // pixels become 9 at scale 1.5.
    const auto result = input::hit_test({
        .point = {static_cast<float>(point.x), static_cast<float>(point.y)},
        .size = {static_cast<float>(w), static_cast<float>(h)},
        .resize_band = 6.0f * scale_factor,

        .hide_title_bar = hide_title_bar,
        .resizable = is_resizable,
        .maximized = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) != 0,
        .fullscreen = fullscreen,
        .control = hit_test_cb.call().value_or(std::nullopt),
    });
    // No result becomes SDL's draggable area. Title bar presses therefore arrive as ordinary
    // button events, and handle_mouse_button decides whether they move the window.
    switch (result) {
    case input::HitTestResult::Normal: return SDL_HITTEST_NORMAL;
    case input::HitTestResult::ResizeTopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
    case input::HitTestResult::ResizeTop: return SDL_HITTEST_RESIZE_TOP;
    case input::HitTestResult::ResizeTopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case input::HitTestResult::ResizeRight: return SDL_HITTEST_RESIZE_RIGHT;
    case input::HitTestResult::ResizeBottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case input::HitTestResult::ResizeBottom: return SDL_HITTEST_RESIZE_BOTTOM;
    case input::HitTestResult::ResizeBottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case input::HitTestResult::ResizeLeft: return SDL_HITTEST_RESIZE_LEFT;
    }
    return SDL_HITTEST_NORMAL;
}

} // namespace rizu_linux
