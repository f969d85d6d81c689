#pragma once

#include <filesystem>
#include <string_view>

// The application's folders, after the XDG base-directory convention.
namespace xdirs {

// The configuration folder: $XDG_CONFIG_HOME (default ~/.config) joined with
// `identifier`. The first caller's identifier decides the folder for the whole
// process; later identifiers are ignored. Created when missing. Any thread may
// call; the first computation happens once and other callers wait for it.
// Stops the process when no folder can be determined or made.
const std::filesystem::path& config_dir(std::string_view identifier);

// The data folder: $XDG_DATA_HOME (default ~/.local/share) joined with
// "Vovud-AI-Chat". Created when missing; computed once per process.
const std::filesystem::path& data_dir();

// The cache folder: $XDG_CACHE_HOME (default ~/.cache) joined with
// "Vovud-AI-Chat". Not created here: what is kept there makes it when first
// written, and copes when it cannot. Empty when no folder can be determined.
std::filesystem::path cache_dir();

} // namespace xdirs
