#pragma once

// The application state: one entity, made once at launch, that owns the
// long-lived entities every window reaches through it: the configuration,
// the appearance choice, the update state, the eleven providers with their
// list and the selectable models, the prompt library, and the handles of the
// two windows while they are open. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "ai/provider/model_info.hpp"
#include "ai/provider/provider.hpp"
#include "ai/provider/provider_model.hpp"
#include "rizu/app_core.hpp"
#include "rizu/window_handle.hpp"
#include "syntax/syntax_theme.hpp"
#include "vovud-ai-chat/app_state/app_config_state.hpp"
#include "vovud-ai-chat/model/provider_model.hpp"
#include "vovud-ai-chat/model/vec_entity.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "xapp/app_release.hpp"
#include "xstd/theme_mode.hpp"
#include "xupdate/update_state.hpp"

namespace http_client {
class HttpClient;
}

namespace vovud_ai_chat {

// The appearance choice and the mode in force: System follows what the
// windows report of the desktop.
struct ThemeModeState {
    xstd::LightDarkMode system_theme_mode = xstd::LightDarkMode::Light;
    xstd::LightDarkMode theme_mode = xstd::LightDarkMode::Light;
    xstd::AppThemeMode app_theme_mode = xstd::AppThemeMode::System;

    // Sets `theme_mode` from the choice and the desktop's mode.
    void resolve();
};

// The code themes of light and dark mode and the mode in force, which
// decides the one the highlighter uses.
struct SyntaxThemeState {
    syntax::SyntaxTheme light_syntax_theme;
    syntax::SyntaxTheme dark_syntax_theme;
    std::vector<syntax::SyntaxTheme> syntax_themes;
    xstd::LightDarkMode theme_mode = xstd::LightDarkMode::Light;

    // The theme of the mode in force.
    const syntax::SyntaxTheme& current() const
    {
        return theme_mode == xstd::LightDarkMode::Dark ? dark_syntax_theme : light_syntax_theme;
    }
};

struct AppState {
    std::vector<rizu::Subscription> subscriptions;
    rizu::Entity<SyntaxThemeState> syntax_theme_state;
    rizu::Entity<app::AppConfigState> app_config_state;
    rizu::Entity<ThemeModeState> theme_mode_state;
    rizu::Entity<xupdate::UpdateState> update_state;

    rizu::Entity<ai::provider::Provider> open_ai_provider;
    rizu::Entity<ai::provider::Provider> hugging_face_provider;
    rizu::Entity<ai::provider::Provider> stability_provider;
    rizu::Entity<ai::provider::Provider> open_router_provider;
    rizu::Entity<ai::provider::Provider> anthropic_provider;
    rizu::Entity<ai::provider::Provider> google_ai_provider;
    rizu::Entity<ai::provider::Provider> x_ai_provider;
    rizu::Entity<ai::provider::Provider> vercel_provider;
    rizu::Entity<ai::provider::Provider> ollama_provider;
    rizu::Entity<ai::provider::Provider> public_ai_co_provider;
    rizu::Entity<ai::provider::Provider> lm_studio_provider;
    // The same eleven, in the order lists and settings show them.
    rizu::Entity<ai::provider::ProviderRegistry> providers;
    rizu::Entity<ai::provider::ProviderModelList> provider_models;
    xmodels::VecEntity<xdb::prompt::Prompt> prompts;

    std::optional<rizu::WindowHandle> ai_chat_window;
    std::optional<rizu::WindowHandle> settings_window;

    // Builds the state from `config` (normally `AppConfigState::load()`):
    // every entity, then the observers that keep the selectable models and
    // the configuration file up to date. Call inside an update.
    static AppState create(rizu::App& app, std::shared_ptr<http_client::HttpClient> http_client,
                           app::AppConfigState config);
};

// Leases the configuration, lets `change` edit it and saves the file; a
// failed save is logged at `at` and the change stays in memory.
void update_app_config(rizu::App& app, const rizu::Entity<app::AppConfigState>& config,
                       const std::function<void(app::AppConfigState&)>& change,
                       std::source_location at = std::source_location::current());

// What a window reports of the desktop's appearance: the mode in force is
// resolved again and handed to the code themes, without saving the choice.
void report_system_theme_mode(rizu::App& app, const AppState& state, xstd::LightDarkMode mode);

// Fills the prompt library from the store: one reset, then one insert per
// prompt, in the store's order.
rizu::Task<xstd::Result<void>> read_prompt_vec_entity(const rizu::Entity<AppState>& app_state, rizu::App& app);

// The selectable model of a provider and model id, if there is one.
std::optional<ProviderModel> find_provider_model(rizu::App& app, const AppState& state,
                                                 std::string_view provider_id, std::string_view model_id);

} // namespace vovud_ai_chat

template <>
struct xstd::TypeName<vovud_ai_chat::AppState> {
    static constexpr std::string_view value = "vovud_ai_chat::app::app_state::app_state::AppState";
};
