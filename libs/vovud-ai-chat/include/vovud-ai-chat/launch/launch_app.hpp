#pragma once

// The launch sequence: run once on the main thread when the platform starts,
// before its event loop. In a fixed order it installs the shared services
// (HTTP client, keychain, runtime, release record and application actions),
// builds the application state from the configuration file, starts the
// database, adds the key bindings, quit hooks and menus, and opens the main
// chat window. A step that cannot work stops the process with its message.

#include <filesystem>

namespace rizu {
class App;
class ActionRegistrations;
} // namespace rizu

namespace vovud_ai_chat::app {

// Every action type of the program, for the application's registry.
void register_actions(rizu::ActionRegistrations& list);

void launch_app(rizu::App& app);

// Where the program's own icons are kept once rasterised (the window icon
// and the embedded SVGs); empty when there is no cache folder.
std::filesystem::path icon_cache_dir();
// Where the windows keep their linked GL programs between starts.
std::filesystem::path program_cache_dir();

} // namespace vovud_ai_chat::app
