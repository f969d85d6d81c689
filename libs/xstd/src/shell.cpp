/*
 * Picks a shell program: the first PowerShell found in a fixed series of places, else `cmd.exe`.
 * The searches read variables through a ShellEnvironment, which pairs a lookup function with a
 * path list style, so they can run against variables other than the process's own; files are still
 * looked up on the real disk. Each search gives an optional path and treats an unset variable or
 * an unreadable folder as nothing found. find_shell runs the series once for the process and keeps
 * the answer.
 */
#include "xstd/shell.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace xstd::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view shell_log = "xstd::shell";

bool is_file(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Version folders are real folders: symbolic links are skipped.
bool is_plain_dir(const fs::directory_entry& entry)
{
    std::error_code ec;
    fs::file_status status = entry.symlink_status(ec);
    return !ec && fs::is_directory(status);
}

// The whole text must be a decimal number that fits 32 bits: "7" gives 7, while "", "7.4" and
// "4294967296" give nothing.
std::optional<std::uint32_t> parse_u32(std::string_view text)
{
    std::uint32_t value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Stable and preview folders never mix: with `preview` set, "7-preview" gives 7 and "7" gives
// nothing; without it, "7" gives 7 and "7-preview" fails in parse_u32 at the dash.
std::optional<std::uint32_t> version_of(std::string_view name, bool preview)
{
    if (!preview)
        return parse_u32(name);
    std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.substr(dash + 1) != "preview")
        return std::nullopt;
    return parse_u32(name.substr(0, dash));
}

// Calls `visit` for each entry of `dir` in listing order; an unreadable folder
// or entry ends the walk quietly.
template <typename Visit>
void for_each_entry(const fs::path& dir, Visit visit)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!visit(*it))
            return;
    }
}

// The result is a view into `text`, so the caller has to keep those bytes alive while using it.
std::string_view trim(std::string_view text)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

ShellEnvironment ShellEnvironment::process()
{
    return ShellEnvironment{
        .get = [](std::string_view name) -> std::optional<std::string> {
            // getenv needs a terminated string, which a string_view doesn't promise, hence the
            // copy.
            const char* value = std::getenv(std::string(name).c_str());
            if (!value)
                return std::nullopt;
            return std::string(value);
        },
#ifdef _WIN32
        .path_style = PathListStyle::Windows,
#else
        .path_style = PathListStyle::Posix,
#endif
    };
}

// Empty entries are kept, so "a::b" gives three parts and an empty value gives one empty part;
// callers decide what an empty part means. In Windows style, quotes are dropped and protect
// semicolons: `"C:\a;b";D:\x` gives `C:\a;b` and `D:\x`. Posix style has no quoting.
std::vector<std::string> split_path_list(std::string_view value, PathListStyle style)
{
    std::vector<std::string> out;
    std::string current;
    if (style == PathListStyle::Posix) {
        for (char c : value) {
            if (c == ':')
                out.push_back(std::exchange(current, {}));
            else
                current.push_back(c);
        }
    } else {
        bool quoted = false;
        for (char c : value) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ';' && !quoted)
                out.push_back(std::exchange(current, {}));
            else
                current.push_back(c);
        }
    }
    out.push_back(std::move(current));
    return out;
}

// Returns the pwsh.exe in the highest numbered version folder. Numbers are compared as integers,
// so 10 beats 7, which a comparison of names would get wrong.
std::optional<fs::path> find_program_files_pwsh(const ShellEnvironment& env, std::string_view variable,
                                                bool preview)
{
    std::optional<std::string> root = env.get(variable);
    if (!root)
        return std::nullopt;
    std::optional<fs::path> best;
    std::uint32_t best_version = 0;
    for_each_entry(fs::path(*root) / "PowerShell", [&](const fs::directory_entry& entry) {
        if (!is_plain_dir(entry))
            return true;
        std::optional<std::uint32_t> version = version_of(entry.path().filename().string(), preview);
        if (!version)
            return true;
        fs::path candidate = entry.path() / "pwsh.exe";
        // A folder without pwsh.exe can't win, however high its number. Testing `!best` lets the
        // first candidate in whatever its version, and on equal versions the one listed later
        // wins.
        if (is_file(candidate) && (!best || *version >= best_version)) {
            best = std::move(candidate);
            best_version = *version;
        }
        return true;
    });
    return best;
}

