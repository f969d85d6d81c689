#pragma once

// Keeps the running program up to date: a check of the release endpoint when
// the main window opens and every interval after, at most one attempt at a
// time, and the update helper started at quit when an update waits.
// Everything here runs on the main thread; requests run on the runtime.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rizu/app_core.hpp"
#include "xupdate/update_state.hpp"

namespace http_client {
class HttpClient;
}

namespace xupdate {

struct UpdateSettings {
    // The release endpoint's base address.
    std::string release_base = "https://releases.vovud.app";
    std::string os = "linux";
    std::string arch = "x86_64";
    // None: the running executable's folder.
    std::optional<std::filesystem::path> executable_dir;
    std::uint64_t max_installer_bytes = std::uint64_t(1) << 30;
    std::size_t max_release_bytes = std::size_t(1) << 20;
};

using TaskCell = std::shared_ptr<std::optional<rizu::Task<void>>>;

struct UpdateManager {
    std::vector<rizu::Subscription> subscriptions;
    rizu::Duration check_interval{};
    rizu::Entity<UpdateState> update_state;
    // The attempt now running; the loop fills it, the attempt empties it.
    TaskCell task;
    std::shared_ptr<http_client::HttpClient> http_client;
    std::shared_ptr<const UpdateSettings> settings;

    // Spawns the check loop and lets it run for the application's life.
    // Called once, when the main window is created.
    static void start(rizu::App& app);
};

// Installs the UpdateManager global (3600 s between checks on the stable
// channel, 60 s on beta) and the quit hook of the update helper.
void init(const rizu::Entity<UpdateState>& update_state, std::shared_ptr<http_client::HttpClient> http_client,
          rizu::App& app, UpdateSettings settings = {});

// One attempt; ends by emptying `task` and, on failure, logging it and
// setting Idle (automatic) or Error (manual).
rizu::Task<void> update_task(UpdateCheck check, std::shared_ptr<http_client::HttpClient> http_client,
                             rizu::Entity<UpdateState> update_state, TaskCell task,
                             std::shared_ptr<const UpdateSettings> settings, rizu::AsyncApp cx);

} // namespace xupdate

template <> struct xstd::TypeName<xupdate::UpdateManager> {
    static constexpr std::string_view value = "xupdate::update_manager::UpdateManager";
};
