/*
 * Checks how SDL key events become keystrokes and how the text that comes with them is classified
 * and measured. The main test is a table run through build_keystroke, which takes a key, the held
 * modifiers and any text typed, and returns no value when the key has no name. The remaining tests
 * cover the modifier masks, the filtering of control characters and the conversion of caret
 * positions to UTF-16 units.
 */
#include <gtest/gtest.h>

#include "input/keyboard.hpp"

namespace rizu_linux::input {
namespace {

// One row of the table: the first fields are the label and the input, the rest the expected
// result.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    Modifiers modifiers;
    // No value means the key press typed nothing, as with enter or a control combination.
    std::optional<const char*> text;
    // Expected keystroke; an empty key means no keystroke.
    const char* key_name;
    // Differs from the input where shift has been used up in naming the key: shift-1 becomes "!"
    // with no modifiers, while shift-a stays "a" with shift.
    Modifiers expected_modifiers;
    std::optional<const char*> key_char;
    // True where the text is a character that the modifiers produced through the layout, as
    // ctrl-alt-q typing "@" or alt-e typing the euro sign. It stays false when alt leaves the
    // key's ordinary character, such as "b", "B" or "!", so those remain bindings.
    bool prefer_character_input;
};

constexpr Modifiers none{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.control = true};
constexpr Modifiers ctrl_shift{.control = true, .shift = true};
constexpr Modifiers ctrl_alt{.control = true, .alt = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers super{.platform = true};
constexpr Modifiers alt_shift{.alt = true, .shift = true};

TEST(BuildKeystroke, KeyTable)
{
    // Key name and key char are separate results. Ctrl-shift-2 without text is still named "@",
    // keeps only control and has no key char; space is named "space" but keeps " " as its key
    // char.
    const KeyCase cases[] = {
        {"letter", SDLK_a, none, "a", "a", none, "a", false},
        {"shifted letter keeps shift", SDLK_a, shift, "A", "a", shift, "A", false},
        {"shifted digit names the produced character", SDLK_1, shift, "!", "!", none, "!", false},
        {"shifted digit without text uses the US table", SDLK_2, ctrl_shift, std::nullopt, "@", ctrl, std::nullopt, false},
        {"shifted punctuation", SDLK_SEMICOLON, shift, ":", ":", none, ":", false},
        {"control letter types nothing", SDLK_a, ctrl, std::nullopt, "a", ctrl, std::nullopt, false},
        {"AltGr character prefers text", SDLK_q, ctrl_alt, "@", "q", ctrl_alt, "@", true},
        {"alt letter is a binding", SDLK_b, alt, "b", "b", alt, "b", false},
        {"super letter is a binding", SDLK_k, super, "k", "k", super, "k", false},
        {"alt shift letter is a binding", SDLK_b, alt_shift, "B", "b", alt_shift, "B", false},
        {"alt shift digit is a binding", SDLK_1, alt_shift, "!", "!", alt, "!", false},
        {"alt character from the layout prefers text", SDLK_e, alt, "\xe2\x82\xac", "e", alt, "\xe2\x82\xac", true},
        {"enter", SDLK_RETURN, none, std::nullopt, "enter", none, std::nullopt, false},
        {"keypad enter", SDLK_KP_ENTER, none, std::nullopt, "enter", none, std::nullopt, false},
        {"space keeps its text", SDLK_SPACE, none, " ", "space", none, " ", false},
        {"f24", SDLK_F24, none, std::nullopt, "f24", none, std::nullopt, false},
        {"f5", SDLK_F5, none, std::nullopt, "f5", none, std::nullopt, false},
        {"application key", SDLK_APPLICATION, none, std::nullopt, "menu", none, std::nullopt, false},
        {"browser back", SDLK_AC_BACK, none, std::nullopt, "back", none, std::nullopt, false},
        {"non-ASCII layout key", 0xE4 /* ä */, none, "\xc3\xa4", "\xc3\xa4", none, "\xc3\xa4", false},
        {"control character text is no key char", SDLK_b, none, "\x02", "b", none, std::nullopt, false},
        {"scancode-only key names nothing", SDLK_VOLUMEUP, none, std::nullopt, "", none, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = build_keystroke(c.key, c.modifiers,
                                     c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
        // There is no keystroke to inspect in such a row, so the loop moves on before the
        // dereferences below.
        if (std::string_view(c.key_name).empty()) {
            EXPECT_FALSE(built);
            continue;
        }
        // An assertion rather than an expectation, because the lines below dereference the result.
        ASSERT_TRUE(built);
        EXPECT_EQ(built->keystroke.key, c.key_name);
        EXPECT_EQ(built->keystroke.modifiers, c.expected_modifiers);
        EXPECT_EQ(built->keystroke.key_char,
                  c.key_char ? std::optional<std::string>(*c.key_char) : std::nullopt);
        EXPECT_EQ(built->prefer_character_input, c.prefer_character_input);
    }
}

TEST(Keyboard, ModifiersAndPrintableText)
{
    // Left and right variants of a key give the same modifier.
    EXPECT_EQ(modifiers_from_sdl(KMOD_LCTRL | KMOD_RSHIFT), (Modifiers{.control = true, .shift = true}));
    EXPECT_EQ(modifiers_from_sdl(KMOD_RGUI).number_of_modifiers(), 1);
    EXPECT_TRUE(capslock_from_sdl(KMOD_CAPS));
    EXPECT_TRUE(is_modifier_key(SDLK_RALT));
    // Caps lock is reported through capslock_from_sdl as a state and does not count as a modifier
    // key.
    EXPECT_FALSE(is_modifier_key(SDLK_CAPSLOCK));

    EXPECT_TRUE(is_printable(" "));
    EXPECT_FALSE(is_printable("\x7f"));
    EXPECT_FALSE(is_printable("\xc2\x85")); // U+0085, a C1 control
    // U+00A0 is the first character past the C1 controls, which end at U+009F.
    EXPECT_TRUE(is_printable("\xc2\xa0"));
    // Filtering works on whole characters: the emoji's trailing bytes 9f, 98 and 80 would look
    // like C1 controls if judged one by one.
    EXPECT_EQ(filter_control_characters("a\tb\r\n\xf0\x9f\x98\x80"), "ab\xf0\x9f\x98\x80");
}

TEST(Keyboard, CaretCharactersToUtf16Units)
{
    // "a", "é" (one unit), "😀" (two units), "b"
    const std::string_view text = "a\xc3\xa9\xf0\x9f\x98\x80" "b";
    // The count is in characters, not bytes. The string has 8 bytes and 4 characters; three
    // characters give 1 + 1 + 2 = 4 units, and the whole string gives 5.
    EXPECT_EQ(utf16_length_of_chars(text, 0), 0u);
    EXPECT_EQ(utf16_length_of_chars(text, 2), 2u);
    EXPECT_EQ(utf16_length_of_chars(text, 3), 4u);
    EXPECT_EQ(utf16_length_of_chars(text, 10), 5u) << "a caret past the end stops at the end";
}

} // namespace
} // namespace rizu_linux::input
