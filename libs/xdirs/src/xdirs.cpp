/*
 * Finds each folder by taking an absolute XDG variable, else a fixed path under HOME, and
 * appending the application's name. The configuration and data folders are also created, and are
 * computed once and kept in statics, so later changes to the environment do not affect them. The
 * cache folder is worked out afresh on each call.
 */
#include "xdirs/xdirs.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "xstd/panic.hpp"

namespace xdirs {

namespace {

// Relative values of the XDG base-directory variables are ignored, as the XDG rules say.
std::optional<std::filesystem::path> base_dir(const char* variable, const char* fallback_under_home)
{
    // An empty variable counts as unset.
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute())
            return path;
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / fallback_under_home;
    return std::nullopt;
}

std::filesystem::path make_dir(std::optional<std::filesystem::path> base, std::string_view name,
                               std::string_view failure)
{
    if (!base)
        xstd::panic(failure);
    std::filesystem::path path = *base / name;
    std::error_code ec;
    // The error code is not examined: the check below decides, so a folder that already exists
    // passes and a plain file of that name fails.
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec))
        xstd::panic(failure);
    return path;
}

} // namespace

const std::filesystem::path& config_dir(std::string_view identifier)
{
    static std::once_flag once;
    static std::filesystem::path path;
    std::call_once(once, [&] {
        path = make_dir(base_dir("XDG_CONFIG_HOME", ".config"), identifier, "Config directory must exist");
    });
    // The static is not written again after the first call, so the reference stays valid and
    // unchanging.
    return path;
}

const std::filesystem::path& data_dir()
{
    static const std::filesystem::path path =
        make_dir(base_dir("XDG_DATA_HOME", ".local/share"), "Vovud-AI-Chat", "Data directory must exist");
    return path;
}

std::filesystem::path cache_dir()
{
    auto base = base_dir("XDG_CACHE_HOME", ".cache");
    return base ? *base / "Vovud-AI-Chat" : std::filesystem::path();
}

} // namespace xdirs
