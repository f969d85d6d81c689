#pragma once

// What the program knows about itself at the release endpoint, and where the
// update it may be running stands. One entity, made with the application
// state and driven by the update manager; the UI observes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rizu/shared_string.hpp"
#include "xapp/app_release.hpp"
#include "xstd/type_name.hpp"
#include "xupdate/semver.hpp"

namespace xupdate {

// Who started an attempt.
enum class UpdateCheck : std::uint8_t { Automatic, Manual };
// "Automatic" or "Manual".
std::string_view update_check_text(UpdateCheck check);

struct UpdateStatus {
    enum class Kind : std::uint8_t { Idle, Downloading, Installing, Updated, Error };

    Kind kind = Kind::Idle;
    // The installed version, for Updated.
    SemVer version;
    // The failure, for Error.
    std::string message;

    static UpdateStatus idle() { return {}; }
    static UpdateStatus downloading() { return {Kind::Downloading, {}, {}}; }
    static UpdateStatus installing() { return {Kind::Installing, {}, {}}; }
    static UpdateStatus updated(SemVer version) { return {Kind::Updated, std::move(version), {}}; }
    static UpdateStatus error(std::string message) { return {Kind::Error, {}, std::move(message)}; }

    bool operator==(const UpdateStatus&) const = default;
};

struct UpdateState {
    // The application's identifier at the release endpoint (a UUID text).
    rizu::SharedString app_id;
    // The product title; it names the installer file.
    rizu::SharedString app_name;
    UpdateStatus status;
    SemVer app_version;
    xapp::ReleaseChannel app_channel = xapp::ReleaseChannel::Stable;
    // The last version an installer ran for in this process. It outlives a
    // later failed attempt, whose status goes back to Idle, so that the same
    // installer is not fetched and run again.
    std::optional<SemVer> installed_version;

    // Stops the process with "app version should be valid" when `version`
    // does not parse.
    static UpdateState create(rizu::SharedString app_id, rizu::SharedString app_name, std::string_view version,
                              xapp::ReleaseChannel channel);

    // The version the next attempt compares the release with.
    const SemVer& current_version() const;
};

} // namespace xupdate

template <> struct xstd::TypeName<xupdate::UpdateState> {
    static constexpr std::string_view value = "xupdate::update_state::UpdateState";
};
