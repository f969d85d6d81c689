#pragma once

// Start-up of the unstyled components: installs the `ResizerComponents` and
// `PopperElements` globals and binds the default keys of the select and menu
// lists ("up", "down", "escape"), of dialogs and drawers ("escape") and of
// rich text ("ctrl-c", "ctrl-shift-c").

#include <vector>

#include <rizu/key_binding.hpp>

namespace rizu {
class App;
}

namespace headless {

void init(rizu::App& app);
// The globals `init` installs, without its key bindings, for a program that
// binds the same keys from its own table.
void install_component_globals(rizu::App& app);

// The bindings `init` adds, in keymap order.
std::vector<rizu::KeyBinding> component_key_bindings();

} // namespace headless