// Unlike the Program Files search, this one compares no versions: it takes the first folder in
// listing order that has the prefix and holds pwsh.exe, and returning false then ends the walk.
std::optional<fs::path> find_windows_apps_pwsh(const ShellEnvironment& env, std::string_view prefix)
{
    std::optional<std::string> local = env.get("LOCALAPPDATA");
    if (!local)
        return std::nullopt;
    fs::path dir = fs::path(*local) / "Microsoft" / "WindowsApps";
    std::error_code ec;
    if (!fs::exists(dir, ec))
        return std::nullopt;
    std::optional<fs::path> found;
    for_each_entry(dir, [&](const fs::directory_entry& entry) {
        if (!is_plain_dir(entry) || !entry.path().filename().string().starts_with(prefix))
            return true;
        fs::path candidate = entry.path() / "pwsh.exe";
        if (!is_file(candidate))
            return true;
        found = std::move(candidate);
        return false;
    });
    return found;
}

std::optional<fs::path> find_on_path(const ShellEnvironment& env, std::string_view name)
{
    std::optional<std::string> path = env.get("PATH");
    if (!path)
        return std::nullopt;
    for (const std::string& dir : split_path_list(*path, env.path_style)) {
        // An empty entry would mean the working folder: never search it.
        if (dir.empty())
            continue;
        fs::path candidate = fs::path(dir) / name;
        if (!is_file(candidate))
            continue;
        // A Posix path search has to pass over files this process may not execute and go on to the
        // next folder; in Windows style, being a regular file is enough.
        if (env.path_style == PathListStyle::Posix && ::access(candidate.c_str(), X_OK) != 0)
            continue;
        return candidate;
    }
    return std::nullopt;
}

std::string find_shell_in(const ShellEnvironment& env)
{
    using Place = std::function<std::optional<fs::path>()>;
    // The order is the preference: stable installs in the first three places come before previews,
    // and the PATH searches come last, with powershell.exe after pwsh.exe. Each entry is a
    // callable, so places after the first hit are never looked at.
    const Place places[] = {
        [&] { return find_program_files_pwsh(env, "ProgramFiles", false); },
        [&] { return find_program_files_pwsh(env, "ProgramFiles(x86)", false); },
        [&] { return find_windows_apps_pwsh(env, "Microsoft.PowerShell_"); },
        [&] { return find_program_files_pwsh(env, "ProgramFiles", true); },
        [&] { return find_windows_apps_pwsh(env, "Microsoft.PowerShellPreview_"); },
        [&] { return find_program_files_pwsh(env, "ProgramFiles(x86)", true); },
        [&]() -> std::optional<fs::path> {
            std::optional<std::string> profile = env.get("USERPROFILE");
            if (!profile)
                return std::nullopt;
            fs::path candidate = fs::path(*profile) / "scoop" / "shims" / "pwsh.exe";
            if (!is_file(candidate))
                return std::nullopt;
            return candidate;
        },
        [&] { return find_on_path(env, "pwsh.exe"); },
        [&] { return find_on_path(env, "powershell.exe"); },
    };
    for (const Place& place : places) {
        if (std::optional<fs::path> found = place()) {
            // trim returns a view into the temporary made by from_utf8_lossy; building the string
            // within the same statement copies the text before that temporary dies.
            std::string text(trim(from_utf8_lossy(found->string())));
            XLOG_INFO(shell_log, "Found powershell in: {}", text);
            return text;
        }
    }
    XLOG_WARN(shell_log, "Powershell not found, falling back to `cmd`");
    return "cmd.exe";
}

const std::string& find_shell()
{
    // A function-local static is initialised once, even with several threads calling, so the disk
    // search isn't repeated and later changes to the environment have no effect.
    static const std::string shell = find_shell_in(ShellEnvironment::process());
    return shell;
}

} // namespace xstd::shell
