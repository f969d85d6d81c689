/*
 * Builds the update state from the app's identity and its parsed version, and answers which
 * version counts as current.
 */
#include "xupdate/update_state.hpp"

#include "xstd/panic.hpp"

namespace xupdate {

std::string_view update_check_text(UpdateCheck check)
{
    return check == UpdateCheck::Manual ? "Manual" : "Automatic";
}

UpdateState UpdateState::create(rizu::SharedString app_id, rizu::SharedString app_name, std::string_view version,
                                xapp::ReleaseChannel channel)
{
    auto parsed = SemVer::parse(version);
    if (!parsed)
        xstd::panic("app version should be valid");
    UpdateState state;
    state.app_id = std::move(app_id);
    state.app_name = std::move(app_name);
    state.app_version = std::move(*parsed);
    state.app_channel = channel;
    return state;
}

const SemVer& UpdateState::current_version() const
{
    // The order matters: the version in an Updated status wins, then installed_version, which
    // still answers once the status has moved on, and app_version last.
    if (status.kind == UpdateStatus::Kind::Updated)
        return status.version;
    return installed_version ? *installed_version : app_version;
}

} // namespace xupdate
