#pragma once

// The desktop's programs on behalf of the application: opening addresses and
// files with xdg-open, revealing a file in the file manager, the zenity file
// dialogs, restarting, and the desktop's light or dark appearance. Programs
// are started with argument vectors, never through a shell, so a path or an
// address from outside is only ever one argument. The dialog and restart
// calls block: run them off the main thread.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rizu/platform.hpp>
#include <xstd/error.hpp>

namespace rizu_linux::shell {

// Starts the program found on PATH and returns at once; its exit is reaped.
xstd::Result<void> spawn_detached(const std::vector<std::string>& argv);

struct Finished {
    int exit_code = 0;
    std::string output;
};
// Runs the program to its end and collects what it printed.
xstd::Result<Finished> run_to_end(const std::vector<std::string>& argv);

// Only http and https addresses are opened.
bool is_openable_url(std::string_view url);

// These log their failures and return at once.
void open_url(std::string_view url);
void open_with_system(const std::filesystem::path& path);
void reveal_path(const std::filesystem::path& path);

std::vector<std::string> open_dialog_arguments(const rizu::PathPromptOptions& options);
std::vector<std::string> save_dialog_arguments(const std::filesystem::path& directory,
                                               const std::optional<std::string>& suggested_name);
// The dialogs: the picked paths, none when cancelled, or the failure.
rizu::PathsPromptResult prompt_for_paths(const rizu::PathPromptOptions& options);
rizu::PathPromptResult prompt_for_new_path(const std::filesystem::path& directory,
                                           const std::optional<std::string>& suggested_name);

xstd::Result<std::filesystem::path> app_path();
// Starts a watcher that runs `executable` once process `pid` has ended.
xstd::Result<void> spawn_restart(const std::filesystem::path& executable, pid_t pid);

// The desktop portal's colour scheme as last heard, else GTK_THEME's ":dark",
// else light. Never waits: the portal is read and followed on a thread of its
// own, started by the first call.
rizu::WindowAppearance system_appearance();
// Called on that thread whenever the portal's scheme changes. Replacing or
// clearing it waits for a call in progress, so the callback must not set it.
void on_system_appearance_changed(std::function<void()> callback);

} // namespace rizu_linux::shell
