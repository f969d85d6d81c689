/*
 * Checks how keystroke text is parsed into modifiers, a key and an optional typed character, and
 * how the result is printed and matched. The parser is run over a table of accepted texts and a
 * list of rejected ones. Parsed keystrokes are then turned into bindings and compared with
 * hand-built ones that stand for real key presses.
 */
#include <gtest/gtest.h>

#include <rizu/keystroke.hpp>

namespace {

using rizu::Keystroke;
using rizu::Modifiers;

// The braces fill Modifiers by position, so the argument order has to follow the order of its
// fields.
Modifiers mods(bool control, bool alt, bool shift, bool platform = false, bool function = false)
{
    return {control, alt, shift, platform, function};
}

TEST(Keystroke, ParsesModifierWordsKeysAndCharacters)
{
    struct Case {
        const char* text;
        Modifiers modifiers;
        const char* key;
        std::optional<std::string> key_char;
    };
    // An upper-case letter becomes shift plus the lower-case key, so CTRL-A gives control, shift
    // and "a", but before "->" it is kept as written. When only modifier words are given, one of
    // them becomes the key, and not always the last: ctrl-shift gives "shift", while ctrl-alt
    // gives "control". A plus sign does not separate, so cmd+n is one key.
    const Case cases[] = {
        {"ctrl-shift-left", mods(true, false, true), "left", {}},
        {"secondary-enter", mods(true, false, false), "enter", {}},
        {"cmd-c", mods(false, false, false, true), "c", {}},
        {"super-c", mods(false, false, false, true), "c", {}},
        {"win-c", mods(false, false, false, true), "c", {}},
        {"fn-f5", mods(false, false, false, false, true), "f5", {}},
        {"CTRL-A", mods(true, false, true), "a", {}},
        {"Alt-Enter", mods(false, true, false), "enter", {}},
        {"F5", {}, "f5", {}},
        {"enter", {}, "enter", {}},
        {"shift", {}, "shift", {}},
        {"ctrl-shift", mods(true, false, false), "shift", {}},
        {"ctrl-alt", mods(false, true, false), "control", {}},
        {"cmd", {}, "platform", {}},
        {"fn", {}, "function", {}},
        {"ctrl--", mods(true, false, false), "-", {}},
        {"-", {}, "-", {}},
        {"ctrl-", mods(true, false, false), "", {}},
        {"a->b", {}, "a", "b"},
        {"A->b", {}, "A", "b"},
        {"alt-a->å", mods(false, true, false), "a", "å"},
        {"cmd+n", {}, "cmd+n", {}},
    };
    for (const auto& c : cases) {
        auto parsed = Keystroke::parse(c.text);
        // Must be an ASSERT, because the checks after it dereference the result.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text << ": " << rizu::debug_string(*parsed);
        EXPECT_EQ(parsed->key, c.key) << c.text;
        EXPECT_EQ(parsed->key_char, c.key_char) << c.text;
    }
}

// Only one key may follow the modifiers. The error carries the full input rather than the part
// that failed.
TEST(Keystroke, RejectsKeysFollowedByAnotherComponentWithTheWholeText)
{
    for (const char* text : {"a-b", "ctrl-a-b", "a--b", "shift-x-y"}) {
        auto parsed = Keystroke::parse(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        EXPECT_EQ(parsed.error().keystroke, text);
    }
    EXPECT_EQ(rizu::debug_string(Keystroke::parse("a-b").error()), "InvalidKeystrokeError { keystroke: \"a-b\" }");
}

TEST(Keystroke, DebugFormListsFieldsInOrder)
{
    EXPECT_EQ(rizu::debug_string(*Keystroke::parse("ctrl-a->b")),
              "Keystroke { modifiers: Modifiers { control: true, alt: false, shift: false, platform: false, "
              "function: false }, key: \"a\", key_char: Some(\"b\") }");
    EXPECT_EQ(mods(true, false, true).number_of_modifiers(), 2);
    EXPECT_EQ(Modifiers{}.number_of_modifiers(), 0);
}

// The "?" binding has no modifiers, yet it matches shift with "/" because that press types "?".
// Shift with "a" still typing "a" is no such case, so the modifiers must agree. A binding with
// modifiers, like ctrl-a, is not matched through the typed character.
TEST(Keystroke, TypedCharacterMatchesUnmodifiedBindingOfThatCharacter)
{
    auto binding = rizu::KeybindingKeystroke::from_keystroke(*Keystroke::parse("?"));
    EXPECT_EQ(binding.display_key, "?");
    Keystroke shifted_slash{mods(false, false, true), "/", "?"};
    EXPECT_TRUE(binding.should_match(shifted_slash));

    // Without a distinct character only modifiers and key count.
    auto a = rizu::KeybindingKeystroke::from_keystroke(*Keystroke::parse("a"));
    EXPECT_TRUE(a.should_match(Keystroke{{}, "a", "a"}));
    EXPECT_FALSE(a.should_match(Keystroke{mods(false, false, true), "a", "a"}));
    auto ctrl_a = rizu::KeybindingKeystroke::from_keystroke(*Keystroke::parse("ctrl-a"));
    EXPECT_FALSE(ctrl_a.should_match(Keystroke{{}, "x", "a"}));
}

} // namespace
