/*
 * Rewrites a keybinding's keystroke into the character the current layout types, with the shift it
 * needs kept apart for display. The constructor asks once for the unshifted character of a fixed
 * set of key positions and fills three tables from the answers: text to position, position to
 * unshifted text and position to shifted text. map_key_equivalent first finds a position for the
 * key, then reads the result back from the two position tables. Nothing here refreshes the tables,
 * so a mapper describes the layout as it was when built.
 */
#include "rizu-linux/input/keyboard_mapper.hpp"

#include <SDL.h>

#include <array>

#include <xlog/log.hpp>

#include "input/utf8.hpp"

namespace rizu_linux {

namespace {

constexpr auto keyboard_mapper_log = "rizu_linux::keyboard";

struct UsKey {
    int scancode;
    std::string_view unshifted;
    std::string_view shifted;
};

// What each position types on a US layout, unshifted and with shift.
constexpr std::array<UsKey, 21> us_keys{{
    {SDL_SCANCODE_GRAVE, "`", "~"},        {SDL_SCANCODE_1, "1", "!"},         {SDL_SCANCODE_2, "2", "@"},
    {SDL_SCANCODE_3, "3", "#"},            {SDL_SCANCODE_4, "4", "$"},         {SDL_SCANCODE_5, "5", "%"},
    {SDL_SCANCODE_6, "6", "^"},            {SDL_SCANCODE_7, "7", "&"},         {SDL_SCANCODE_8, "8", "*"},
    {SDL_SCANCODE_9, "9", "("},            {SDL_SCANCODE_0, "0", ")"},         {SDL_SCANCODE_MINUS, "-", "_"},
    {SDL_SCANCODE_EQUALS, "=", "+"},       {SDL_SCANCODE_LEFTBRACKET, "[", "{"}, {SDL_SCANCODE_RIGHTBRACKET, "]", "}"},
    {SDL_SCANCODE_BACKSLASH, "\\", "|"},   {SDL_SCANCODE_SEMICOLON, ";", ":"}, {SDL_SCANCODE_APOSTROPHE, "'", "\""},
    {SDL_SCANCODE_COMMA, ",", "<"},        {SDL_SCANCODE_PERIOD, ".", ">"},    {SDL_SCANCODE_SLASH, "/", "?"},
}};

// The positions the mapper reads, in this order (later entries of the same text win).
constexpr std::array<int, 24> mapped_positions{
    SDL_SCANCODE_GRAVE, SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS, SDL_SCANCODE_LEFTBRACKET,
    SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE,
    SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_NONUSBACKSLASH,
    SDL_SCANCODE_NONUSHASH, SDL_SCANCODE_INTERNATIONAL1, SDL_SCANCODE_0, SDL_SCANCODE_1,
    SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
    SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9,
};

// Text for the error logs; the debug format quotes and escapes the key texts, so a space or
// control character stays visible.
std::string describe(const Keystroke& k)
{
    return fmt::format("Keystroke {{ modifiers: Modifiers {{ control: {}, alt: {}, shift: {}, platform: {}, function: "
                       "{} }}, key: {:?}, key_char: {} }}",
                       k.modifiers.control, k.modifiers.alt, k.modifiers.shift, k.modifiers.platform,
                       k.modifiers.function, k.key, k.key_char ? fmt::format("Some({:?})", *k.key_char) : "None");
}

} // namespace

LinuxKeyboardMapper::LinuxKeyboardMapper(std::function<std::optional<char32_t>(int scancode)> unshifted)
{
    for (int position : mapped_positions) {
        auto cp = unshifted(position);
        // encode_utf8 checks nothing itself, so zero, surrogates and values past U+10FFFF must be
        // dropped here. A skipped position gets no entry in any table.
        if (!cp || *cp == 0 || (*cp >= 0xD800 && *cp <= 0xDFFF) || *cp > 0x10FFFF)
            continue;
        // Folds ASCII capitals only: a position reported as 'Q' is stored as "q".
        if (*cp >= 'A' && *cp <= 'Z')
            *cp += 'a' - 'A';
        const std::string text = input::encode_utf8(*cp);
        m_key_to_code[text] = {position, false};
        m_unshifted[position] = text;
        // SDL tells no shifted characters: a position that types what it
        // types on a US layout is taken to shift as it does there.
        for (const auto& us : us_keys) {
            // On a French layout the 1 position types "&", not "1", so "!" is not recorded for it
            // and m_shifted gets no entry.
            if (us.scancode == position && us.unshifted == text) {
                m_key_to_code[std::string(us.shifted)] = {position, true};
                m_shifted[position] = std::string(us.shifted);
            }
        }
    }
}

LinuxKeyboardMapper LinuxKeyboardMapper::from_sdl()
{
    return LinuxKeyboardMapper([](int scancode) -> std::optional<char32_t> {
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        // SDL sets this mask bit on key codes that stand for no character, and 0 is its unknown
        // key.
        if (key <= 0 || (key & SDLK_SCANCODE_MASK) != 0)
            return std::nullopt;
        return static_cast<char32_t>(key);
    });
}

KeybindingKeystroke LinuxKeyboardMapper::map_key_equivalent(Keystroke keystroke, bool use_key_equivalents) const
{
    std::optional<Found> found;
    // With equivalents the key names a US position, whatever the layout types there: on a German
    // layout "[" becomes "ü". Without them the key is looked up by what the layout itself types.
    if (use_key_equivalents) {
        for (const auto& us : us_keys) {
            if (us.unshifted == keystroke.key)
                found = Found{us.scancode, false};
            else if (us.shifted == keystroke.key)
                found = Found{us.scancode, true};
        }
    } else if (auto it = m_key_to_code.find(keystroke.key); it != m_key_to_code.end()) {
        found = it->second;
    }
    // Keys outside the tables, such as "enter", come back untouched, with shift still among their
    // modifiers.
    if (!found)
        return {keystroke, keystroke.modifiers, keystroke.key};

    if (found->shifted && keystroke.modifiers.shift)
        XLOG_WARN(keyboard_mapper_log, "Keystroke '{}' has both shift and a shifted key, this is likely a bug", keystroke.key);
    // Shift moves out of the keystroke and into its character. On a US layout shift with "[" gives
    // the key "{" without shift, while the display part keeps shift and "["; a plain "{" ends the
    // same.
    const bool shift = found->shifted || keystroke.modifiers.shift;
    keystroke.modifiers.shift = false;
    Modifiers display = keystroke.modifiers;
    display.shift = shift;

    auto unshifted = m_unshifted.find(found->scancode);
    // Only the US lookup can miss here, as each position in m_key_to_code also has an entry in
    // m_unshifted.
    if (unshifted == m_unshifted.end()) {
        XLOG_ERROR(keyboard_mapper_log, "Failed to map key equivalent '{}' to a valid key", describe(keystroke));
        return {keystroke, display, keystroke.key};
    }
    if (shift) {
        auto shifted = m_shifted.find(found->scancode);
        if (shifted == m_shifted.end()) {
            XLOG_ERROR(keyboard_mapper_log, "Failed to map keystroke {} with virtual key '{}' to a shifted key",
                       describe(keystroke), found->scancode);
            return {keystroke, display, unshifted->second};
        }
        keystroke.key = shifted->second;
    } else {
        keystroke.key = unshifted->second;
    }
    return {keystroke, display, unshifted->second};
}

} // namespace rizu_linux
