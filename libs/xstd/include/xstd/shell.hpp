#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finds the command shell used to run scripts: PowerShell 7 (pwsh.exe)
// wherever it is installed, else Windows PowerShell, else "cmd.exe". The search
// is plain file-system and environment work, so it runs (and is tested)
// anywhere; on Linux the program runs its commands without a shell.
namespace xstd::shell {

// How a PATH value separates its folders.
enum class PathListStyle {
    // ";" between folders; a double-quoted stretch may hold ";" and loses its quotes.
    Windows,
    // ":" between folders.
    Posix,
};

// Where the search reads its variables: "ProgramFiles", "ProgramFiles(x86)",
// "LOCALAPPDATA", "USERPROFILE" and "PATH". An unset variable skips the places
// that need it.
struct ShellEnvironment {
    std::function<std::optional<std::string>(std::string_view name)> get;
    PathListStyle path_style = PathListStyle::Posix;

    // The process environment, with this platform's PATH style.
    static ShellEnvironment process();
};

// The shell path, computed once per process at first use; concurrent first
// callers wait for the one computation.
const std::string& find_shell();

// The nine places, in order; the first that yields a file wins, and "cmd.exe"
// when none does. Logs what it chose under the target "xstd::shell".
std::string find_shell_in(const ShellEnvironment& env);

// the places
// The highest-numbered version folder under <variable>/PowerShell that holds
// pwsh.exe: folders named "<u32>" for releases, "<u32>-preview" for previews.
// Between equal numbers the one listed later wins.
std::optional<std::filesystem::path> find_program_files_pwsh(const ShellEnvironment& env,
                                                             std::string_view variable, bool preview);
// The first folder of LOCALAPPDATA/Microsoft/WindowsApps, in listing order,
// whose name starts with `prefix` and that holds pwsh.exe.
std::optional<std::filesystem::path> find_windows_apps_pwsh(const ShellEnvironment& env,
                                                            std::string_view prefix);
// The first folder of PATH, in order, holding `name` as a file (executable, for
// the POSIX style).
std::optional<std::filesystem::path> find_on_path(const ShellEnvironment& env, std::string_view name);

std::vector<std::string> split_path_list(std::string_view value, PathListStyle style);

} // namespace xstd::shell
