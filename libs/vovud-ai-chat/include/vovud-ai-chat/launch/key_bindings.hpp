#pragma once

// The program's key bindings and application menu. The bindings are data: a
// keystroke text, an action name and an optional key context, in eight
// groups added in launch order. Among bindings of one context depth the one
// added later wins, so the order is part of the behaviour (the second
// "ctrl-backspace" deletes a word, not a character).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <rizu/app.hpp>

namespace vovud_ai_chat::app {

struct BindingEntry {
    std::string_view keystrokes;
    std::string_view action;
    std::optional<std::string_view> context;
};

enum class BindingGroup : std::uint8_t {
    FocusTab = 1,
    TextInput = 2,
    RichText = 3,
    SelectContent = 4,
    MenuContent = 5,
    NewConversationKey = 6,
    NewConversationInput = 7,
    ConversationInput = 8,
};

std::span<const BindingEntry> binding_group(BindingGroup group);

// Builds the group's bindings through the application's action registry and
// appends them to the keymap in order. A keystroke or context text that does
// not parse stops the process. An action whose library is not part of this
// build has no registry entry: its binding is left out with a Warn record.
void bind_keys(rizu::App& app, BindingGroup group);

// "Vovud AI Chat" (About, Services, Quit), "File" (Close Window), "Window".
std::vector<rizu::Menu> app_menus();

} // namespace vovud_ai_chat::app
