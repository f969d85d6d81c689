#pragma once

// The second half of an update attempt: the update folder beside the
// executable, the installer download and the installer run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace http_client {
class HttpClient;
}

namespace xupdate {

// The folder holding the running executable.
xstd::Result<std::filesystem::path> executable_dir();

// `exe_dir`/update.
std::filesystem::path update_dir(const std::filesystem::path& exe_dir);
// `dir`/"{app_name} Setup".
std::filesystem::path xupdate_file_path(const std::filesystem::path& dir, std::string_view app_name);

// Removes the folder with its contents when it exists, then makes it anew.
xstd::Result<void> recreate_dir(const std::filesystem::path& dir);

// The origin an installer may come from: only https, and only the host and
// port of the release endpoint, redirects included. Downloaded code is run.
struct InstallerSource {
    std::string release_base;
    // A larger download is refused before it is run.
    std::uint64_t max_bytes = 0;
};

// Downloads `url` into `path` (created or emptied first), following at most
// ten redirects by hand so that each hop is checked against `source`.
// Runs wholly on the calling executor: spawn it on the runtime.
rizu::Task<xstd::Result<void>> download_installer(std::shared_ptr<http_client::HttpClient> http, std::string url,
                                                  std::filesystem::path path, InstallerSource source,
                                                  std::string app_version);

// Makes the installer executable, runs it with its four arguments, collects
// its output and waits; a non-zero exit is "failed to start installer: " and
// what it wrote to standard error. Blocking.
xstd::Result<void> install(const std::filesystem::path& installer);

// At quit: when `exe_dir`/update/version.txt exists, starts
// `exe_dir`/helpers/"Update Helper" with "--open" "false" and inherited
// output. Returns the helper's process id, or nothing when none started.
std::optional<int> spawn_update_helper(const std::filesystem::path& exe_dir);

} // namespace xupdate
