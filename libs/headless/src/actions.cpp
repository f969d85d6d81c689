/*
 * Lists the action types of the unstyled components and supplies the default keys of the text
 * input. The two functions do not call each other: one adds action types to a registration list,
 * the other returns bindings for its caller to install. Neither finds actions by itself, so a new
 * action has to be added by hand to the first, and to the second if it needs a key.
 */
#include "headless/actions.hpp"

#include <xstd/panic.hpp>

namespace headless {

// Text input actions are named bare through the using directive. The rest stay qualified because
// their names repeat between namespaces: Cancel, SelectNext and Copy each exist more than once.
void register_actions(rizu::ActionRegistrations& list)
{
    using namespace text_input;
    list.add<Backspace, Copy, Cut, Delete, DeleteEndLine, DeleteEndWord, DeleteStartLine, DeleteStartWord, Down, End,
             EndLine, EndWord, Enter, Home, Left, PageDown, PageUp, Paste, Redo, Right, SecondaryEnter, SelectAll,
             SelectDown, SelectEnd, SelectEndLine, SelectEndWord, SelectHome, SelectLeft, SelectRight,
             SelectStartLine, SelectStartWord, SelectUp, ShiftEnter, ShowCharacterPalette, StartLine, StartWord,
             TextChanged, Undo, Up>();
    list.add<menu::SelectFirst, menu::SelectLast, menu::SelectNext, menu::SelectPrevious, menu::Cancel>();
    list.add<select::SelectFirst, select::SelectLast, select::SelectNext, select::SelectPrevious, select::Cancel>();
    list.add<table::SelectNextRow, table::SelectNextColumn, table::SelectPreviousRow, table::SelectPreviousColumn,
             table::Cancel>();
    list.add<dialog_content::Cancel, drawer_content::Cancel, rich_text::Copy, rich_text::CopyRichText>();
}

// Binds text input actions alone. Some registered ones, such as Enter, StartLine and
// DeleteEndLine, get no key here.
std::vector<rizu::KeyBinding> default_key_bindings()
{
    using namespace text_input;
    constexpr std::string_view cx = "TextInput";
    std::vector<rizu::KeyBinding> b;
    // Each binding carries the TextInput context, which keeps everyday keys such as "left" or
    // "backspace" from being taken where no text input is active.
    auto add = [&](std::string_view keys, auto action) { b.push_back(rizu::KeyBinding::make(keys, action, cx)); };
    add("up", Up{});
    add("down", Down{});
    add("pageup", PageUp{});
    add("pagedown", PageDown{});
    add("left", Left{});
    add("right", Right{});
    add("home", Home{});
    add("end", End{});
    add("ctrl-left", StartWord{});
    add("ctrl-right", EndWord{});
    add("ctrl-home", Home{});
    add("ctrl-end", End{});
    add("shift-left", SelectLeft{});
    add("shift-right", SelectRight{});
    add("shift-up", SelectUp{});
    add("shift-down", SelectDown{});
    add("shift-home", SelectHome{});
    add("shift-end", SelectEnd{});
    add("ctrl-shift-left", SelectStartWord{});
    add("ctrl-shift-right", SelectEndWord{});
    add("ctrl-shift-home", SelectHome{});
    add("ctrl-shift-end", SelectEnd{});
    add("ctrl-a", SelectAll{});
    add("cmd-c", Copy{});
    add("ctrl-c", Copy{});
    add("ctrl-x", Cut{});
    add("ctrl-v", Paste{});
    add("ctrl-z", Undo{});
    add("ctrl-y", Redo{});
    add("backspace", Backspace{});
    add("shift-backspace", Backspace{});
    add("ctrl-backspace", Backspace{});
    add("delete", Delete{});
    add("shift-delete", Delete{});
    add("ctrl-delete", Delete{});
    add("ctrl-backspace", DeleteStartWord{});
    add("ctrl-delete", DeleteEndWord{});
    add("shift-enter", ShiftEnter{});
    add("secondary-enter", SecondaryEnter{});
    return b;
}

} // namespace headless
