#pragma once

// The commands every window of the application has that belong to no view:
// quit, close the active window, and show the running release.

#include <string_view>

#include <rizu/action.hpp>
#include <rizu/action_registry.hpp>

#include <xapp/app_release.hpp>

namespace rizu {
class App;
}

namespace xapp {

struct Quit : rizu::ActionBase<Quit> {
    static constexpr std::string_view action_name = "action::Quit";
};
struct About : rizu::ActionBase<About> {
    static constexpr std::string_view action_name = "action::About";
};
struct CloseWindow : rizu::ActionBase<CloseWindow> {
    static constexpr std::string_view action_name = "action::CloseWindow";
};

// Adds this module's action types to the program-wide list.
void register_actions(rizu::ActionRegistrations& list);

// Publishes the release as the `AppRelease` global, makes closing the last
// window quit, and installs the three handlers. Called once at launch.
void init(rizu::App& app, const AppRelease& release);

// "Vovud AI Chat STABLE v0.12.4".
std::string release_message(const AppRelease& release);

} // namespace xapp
