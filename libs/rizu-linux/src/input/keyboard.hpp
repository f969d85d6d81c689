#pragma once

// Key presses from SDL's key codes and text events to keystrokes. SDL gives
// the character a press types as a separate text event queued right behind
// the key event; the caller peeks it and passes it here as `text`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>

#include "rizu-linux/input/platform_input.hpp"

namespace rizu_linux::input {

Modifiers modifiers_from_sdl(std::uint16_t mod);
bool capslock_from_sdl(std::uint16_t mod);
bool is_modifier_key(SDL_Keycode key);
// "enter", "f5", "pageup" ...; none for keys named by their character.
std::optional<std::string_view> named_key(SDL_Keycode key);
// Printable: at least U+0020 and outside U+007F..U+009F.
bool is_printable(std::string_view text);
// The character shift gives on a US layout for a digit or punctuation key.
std::optional<std::string_view> us_shifted(SDL_Keycode key);

// Whether `text` is what the key types with at most shift or caps lock held,
// so other held modifiers did not change it.
bool is_plain_character(SDL_Keycode key, bool shift, std::string_view text);

struct BuiltKeystroke {
    Keystroke keystroke;
    bool prefer_character_input = false;
};
// None for keys that name nothing (the key is then left unhandled).
std::optional<BuiltKeystroke> build_keystroke(SDL_Keycode key, Modifiers modifiers,
                                              std::optional<std::string_view> text);

// Control characters never reach text input; enter, tab and backspace come as keys.
std::string filter_control_characters(std::string_view text);

// UTF-8 offsets to UTF-16 offsets, for input-method carets given in characters.
std::size_t utf16_length_of_chars(std::string_view utf8, std::size_t chars);

} // namespace rizu_linux::input
