#pragma once

// The launch sequence: run once on the main thread when the platform starts,
// before its event loop. In a fixed order it installs the shared services
// (HTTP client, keychain, runtime, release record and application actions),
// builds the application state from the configuration file, starts the
// database, adds the key bindings, quit hooks and menus, and opens the main
// chat window. A step that cannot work stops the process with its message.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rizu {
class App;
class ActionRegistrations;
} // namespace rizu

namespace vovud_ai_chat::app {

// What the program tests and benches change in the program they run. Only the
// `main` of their executable fills it in; the shipped program runs with every
// field at its default, so nothing outside it can redirect its providers,
// its trust or its updates.
struct LaunchOptions {
    // The remote providers' addresses become this base joined with each
    // provider's id (a loopback server); empty keeps their own.
    std::string provider_api_base;
    // A file of certificate authorities trusted in place of the system's.
    std::filesystem::path ca_file;
    // Where the update check asks for releases, in place of the release host.
    std::string release_base;
    // How long a reply stream may stay silent before it fails.
    std::optional<std::chrono::milliseconds> stream_idle_timeout;
    // Called once the main window's first frame is built.
    std::function<void()> first_frame_built;
    // Called whenever a reply that has ended is built into a frame.
    std::function<void(std::int64_t message_id)> ended_reply_built;
};

// Every action type of the program, for the application's registry.
void register_actions(rizu::ActionRegistrations& list);

void launch_app(rizu::App& app, const LaunchOptions& options = {});

// The whole run of the program: logging, crash reporting, one program per
// data folder, the platform and the launch, until the application quits.
// The process's exit status.
int run_program(LaunchOptions options);

// Where the program's own icons are kept once rasterised (the window icon
// and the embedded SVGs); empty when there is no cache folder.
std::filesystem::path icon_cache_dir();
// Where the windows keep their linked GL programs between starts.
std::filesystem::path program_cache_dir();

} // namespace vovud_ai_chat::app
