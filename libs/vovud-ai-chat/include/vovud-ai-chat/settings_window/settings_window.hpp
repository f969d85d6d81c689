#pragma once

// The settings window: the application's second top-level window, opened on
// demand and never more than once (asking again brings the open one to the
// front). A sidebar of tabs (General, AI Providers, Prompts) and the version
// on the left, the selected tab's section on the right. It always opens
// 800 by 500, centred on the primary display, on the General tab. Main thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rizu/app.hpp"
#include "rizu/components/window/window_root.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"

namespace vovud_ai_chat::settings_window {

enum class SettingsContentTab : std::uint8_t { General = 0, AIProviders = 1, Prompts = 2 };
// "General", "AI Providers", "Prompts".
std::string_view display_name(SettingsContentTab tab);

// The selected tab, shared by the sidebar and the content.
struct SettingsContentTabState {
    SettingsContentTab value = SettingsContentTab::General;
};
// Stores the tab and notifies, even when it is the current one.
void set_tab(rizu::App& app, const rizu::Entity<SettingsContentTabState>& tab, SettingsContentTab value);

struct SettingsSidebar {
    rizu::SharedString version;
    std::vector<SettingsContentTab> tabs;
    rizu::Entity<SettingsContentTabState> tab;
    float vertical_inset = 0;
};

struct SettingsWindowState {
    rizu::Entity<SettingsContentTabState> tab;
    float vertical_inset = 0;
    // Failures of the prompt drawers and dialog, drawn at the top right.
    rizu::Entity<xtoaster::Toaster> toaster;
};

class SettingsWindow {
public:
    // The root builder's work: records the window in the application state,
    // makes the tab, state and sidebar, reloads the prompt library and follows
    // the desktop's appearance and the window's closing.
    static rizu::Entity<SettingsWindow> create(const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                               rizu::App& app);

    rizu::AnyElement render(rizu::Window& window, rizu::Context<SettingsWindow>& cx);

    const rizu::Entity<SettingsSidebar>& sidebar() const { return m_sidebar; }
    const rizu::Entity<SettingsWindowState>& state() const { return m_state; }

private:
    SettingsWindow(rizu::Entity<SettingsSidebar> sidebar, rizu::Entity<SettingsWindowState> state,
                   rizu::Entity<AppState> app_state)
        : m_sidebar(std::move(sidebar)), m_state(std::move(state)), m_app_state(std::move(app_state))
    {
    }

    std::vector<rizu::Subscription> m_subscriptions;
    rizu::Entity<SettingsSidebar> m_sidebar;
    rizu::Entity<SettingsWindowState> m_state;
    rizu::Entity<AppState> m_app_state;
};

// "Settings", 800 by 500 centred on the primary display (at the origin when
// there is none), no minimum size.
rizu::WindowOptions settings_window_options(rizu::Platform& platform);

// Opens the settings window at the end of the current update, or brings the
// open one to the front.
void open_settings_window(const rizu::Entity<AppState>& app_state, rizu::App& app);

} // namespace vovud_ai_chat::settings_window

template <>
struct xstd::TypeName<vovud_ai_chat::settings_window::SettingsWindow> {
    static constexpr std::string_view value = "vovud_ai_chat::settings_window::settings_window::SettingsWindow";
};
