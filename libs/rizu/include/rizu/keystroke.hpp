#pragma once

// One key press with the modifiers held at the time, and the text form that
// key bindings are written in: modifier words and a key joined by "-"
// ("ctrl-shift-left", "secondary-enter", "a->b" for a key with its character).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <xstd/error.hpp>

namespace rizu {

struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;
    bool function = false;

    bool operator==(const Modifiers&) const = default;
    int number_of_modifiers() const { return control + alt + shift + platform + function; }
};

std::string debug_string(const Modifiers& modifiers);

// The text that failed to parse as a keystroke, whole.
struct InvalidKeystrokeError {
    std::string keystroke;

    bool operator==(const InvalidKeystrokeError&) const = default;
    xstd::Error to_error() const;
};

std::string debug_string(const InvalidKeystrokeError& error);

struct Keystroke {
    Modifiers modifiers;
    // A lower-case letter or digit, a symbol, a named key ("enter", "f5"), or
    // a modifier's own name for a modifier pressed alone.
    std::string key;
    // What the press types with the current layout and modifiers.
    std::optional<std::string> key_char;

    bool operator==(const Keystroke&) const = default;

    static std::expected<Keystroke, InvalidKeystrokeError> parse(std::string_view text);
};

std::string debug_string(const Keystroke& keystroke);

// The keystroke a binding stores, with how it is shown.
struct KeybindingKeystroke {
    Keystroke keystroke;
    std::string display_key;
    Modifiers display_modifiers;

    bool operator==(const KeybindingKeystroke&) const = default;

    // Display fields copied from the keystroke.
    static KeybindingKeystroke from_keystroke(Keystroke keystroke);
    // Whether a typed keystroke triggers this one: same modifiers and key, or
    // an unmodified binding key equal to the character the press typed.
    bool should_match(const Keystroke& typed) const;
};

} // namespace rizu
