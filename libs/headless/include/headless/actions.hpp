#pragma once

// The action types of the unstyled components: unit commands that key
// bindings fire and the components' listeners answer. `register_actions`
// adds all 58 to the program's list at start-up; `default_key_bindings` gives
// the bindings of the "TextInput" key context.

#include <string_view>
#include <vector>

#include <rizu/action.hpp>
#include <rizu/action_registry.hpp>
#include <rizu/key_binding.hpp>

#define HEADLESS_ACTION(ns, Name)                                                \
    struct Name : rizu::ActionBase<Name> {                                       \
        static constexpr std::string_view action_name = #ns "::" #Name;          \
    }

namespace headless {

namespace text_input {
HEADLESS_ACTION(text_input, Backspace);
HEADLESS_ACTION(text_input, Copy);
HEADLESS_ACTION(text_input, Cut);
HEADLESS_ACTION(text_input, Delete);
HEADLESS_ACTION(text_input, DeleteEndLine);
HEADLESS_ACTION(text_input, DeleteEndWord);
HEADLESS_ACTION(text_input, DeleteStartLine);
HEADLESS_ACTION(text_input, DeleteStartWord);
HEADLESS_ACTION(text_input, Down);
HEADLESS_ACTION(text_input, End);
HEADLESS_ACTION(text_input, EndLine);
HEADLESS_ACTION(text_input, EndWord);
HEADLESS_ACTION(text_input, Enter);
HEADLESS_ACTION(text_input, Home);
HEADLESS_ACTION(text_input, Left);
HEADLESS_ACTION(text_input, PageDown);
HEADLESS_ACTION(text_input, PageUp);
HEADLESS_ACTION(text_input, Paste);
HEADLESS_ACTION(text_input, Redo);
HEADLESS_ACTION(text_input, Right);
HEADLESS_ACTION(text_input, SecondaryEnter);
HEADLESS_ACTION(text_input, SelectAll);
HEADLESS_ACTION(text_input, SelectDown);
HEADLESS_ACTION(text_input, SelectEnd);
HEADLESS_ACTION(text_input, SelectEndLine);
HEADLESS_ACTION(text_input, SelectEndWord);
HEADLESS_ACTION(text_input, SelectHome);
HEADLESS_ACTION(text_input, SelectLeft);
HEADLESS_ACTION(text_input, SelectRight);
HEADLESS_ACTION(text_input, SelectStartLine);
HEADLESS_ACTION(text_input, SelectStartWord);
HEADLESS_ACTION(text_input, SelectUp);
HEADLESS_ACTION(text_input, ShiftEnter);
HEADLESS_ACTION(text_input, ShowCharacterPalette);
HEADLESS_ACTION(text_input, StartLine);
HEADLESS_ACTION(text_input, StartWord);
HEADLESS_ACTION(text_input, TextChanged);
HEADLESS_ACTION(text_input, Undo);
HEADLESS_ACTION(text_input, Up);
} // namespace text_input

namespace menu {
HEADLESS_ACTION(menu, SelectFirst);
HEADLESS_ACTION(menu, SelectLast);
HEADLESS_ACTION(menu, SelectNext);
HEADLESS_ACTION(menu, SelectPrevious);
HEADLESS_ACTION(menu, Cancel);
} // namespace menu

namespace select {
HEADLESS_ACTION(select, SelectFirst);
HEADLESS_ACTION(select, SelectLast);
HEADLESS_ACTION(select, SelectNext);
HEADLESS_ACTION(select, SelectPrevious);
HEADLESS_ACTION(select, Cancel);
} // namespace select

namespace table {
HEADLESS_ACTION(table, SelectNextRow);
HEADLESS_ACTION(table, SelectNextColumn);
HEADLESS_ACTION(table, SelectPreviousRow);
HEADLESS_ACTION(table, SelectPreviousColumn);
HEADLESS_ACTION(table, Cancel);
} // namespace table

namespace dialog_content {
HEADLESS_ACTION(dialog_content, Cancel);
}
namespace drawer_content {
HEADLESS_ACTION(drawer_content, Cancel);
}
namespace rich_text {
HEADLESS_ACTION(rich_text, Copy);
HEADLESS_ACTION(rich_text, CopyRichText);
} // namespace rich_text

// Adds the 58 action types to the program-wide list.
void register_actions(rizu::ActionRegistrations& list);

// The default bindings of the "TextInput" key context, in keymap order: of
// two bindings of one keystroke the later is tried first.
std::vector<rizu::KeyBinding> default_key_bindings();

} // namespace headless

#undef HEADLESS_ACTION
