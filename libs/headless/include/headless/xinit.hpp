#pragma once

// Start-up of the unstyled components: installs the `ResizerComponents` and
// `PopperElements` globals and binds the default keys of the select and menu
// lists ("up", "down", "escape") and of rich text ("ctrl-c", "ctrl-shift-c").

#include <vector>

#include <rizu/key_binding.hpp>

namespace rizu {
class App;
}

namespace headless {

void init(rizu::App& app);

// The bindings `init` adds, in keymap order.
std::vector<rizu::KeyBinding> component_key_bindings();

} // namespace headless
