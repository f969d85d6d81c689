#pragma once

// The Tab and Shift-Tab actions: move the window's focus to the next or
// previous tab stop of the frame on screen, cycling at the ends. The window
// root adds both listeners to its root element; the key bindings are made at
// launch.

#include <string_view>

#include <rizu/action.hpp>
#include <rizu/components/focus_tab/tab_order.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/frame.hpp>

namespace rizu {

class App;
class Window;

namespace focus_tab {

struct Tab : ActionBase<Tab> {
    static constexpr std::string_view action_name = "focus_tab::Tab";
};

struct ShiftTab : ActionBase<ShiftTab> {
    static constexpr std::string_view action_name = "focus_tab::ShiftTab";
};

// Moves focus one tab stop on; does nothing when focus is disabled or no
// node is a tab stop.
void move_focus(TabDirection direction, Window& window, App& app);

// The action listener of Tab (Next) or Shift-Tab (Previous); it acts in the
// bubble phase while `root` (the window root view) lives.
ActionListener handler(AnyWeakEntity root, TabDirection direction);

} // namespace focus_tab
} // namespace rizu
