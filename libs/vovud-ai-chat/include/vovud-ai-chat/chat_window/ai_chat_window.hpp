#pragma once

// The main chat window: its view, what opening it starts (loading the
// sidebar, bookmarks, prompts and API keys, clearing conversations left
// temporary, refreshing the model lists) and the subscriptions that keep the
// configuration in step with the window (placement, appearance). Main thread.

#include <memory>
#include <vector>

#include "rizu/app.hpp"
#include "rizu/components/window/window_root.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/title_bar/ai_chat_title_bar.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window {

class AIChatWindow {
public:
    // Opening: records the window in the application state, makes the
    // window's state and starts the launch-time loads.
    static rizu::Entity<AIChatWindow> create(const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                             rizu::App& app);

    rizu::AnyElement render(rizu::Window& window, rizu::Context<AIChatWindow>& cx);

    const rizu::Entity<xmodels::AIChatWindowState>& state() const { return m_state; }
    float sidebar_width() const { return *m_sidebar_width; }
    // The sidebar's view, drawn again only for its own changes.
    rizu::EntityId sidebar_view() const { return m_sidebar.entity_id(); }
    // The title bar's view, drawn again only for its own changes (none
    // before the first render).
    std::optional<rizu::EntityId> title_bar_view() const
    {
        return m_title_bar ? std::optional(m_title_bar->view.entity_id()) : std::nullopt;
    }
    void save_sidebar_width(rizu::App& app, std::optional<float> measured);

private:
    AIChatWindow(rizu::Entity<xmodels::AIChatWindowState> state, rizu::Entity<AppState> app_state,
                 std::shared_ptr<float> sidebar_width, rizu::AnyView sidebar)
        : m_state(std::move(state)), m_app_state(std::move(app_state)), m_sidebar_width(std::move(sidebar_width)),
          m_sidebar(std::move(sidebar))
    {
    }

    std::vector<rizu::Subscription> m_subscriptions;
    rizu::Entity<xmodels::AIChatWindowState> m_state;
    rizu::Entity<AppState> m_app_state;
    // The window state's cell: the sidebar's last open width.
    std::shared_ptr<float> m_sidebar_width;
    bool m_sidebar_starts_collapsed = false;
    // The sidebar's own cached view.
    rizu::AnyView m_sidebar;
    // The title bar's view, made at the first render for the sidebar
    // animator its toggle drives.
    struct TitleBar {
        rizu::EntityId animator;
        rizu::Entity<xcomponents::ai_chat_title_bar::AIChatTitleBarView> view;
    };
    std::optional<TitleBar> m_title_bar;
};

// The sidebar panel's resize handler: the measured width (none before layout
// changes nothing) becomes the window's and the configuration's; a width
// below 100 px, which collapsed the sidebar, is stored as collapsed with the
// last open width. A failed save is logged and the width still applies.
void save_sidebar_width(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                        const rizu::Entity<AppState>& app_state, std::optional<float> measured);
// Stores whether the sidebar is collapsed, with its last open width (the
// title bar's toggle).
void save_sidebar_collapsed(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                            const rizu::Entity<AppState>& app_state, bool collapsed);

// The root builder of the main window: the chat window inside a window root.
rizu::Entity<rizu::WindowRoot> open_main_window_root(const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                                     rizu::App& app);

// The main window's options: the saved placement and display, or 900 by 576
// centred on the primary display; never smaller than 800 by 200.
rizu::WindowOptions main_window_options(const app::AppConfigState& config, rizu::Platform& platform);

// Reads each provider's API key from the keychain and sets it on the provider.
void read_provider_api_keys(const rizu::Entity<AppState>& app_state, rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window
