#pragma once

// Translates key bindings written for a US layout into the keys of the
// user's layout: a binding names a key by the character it gives on a US
// keyboard, and the mapper finds the key at that position on the active
// layout. Built once per layout from the unshifted characters of 24 keys.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "rizu-linux/input/platform_input.hpp"

namespace rizu_linux {

struct KeybindingKeystroke {
    Keystroke keystroke;
    Modifiers display_modifiers;
    std::string display_key;
};

class LinuxKeyboardMapper {
public:
    // `unshifted` gives the character a position types without modifiers on
    // the active layout (none when it types none).
    // Key positions are SDL scancodes.
    explicit LinuxKeyboardMapper(std::function<std::optional<char32_t>(int scancode)> unshifted);
    // The mapper of the active SDL layout.
    static LinuxKeyboardMapper from_sdl();

    KeybindingKeystroke map_key_equivalent(Keystroke keystroke, bool use_key_equivalents) const;

private:
    struct Found {
        int scancode;
        bool shifted;
    };
    std::map<std::string, Found> m_key_to_code;
    std::map<int, std::string> m_unshifted;
    std::map<int, std::string> m_shifted;
};

} // namespace rizu_linux
