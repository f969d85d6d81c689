#pragma once

// The release record of the running build, kept as an application global
// for the About prompt, the update checker and the settings.

#include <cstdint>
#include <string_view>

#include <rizu/shared_string.hpp>

namespace xapp {

namespace app_release {

enum class ReleaseChannel : std::uint8_t { Stable = 0, Beta = 1 };

// "STABLE" or "BETA".
std::string_view channel_text(ReleaseChannel channel);

struct AppRelease {
    rizu::SharedString name;
    rizu::SharedString description;
    rizu::SharedString version;
    ReleaseChannel channel = ReleaseChannel::Stable;
};

} // namespace app_release

using app_release::AppRelease;
using app_release::ReleaseChannel;

} // namespace xapp

namespace xapp {

// The record of this build, made once on first use.
const AppRelease& running_release();

} // namespace xapp
