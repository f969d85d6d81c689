/*
 * Turns SDL key codes, modifier bits and typed text into the framework's keystrokes.
 * build_keystroke does the main work: it tries the fixed names first, then the US shift table,
 * then the key code as a character, and returns nothing for a key none of them can name, such as a
 * lone modifier. Text is UTF-8 and is walked one code point at a time through next_code_point.
 * Nothing is remembered between calls.
 */
#include "input/keyboard.hpp"

#include "input/utf8.hpp"

#include <array>
#include <utility>

namespace rizu_linux::input {

namespace {

// Leaves out the control ranges 0 to 31 and 127 to 159; a space counts as printable.
bool printable(char32_t cp) { return cp >= 32 && !(cp >= 127 && cp <= 159); }

constexpr std::array<std::pair<SDL_Keycode, std::string_view>, 21> us_shift_table{{
    {SDLK_BACKQUOTE, "~"}, {SDLK_1, "!"}, {SDLK_2, "@"}, {SDLK_3, "#"}, {SDLK_4, "$"}, {SDLK_5, "%"},
    {SDLK_6, "^"}, {SDLK_7, "&"}, {SDLK_8, "*"}, {SDLK_9, "("}, {SDLK_0, ")"}, {SDLK_MINUS, "_"},
    {SDLK_EQUALS, "+"}, {SDLK_LEFTBRACKET, "{"}, {SDLK_RIGHTBRACKET, "}"}, {SDLK_BACKSLASH, "|"},
    {SDLK_SEMICOLON, ":"}, {SDLK_QUOTE, "\""}, {SDLK_COMMA, "<"}, {SDLK_PERIOD, ">"}, {SDLK_SLASH, "?"},
}};

} // namespace

// Each mask covers the left and right key, so either one sets the modifier.
Modifiers modifiers_from_sdl(std::uint16_t mod)
{
    return {.control = (mod & KMOD_CTRL) != 0,
            .alt = (mod & KMOD_ALT) != 0,
            .shift = (mod & KMOD_SHIFT) != 0,
            .platform = (mod & KMOD_GUI) != 0,
            .function = false};
}

bool capslock_from_sdl(std::uint16_t mod) { return (mod & KMOD_CAPS) != 0; }

// Caps lock is not among these; capslock_from_sdl reports its state.
bool is_modifier_key(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

std::optional<std::string_view> named_key(SDL_Keycode key)
{
    switch (key) {
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_SPACE: return "space";
    case SDLK_PAGEUP: return "pageup";
    case SDLK_PAGEDOWN: return "pagedown";
    case SDLK_END: return "end";
    case SDLK_HOME: return "home";
    case SDLK_LEFT: return "left";
    case SDLK_UP: return "up";
    case SDLK_RIGHT: return "right";
    case SDLK_DOWN: return "down";
    case SDLK_INSERT: return "insert";
    case SDLK_DELETE: return "delete";
    case SDLK_APPLICATION:
    case SDLK_MENU: return "menu";
    case SDLK_AC_BACK: return "back";
    case SDLK_AC_FORWARD: return "forward";
    default: break;
    }
    static constexpr std::array<std::string_view, 24> f_keys{
        "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
        "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};
    // SDL numbers F1 to F12 and F13 to F24 in two separate runs, so each needs its own range. F13
    // lands on index 12, "f13".
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return f_keys[key - SDLK_F1];
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return f_keys[12 + (key - SDLK_F13)];
    return std::nullopt;
}

// Only the first code point decides: "a" followed by a newline counts as printable.
bool is_printable(std::string_view text)
{
    if (text.empty())
        return false;
    std::size_t i = 0;
    return printable(next_code_point(text, i));
}

// Knows the US layout only, and no letters: callers handle their case themselves.
std::optional<std::string_view> us_shifted(SDL_Keycode key)
{
    for (auto [code, shifted] : us_shift_table) {
        if (code == key)
            return shifted;
    }
    return std::nullopt;
}

// Tells whether the text is what the key gives with at most shift or caps lock. build_keystroke
// uses a false answer as the sign that another modifier produced the character.
bool is_plain_character(SDL_Keycode key, bool shift, std::string_view text)
{
    // SDL marks keys without a character by the scancode bit. Those, values past Unicode's end and
    // surrogates are refused before the cast to a code point.
    if (key <= 0 || (key & SDLK_SCANCODE_MASK) != 0 || key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF))
        return false;
    const auto cp = static_cast<char32_t>(key);
    if (text == encode_utf8(cp))
        return true;
    // Shift or caps lock on a letter.
    if (cp >= 'a' && cp <= 'z' && text == encode_utf8(cp - ('a' - 'A')))
        return true;
    // Shift-2 with "@" is plain, but with a double quote, as on a German layout, it is not.
    if (shift) {
        if (auto shifted = us_shifted(key))
            return text == *shifted;
    }
    return false;
}

std::optional<BuiltKeystroke> build_keystroke(SDL_Keycode key, Modifiers modifiers,
                                              std::optional<std::string_view> text)
{
    BuiltKeystroke built;
    built.keystroke.modifiers = modifiers;
    // Text that is empty or starts with a control character leaves key_char unset.
    if (text && is_printable(*text)) {
        built.keystroke.key_char = std::string(*text);
        // Only when the held control, alt or super changed the character
        // (AltGr) is the press text; alt-a and super-a stay bindings.
        built.prefer_character_input = (modifiers.control || modifiers.alt || modifiers.platform) &&
                                        !is_plain_character(key, modifiers.shift, *text);
    }

    // Names come before characters: a space would otherwise be named " ", and tab or escape would
    // be refused below as control codes. Shift stays set here, so shift-tab is "tab" with shift.
    if (auto name = named_key(key)) {
        built.keystroke.key = std::string(*name);
        return built;
    }
    if (modifiers.shift) {
        // Under 5 bytes leaves room for any single UTF-8 character; longer or absent text falls
        // back to the table. Shift-1 with "!" becomes "!" without shift. Letters are not in the
        // table, so shift-a goes on below and stays "a" with shift set.
        if (auto shifted = us_shifted(key)) {
            // The produced character names the key, and shift is spent on it.
            built.keystroke.key = built.keystroke.key_char && built.keystroke.key_char->size() < 5
                                      ? *built.keystroke.key_char
                                      : std::string(*shifted);
            built.keystroke.modifiers.shift = false;
            return built;
        }
    }
    // SDL key codes of character keys are their unshifted code points.
    if (key <= 0 || (key & SDLK_SCANCODE_MASK) != 0 || key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF))
        return std::nullopt;
    auto cp = static_cast<char32_t>(key);
    // Only ASCII capitals are folded: code 65 becomes 97, "a".
    if (cp >= 'A' && cp <= 'Z')
        cp += 'a' - 'A';
    if (!printable(cp))
        return std::nullopt;
    built.keystroke.key = encode_utf8(cp);
    return built;
}

std::string filter_control_characters(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Remembers where the character began, so its bytes are copied unchanged rather than
        // encoded again. "a", tab, "b" comes out as "ab"; line breaks are dropped too.
        const std::size_t start = i;
        if (printable(next_code_point(text, i)))
            out.append(text.substr(start, i - start));
    }
    return out;
}

// Counts chars in code points: for "a", U+1F600, "b" and chars 2 the result is 1 + 2 = 3. A count
// past the end gives the length of the whole text.
std::size_t utf16_length_of_chars(std::string_view utf8, std::size_t chars)
{
    std::size_t units = 0;
    std::size_t i = 0;
    for (std::size_t n = 0; n < chars && i < utf8.size(); ++n)
        units += next_code_point(utf8, i) >= 0x10000 ? 2 : 1;
    return units;
}

} // namespace rizu_linux::input
