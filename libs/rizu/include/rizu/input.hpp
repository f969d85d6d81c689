#pragma once

// The input records a platform window hands to its framework window, one per
// user action, and the answer the window gives back. Positions are logical
// pixels from the top-left corner of the client area.
//
// Listeners never see a PlatformInput: they get one concrete record as an
// AnyInputEvent and ignore the record types they do not handle.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <rizu/action.hpp>
#include <rizu/clipboard.hpp>
#include <rizu/geometry.hpp>
#include <rizu/keystroke.hpp>
#include <rizu/type_id.hpp>

namespace rizu {

class App;
class Window;

enum class NavigationDirection : std::uint8_t { Back, Forward };

struct MouseButton {
    enum class Kind : std::uint8_t { Left, Right, Middle, Navigate };
    Kind kind = Kind::Left;
    // Only meaningful for Navigate (the side buttons).
    NavigationDirection direction = NavigationDirection::Back;

    static constexpr MouseButton left() { return {Kind::Left}; }
    static constexpr MouseButton right() { return {Kind::Right}; }
    static constexpr MouseButton middle() { return {Kind::Middle}; }
    static constexpr MouseButton navigate(NavigationDirection d) { return {Kind::Navigate, d}; }
    constexpr bool operator==(const MouseButton& o) const
    {
        return kind == o.kind && (kind != Kind::Navigate || direction == o.direction);
    }
};

// A wheel or touchpad movement, in pixels or in text lines; x is horizontal.
struct ScrollDelta {
    enum class Kind : std::uint8_t { Pixels, Lines };
    Kind kind = Kind::Lines;
    Point<float> delta;

    static ScrollDelta pixels(Point<Pixels> d) { return {Kind::Pixels, {d.x.value, d.y.value}}; }
    static ScrollDelta lines(Point<float> d) { return {Kind::Lines, d}; }
    // Line deltas count `line_height` pixels per line.
    Point<Pixels> pixel_delta(Pixels line_height) const
    {
        float f = kind == Kind::Lines ? line_height.value : 1.0f;
        return {Pixels(delta.x * f), Pixels(delta.y * f)};
    }
    bool operator==(const ScrollDelta&) const = default;
};

enum class TouchPhase : std::uint8_t { Started, Moved, Ended };

struct KeyDownEvent {
    Keystroke keystroke;
    // An auto-repeat of a held key.
    bool is_held = false;
    // When the focused input takes text, the press is text and skips bindings.
    bool prefer_character_input = false;
};

struct KeyUpEvent {
    Keystroke keystroke;
};

struct ModifiersChangedEvent {
    Modifiers modifiers;
    bool capslock = false;
};

struct MouseDownEvent {
    MouseButton button;
    Point<Pixels> position;
    Modifiers modifiers;
    // 1 for a single press, 2 for the second of a quick series, and so on.
    std::size_t click_count = 1;
    // The press also activated the window.
    bool first_mouse = false;
};

struct MouseUpEvent {
    MouseButton button;
    Point<Pixels> position;
    Modifiers modifiers;
    std::size_t click_count = 1;
};

struct MouseMoveEvent {
    Point<Pixels> position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

// The pointer left the client area.
struct MouseExitEvent {
    Point<Pixels> position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

struct ScrollWheelEvent {
    Point<Pixels> position;
    ScrollDelta delta;
    Modifiers modifiers;
    TouchPhase touch_phase = TouchPhase::Moved;
};

// A drag of files from the desktop over the window.
struct FileDropEvent {
    struct Entered {
        Point<Pixels> position;
        // The dragged files, in the order the platform gave them.
        ExternalPaths paths;
    };
    struct Pending {
        Point<Pixels> position;
    };
    struct Submit {
        Point<Pixels> position;
    };
    // The drag left the window or was cancelled.
    struct Exited {};

    std::variant<Entered, Pending, Submit, Exited> state;

    // None for Exited.
    std::optional<Point<Pixels>> position() const;
};

using PlatformInput = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent, MouseUpEvent,
                                   MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, FileDropEvent>;

// One input record with its type erased, as listeners receive it.
struct AnyInputEvent {
    TypeId type;
    const void* event = nullptr;

    template <typename E>
    static AnyInputEvent of(const E& event)
    {
        return {type_id_of<E>(), &event};
    }
    // The record when it is an E, else null.
    template <typename E>
    const E* as() const
    {
        return type == type_id_of<E>() ? static_cast<const E*>(event) : nullptr;
    }
};

// The mouse record of a mouse input (a file drop counts as one), else none.
std::optional<AnyInputEvent> mouse_event(const PlatformInput& input);
// The key record of a key input, else none.
std::optional<AnyInputEvent> keyboard_event(const PlatformInput& input);

// The window's answer to one input.
//
// Contract with the platform window: when `propagate` is false the framework
// consumed the input, and the platform must not turn a consumed key press
// into text (no text-input event for it). This covers a printable key that
// starts or continues a multi-keystroke binding: the window holds the key
// back and, should the sequence not complete, types its character itself
// through the focused input handler; letting the platform type it as well
// would insert it twice. When `default_prevented` is set the platform skips
// its own default handling of the input.
struct DispatchEventResult {
    bool propagate = false;
    bool default_prevented = false;
    bool operator==(const DispatchEventResult&) const = default;
};

// A UTF-16 offset range in the focused text input.
struct Utf16Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Utf16Range&) const = default;
};

// The focused text input's handler of platform input. The platform calls the
// first group from outside any update; the window calls the last two from
// inside its key dispatch, with itself and the application.
class PlatformInputHandler {
public:
    virtual ~PlatformInputHandler() = default;

    virtual std::optional<Utf16Range> selected_text_range() { return std::nullopt; }
    // The window area of the element taking the text, where typing shows:
    // a platform may show changes there ahead of the rest of the frame.
    virtual std::optional<Bounds<Pixels>> element_bounds() const { return std::nullopt; }
    virtual std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range range)
    {
        (void)range;
        return std::nullopt;
    }
    // Replaces the range (none: the marked text or the selection) with `text`.
    virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text)
    {
        (void)range;
        (void)text;
    }
    // Shows `text` as marked (composing) text with the selection inside it.
    virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                                std::optional<Utf16Range> selected)
    {
        (void)range;
        (void)text;
        (void)selected;
    }

    virtual bool accepts_text_input(Window& window, App& app)
    {
        (void)window;
        (void)app;
        return true;
    }
    // Inserts `text` at the current selection.
    virtual void insert_text(std::string_view text, Window& window, App& app)
    {
        (void)text;
        (void)window;
        (void)app;
    }
};

std::string debug_string(const ScrollDelta& delta);
std::string debug_string(const ScrollWheelEvent& event);

} // namespace rizu
