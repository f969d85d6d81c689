#pragma once

// The input records a Linux window hands to its input callback, one per user
// action, with positions in logical pixels from the top-left of the client
// area. They follow the framework's input records field for field so the
// window layer can pass them on unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <rizu/geometry.hpp>
#include <rizu/keystroke.hpp>

namespace rizu_linux {

// The framework's own keystroke types, so that key records reach the keymap
// unchanged.
using Modifiers = rizu::Modifiers;
using Keystroke = rizu::Keystroke;

enum class NavigationDirection : std::uint8_t { Back, Forward };

struct MouseButton {
    enum class Kind : std::uint8_t { Left, Right, Middle, Navigate };
    Kind kind = Kind::Left;
    NavigationDirection direction = NavigationDirection::Back;

    static MouseButton left() { return {Kind::Left}; }
    static MouseButton right() { return {Kind::Right}; }
    static MouseButton middle() { return {Kind::Middle}; }
    static MouseButton navigate(NavigationDirection d) { return {Kind::Navigate, d}; }
    bool operator==(const MouseButton& o) const
    {
        return kind == o.kind && (kind != Kind::Navigate || direction == o.direction);
    }
};

struct ScrollDelta {
    enum class Kind : std::uint8_t { Pixels, Lines };
    Kind kind = Kind::Lines;
    rizu::Point<float> delta;
};

enum class TouchPhase : std::uint8_t { Started, Moved, Ended };

struct KeyDownEvent {
    Keystroke keystroke;
    bool is_held = false;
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
    rizu::Point<rizu::Pixels> position;
    Modifiers modifiers;
    std::size_t click_count = 1;
    bool first_mouse = false;
};
struct MouseUpEvent {
    MouseButton button;
    rizu::Point<rizu::Pixels> position;
    Modifiers modifiers;
    std::size_t click_count = 1;
};
struct MouseMoveEvent {
    rizu::Point<rizu::Pixels> position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};
struct MouseExitEvent {
    rizu::Point<rizu::Pixels> position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};
struct ScrollWheelEvent {
    rizu::Point<rizu::Pixels> position;
    ScrollDelta delta;
    Modifiers modifiers;
    TouchPhase touch_phase = TouchPhase::Moved;
};
struct FileDropEvent {
    enum class Kind : std::uint8_t { Entered, Pending, Submit, Exited };
    Kind kind = Kind::Exited;
    rizu::Point<rizu::Pixels> position;
    std::vector<std::string> paths;
};

using PlatformInput = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent, MouseUpEvent,
                                   MouseMoveEvent, MouseExitEvent, ScrollWheelEvent, FileDropEvent>;

struct DispatchEventResult {
    // No handler stopped the input.
    bool propagate = true;
    bool default_prevented = false;
};

struct RequestFrameOptions {
    bool require_presentation = false;
    bool force_render = false;
};

// What the framework says lies under a point of a custom title bar.
enum class WindowControlArea : std::uint8_t { Drag, Close, Max, Min };

// A UTF-16 offset range in the focused text input.
struct Utf16Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Utf16Range&) const = default;
};

// The focused text input, installed by the framework. Main thread only.
class PlatformInputHandler {
public:
    virtual ~PlatformInputHandler() = default;
    virtual std::optional<Utf16Range> selected_text_range() = 0;
    virtual std::optional<rizu::Bounds<rizu::Pixels>> bounds_for_range(Utf16Range range) = 0;
    // Replaces the range (none: the marked text or selection) with `text`.
    virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) = 0;
    // Shows `text` as marked (composing) text with the selection inside it.
    virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                                std::optional<Utf16Range> selected) = 0;
};

} // namespace rizu_linux
