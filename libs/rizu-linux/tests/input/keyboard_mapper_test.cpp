#include <gtest/gtest.h>

#include <SDL.h>

#include "rizu-linux/input/keyboard_mapper.hpp"

namespace rizu_linux {
namespace {

// A US layout, and a German one where the US "-" and ";" positions type ß and ö.
std::optional<char32_t> us(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_MINUS: return U'-';
    case SDL_SCANCODE_SEMICOLON: return U';';
    case SDL_SCANCODE_2: return U'2';
    case SDL_SCANCODE_SLASH: return U'/';
    default: return std::nullopt;
    }
}
std::optional<char32_t> german(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_MINUS: return U'\u00df';
    case SDL_SCANCODE_SEMICOLON: return U'\u00f6';
    case SDL_SCANCODE_2: return U'2';
    case SDL_SCANCODE_SLASH: return U'-';
    default: return std::nullopt;
    }
}

Keystroke key(std::string k, Modifiers m = {}) { return {m, std::move(k), std::nullopt}; }

TEST(KeyboardMapper, KeyEquivalentsFollowTheKeyPosition)
{
    LinuxKeyboardMapper mapper(german);
    // ctrl-; on a US keyboard is ctrl-ö at the same place on a German one.
    auto mapped = mapper.map_key_equivalent(key(";", {.control = true}), true);
    EXPECT_EQ(mapped.keystroke.key, "\xc3\xb6");
    EXPECT_EQ(mapped.keystroke.modifiers, (Modifiers{.control = true}));
    EXPECT_EQ(mapped.display_key, "\xc3\xb6");

    // The at sign is shift-2 at that position; the display shows shift.
    auto at = LinuxKeyboardMapper(us).map_key_equivalent(key("@", {.control = true}), true);
    EXPECT_EQ(at.keystroke.key, "@");
    EXPECT_FALSE(at.keystroke.modifiers.shift);
    EXPECT_TRUE(at.display_modifiers.shift);
    EXPECT_EQ(at.display_key, "2");
}

TEST(KeyboardMapper, WithoutKeyEquivalentsKeysAreLookedUpOnTheLayout)
{
    LinuxKeyboardMapper mapper(german);
    auto dash = mapper.map_key_equivalent(key("-", {.control = true}), false);
    EXPECT_EQ(dash.keystroke.key, "-") << "the German '-' key names itself";
    EXPECT_EQ(dash.display_key, "-");

    auto unknown = mapper.map_key_equivalent(key("f5", {.alt = true}), false);
    EXPECT_EQ(unknown.keystroke, key("f5", {.alt = true})) << "keys off the table stay as they are";
    EXPECT_EQ(unknown.display_modifiers, (Modifiers{.alt = true}));

    // A position whose shifted character is unknown keeps the unshifted key.
    auto shifted = mapper.map_key_equivalent(key("\xc3\x9f", {.shift = true}), false);
    EXPECT_EQ(shifted.keystroke.key, "\xc3\x9f");
    EXPECT_TRUE(shifted.display_modifiers.shift);
    EXPECT_FALSE(shifted.keystroke.modifiers.shift);
}

} // namespace
} // namespace rizu_linux
