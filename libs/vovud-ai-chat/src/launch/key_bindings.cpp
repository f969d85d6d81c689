/*
 * Holds the keyboard shortcuts as tables of keystroke, action name and optional context, and turns
 * them into bindings. binding_group picks the table for a group, and bind_keys asks the app's
 * action registry to build each named action before handing the bindings over. Actions must
 * therefore be registered before bind_keys runs, or their rows are left out with a warning.
 * app_menus stands apart: it creates its action objects directly and looks up no names.
 */
#include "vovud-ai-chat/launch/key_bindings.hpp"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "rizu/key_binding.hpp"
#include "xapp/xapp.hpp"
#include "xlog/log.hpp"
#include "xstd/json/value.hpp"
#include "xstd/panic.hpp"

namespace vovud_ai_chat::app {

namespace key_binding_tables {

// These rows name no context, so unlike the text input keys they are not tied to one.
constexpr std::array<BindingEntry, 2> focus_tab{{
    {"tab", "focus_tab::Tab", std::nullopt},
    {"shift-tab", "focus_tab::ShiftTab", std::nullopt},
}};

constexpr std::string_view ti = "TextInput";
// The length must match the rows. A larger number would leave blank entries at the end, which
// bind_keys would look up as an action with an empty name; a smaller one does not compile.
constexpr std::array<BindingEntry, 39> text_input{{
    {"up", "text_input::Up", ti},
    {"down", "text_input::Down", ti},
    {"pageup", "text_input::PageUp", ti},
    {"pagedown", "text_input::PageDown", ti},
    {"left", "text_input::Left", ti},
    {"right", "text_input::Right", ti},
    {"home", "text_input::Home", ti},
    {"end", "text_input::End", ti},
    {"ctrl-left", "text_input::StartWord", ti},
    {"ctrl-right", "text_input::EndWord", ti},
    {"ctrl-home", "text_input::Home", ti},
    {"ctrl-end", "text_input::End", ti},
    {"shift-left", "text_input::SelectLeft", ti},
    {"shift-right", "text_input::SelectRight", ti},
    {"shift-up", "text_input::SelectUp", ti},
    {"shift-down", "text_input::SelectDown", ti},
    {"shift-home", "text_input::SelectHome", ti},
    {"shift-end", "text_input::SelectEnd", ti},
    {"ctrl-shift-left", "text_input::SelectStartWord", ti},
    {"ctrl-shift-right", "text_input::SelectEndWord", ti},
    {"ctrl-shift-home", "text_input::SelectHome", ti},
    {"ctrl-shift-end", "text_input::SelectEnd", ti},
    {"ctrl-a", "text_input::SelectAll", ti},
    {"cmd-c", "text_input::Copy", ti},
    {"ctrl-c", "text_input::Copy", ti},
    {"ctrl-x", "text_input::Cut", ti},
    {"ctrl-v", "text_input::Paste", ti},
    {"ctrl-z", "text_input::Undo", ti},
    {"ctrl-y", "text_input::Redo", ti},
    {"backspace", "text_input::Backspace", ti},
    {"shift-backspace", "text_input::Backspace", ti},
    {"ctrl-backspace", "text_input::Backspace", ti},
    {"delete", "text_input::Delete", ti},
    {"shift-delete", "text_input::Delete", ti},
    {"ctrl-delete", "text_input::Delete", ti},
    // Added after the plain forms above, so these win.
    {"ctrl-backspace", "text_input::DeleteStartWord", ti},
    {"ctrl-delete", "text_input::DeleteEndWord", ti},
    {"shift-enter", "text_input::ShiftEnter", ti},
    {"secondary-enter", "text_input::SecondaryEnter", ti},
}};

// Ctrl+C is also in the text input table; the context tells the two apart.
constexpr std::array<BindingEntry, 2> rich_text{{
    {"ctrl-c", "rich_text::Copy", "RichText"},
    {"ctrl-shift-c", "rich_text::CopyRichText", "RichText"},
}};

// Up and Down are bound in the text input and menu tables as well, so these rows depend on their
// context to apply to an open select.
constexpr std::array<BindingEntry, 3> select_content{{
    {"up", "select::SelectPrevious", "SelectContent"},
    {"down", "select::SelectNext", "SelectContent"},
    {"escape", "select::Cancel", "SelectContent"},
}};

constexpr std::array<BindingEntry, 3> menu_content{{
    {"up", "menu::SelectPrevious", "MenuContent"},
    {"down", "menu::SelectNext", "MenuContent"},
    {"escape", "menu::Cancel", "MenuContent"},
}};

// The keystroke reader takes "+" as a modifier separator too, so this is
// Super+N.
constexpr std::array<BindingEntry, 1> new_conversation{{
    {"cmd+n", "ai_chat_window::NewConversation", std::nullopt},
}};

// The text input table has Shift+Enter and the secondary Enter but no plain Enter, which leaves
// that key to this table and the next one.
constexpr std::array<BindingEntry, 1> new_conversation_input{{
    {"enter", "new_conversation_input::Send", "NewConversationInput"},
}};

constexpr std::array<BindingEntry, 1> conversation_input{{
    {"enter", "conversation_input::Send", "ConversationInput"},
}};

} // namespace key_binding_tables

// The span points into a constexpr table that lives as long as the program, so callers may keep it
// and own nothing.
std::span<const BindingEntry> binding_group(BindingGroup group)
{
    using namespace key_binding_tables;
    // There is no default case, which lets the compiler warn when a new group has no table here.
    switch (group) {
    case BindingGroup::FocusTab: return focus_tab;
    case BindingGroup::TextInput: return text_input;
    case BindingGroup::RichText: return rich_text;
    case BindingGroup::SelectContent: return select_content;
    case BindingGroup::MenuContent: return menu_content;
    case BindingGroup::NewConversationKey: return new_conversation;
    case BindingGroup::NewConversationInput: return new_conversation_input;
    case BindingGroup::ConversationInput: return conversation_input;
    }
    // Reached for a value outside the cases above; the empty span makes bind_keys add no bindings.
    return {};
}

void bind_keys(rizu::App& app, BindingGroup group)
{
    std::vector<rizu::KeyBinding> bindings;
    std::vector<std::string_view> missing;
    for (const auto& entry : binding_group(group)) {
        // The tables have no column for parameters, so each action is built from a default JSON
        // value.
        auto action = app.actions().build_action(entry.action, xstd::json::Value());
        if (!action) {
            // Several rows can share an action: text_input::Backspace is in its table three times,
            // but would be named once in the warning.
            if (std::ranges::find(missing, entry.action) == missing.end())
                missing.push_back(entry.action);
            continue;
        }
        // Table order is kept, because a later row for the same keystroke and context has to win
        // over an earlier one.
        bindings.push_back(rizu::KeyBinding::make_boxed(entry.keystrokes, std::move(*action), entry.context));
    }
    if (!missing.empty())
        XLOG_WARN("vovud_ai_chat::app::key_bindings", "bindings left out, no such action: {}",
                  fmt::join(missing, ", "));
    app.bind_keys(std::move(bindings));
}

std::vector<rizu::Menu> app_menus()
{
    using rizu::MenuItem;
    return {
        rizu::Menu{"Vovud AI Chat",
                   {MenuItem::action_item("About Vovud AI Chat\u2026", std::make_shared<xapp::About>()),
                    MenuItem::separator(), MenuItem::system_menu("Services", rizu::SystemMenuKind::Services),
                    MenuItem::separator(), MenuItem::action_item("Quit", std::make_shared<xapp::Quit>())}},
        rizu::Menu{"File", {MenuItem::action_item("Close Window", std::make_shared<xapp::CloseWindow>())}},
        rizu::Menu{"Window", {}},
    };
}

} // namespace vovud_ai_chat::app
