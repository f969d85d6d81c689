/*
 * Builds the application's shared state as entities and wires observers that write changes back to
 * the settings file. Saved provider addresses and code theme names are put in place before the
 * observers are registered. A notified theme mode flows into the code theme state, whose own
 * observer then sets the highlighter's theme. The observers end in update_app_config, which
 * changes the configuration and saves it in one step, so each notification costs a file write.
 */
#include "vovud-ai-chat/app_state/app_state.hpp"

#include <array>
#include <cstdlib>

#include "ai/provider/catalogue.hpp"
#include "http-client/http_client.hpp"
#include "syntax/syntax_manager.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat {

namespace app_state_build {

using ai::provider::Provider;
using ai::provider::ProviderKind;
using rizu::Entity;

constexpr std::string_view target = "vovud_ai_chat::app::app_state::app_state";

// The providers in the order they are made; the list shows them in another.
constexpr std::array<ProviderKind, 11> creation_order{
    ProviderKind::OpenAI,  ProviderKind::HuggingFace, ProviderKind::Stability,  ProviderKind::OpenRouter,
    ProviderKind::Anthropic, ProviderKind::GoogleAI,  ProviderKind::PublicAICo, ProviderKind::XAI,
    ProviderKind::Vercel,  ProviderKind::LMStudio,    ProviderKind::Ollama,
};

// Tests point the remote providers at a loopback server: each one's address
// becomes this base joined with its id. Unset in normal use.
constexpr const char* provider_base_override = "VOVUD_TEST_PROVIDER_API_BASE";

Provider make_provider(ProviderKind kind, const std::shared_ptr<http_client::HttpClient>& client)
{
    // The entry is used without a null check, so every kind in creation_order must be in the
    // catalogue.
    const auto* entry = ai::provider::catalogue_provider(kind);
    Provider provider = Provider::from_catalogue(*entry, client);
    // LM Studio and Ollama are left out because their addresses come from the user's
    // configuration, applied in AppState::create.
    if (kind != ProviderKind::LMStudio && kind != ProviderKind::Ollama) {
        // A variable set to nothing counts as unset; otherwise the address would be just a slash
        // and the id. The slash is added here, so the base should not end in one.
        if (const char* base = std::getenv(provider_base_override); base && *base)
            provider.set_api_url(rizu::SharedString(std::string(base) + "/" + std::string(entry->id)));
    }
    return provider;
}

// Writes the provider's address into the configuration whenever it notifies.
rizu::Subscription save_address_on_change(rizu::App& app, const Entity<Provider>& provider,
                                          const Entity<app::AppConfigState>& config,
                                          std::optional<rizu::SharedString> app::AppConfigState::*field)
{
    // The member pointer selects the field to write, so one function serves both local providers.
    // It runs on any notification, even if the address is the same as before.
    return app.observe(provider.entity_id(), [provider, config, field](rizu::App& app) {
        // Held by value, so nothing refers into the provider while app is used to change the
        // configuration.
        auto url = provider.read(app).fields().api_url;
        update_app_config(app, config, [&](app::AppConfigState& c) { c.*field = url; });
        return true;
    });
}

// The first theme of the list with this name, byte for byte, else the
// fallback.
syntax::SyntaxTheme pick_syntax_theme(const std::optional<rizu::SharedString>& name,
                                      const syntax::SyntaxTheme& fallback)
{
    // A name that matches no embedded theme ends in the fallback just as an absent one does,
    // without an error.
    if (name) {
        for (const auto& theme : syntax::embedded_syntax_themes())
            if (theme.name.view() == name->view())
                return theme;
    }
    return fallback;
}

// The theme follows the mode in force; headless tests run without one.
void apply_theme_mode(rizu::App& app, xstd::LightDarkMode mode)
{
    if (!app.has_global<theme::Theme>())
        return;
    app.update_global<theme::Theme>(
        [&](theme::Theme& t, rizu::App&) { t.set_dark(mode == xstd::LightDarkMode::Dark); });
}

// The parameters are taken by value because a coroutine outlives the call that starts it;
// references to the caller's locals would dangle after the first suspension.
rizu::Task<xstd::Result<void>> fill_prompts(rizu::AsyncApp cx, xmodels::VecEntity<xdb::prompt::Prompt> list,
                                            rizu::Task<xstd::Result<std::vector<xdb::prompt::Prompt>>> read)
{
    auto awaited = std::move(read);
    // A failed read leaves with its error here, before the list is touched, so the prompts already
    // shown stay.
    XSTD_CO_BIND(rows, co_await awaited);
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        XLOG_DEBUG("vovud_ai_chat::xapp::app_state::read_prompt_vec_entity", "read_prompt_vec_entity, prompts.len={}",
                   rows.size());
        // Clearing first makes a repeated read replace the prompts instead of adding them twice.
        // The notification comes after the last row, so the observers it wakes find the full list.
        list.clear(app);
        for (auto& row : rows)
            list.push(app, std::move(row));
        list.notify(app);
    }));
    co_return xstd::Result<void>{};
}

} // namespace app_state_build

using namespace app_state_build;

// Works out theme_mode from the user's choice and the system's mode, so it has to run after either
// of them changes. With the system in Dark, a choice of System gives Dark, while a choice of Light
// stays Light.
void ThemeModeState::resolve()
{
    switch (app_theme_mode) {
    case xstd::AppThemeMode::Light: theme_mode = xstd::LightDarkMode::Light; break;
    case xstd::AppThemeMode::Dark: theme_mode = xstd::LightDarkMode::Dark; break;
    case xstd::AppThemeMode::System: theme_mode = system_theme_mode; break;
    }
}

AppState AppState::create(rizu::App& app, std::shared_ptr<http_client::HttpClient> http_client,
                          app::AppConfigState config)
{
    // These copies are taken before config is moved into its entity further down; after that,
    // config no longer holds usable values.
    const auto lm_studio_url = config.lm_studio_api_url;
    const auto ollama_url = config.ollama_api_url;
    const auto theme_mode = config.app_theme_mode;
    // Reads theme names from config, so it too must be built before the move below. The list is a
    // copy of all embedded themes.
    auto syntax_theme_state = app.new_entity<SyntaxThemeState>([&] {
        const auto themes = syntax::embedded_syntax_themes();
        return SyntaxThemeState{
            .light_syntax_theme = pick_syntax_theme(config.syntax_light_theme_name, syntax::default_light_syntax_theme()),
            .dark_syntax_theme = pick_syntax_theme(config.syntax_dark_theme_name, syntax::default_dark_syntax_theme()),
            .syntax_themes = std::vector<syntax::SyntaxTheme>(themes.begin(), themes.end()),
            .theme_mode = xstd::LightDarkMode::Light,
        };
    });
    auto config_entity = app.new_entity<app::AppConfigState>([&] { return std::move(config); });

    auto theme_mode_state = app.new_entity<ThemeModeState>([&] {
        ThemeModeState s;
        if (theme_mode)
            s.app_theme_mode = *theme_mode;
        return s;
    });
    XLOG_DEBUG(target, "theme_mode={}", theme_mode_state.read(app).theme_mode);
    syntax_theme_state.update(app, [&](SyntaxThemeState& s, rizu::Context<SyntaxThemeState>&) {
        s.theme_mode = theme_mode_state.read(app).theme_mode;
    });

    // The optionals allow the array to exist before its entities do. Its size must equal that of
    // creation_order, and the loop fills every slot, so by_kind can dereference without a check.
    std::array<std::optional<Entity<Provider>>, 11> made;
    for (std::size_t i = 0; i < creation_order.size(); ++i) {
        made[i] = app.new_entity<Provider>([&] { return make_provider(creation_order[i], http_client); });
        const ProviderKind kind = creation_order[i];
        // Only the two local providers have a saved address; the others get nullopt and keep what
        // make_provider gave them.
        const auto& url = kind == ProviderKind::LMStudio ? lm_studio_url
                          : kind == ProviderKind::Ollama ? ollama_url
                                                         : std::nullopt;
        // Done before save_address_on_change observes the provider, so restoring an address is not
        // itself observed as a change.
        if (url)
            made[i]->update(app, [&](Provider& p, rizu::Context<Provider>&) { p.set_api_url(*url); });
    }
    // The position in creation_order is the index into made: Anthropic is fifth, so its slot is 4.
    // A kind missing from that list would give 11, past the end.
    auto by_kind = [&](ProviderKind kind) {
        return *made[static_cast<std::size_t>(std::ranges::find(creation_order, kind) - creation_order.begin())];
    };

    // Designated initialisers must follow the order in which AppState declares its members, so a
    // new field goes in at its declared place.
    AppState state{
        .subscriptions = {},
        .syntax_theme_state = syntax_theme_state,
        .app_config_state = config_entity,
        .theme_mode_state = theme_mode_state,
        .update_state = app.new_entity<xupdate::UpdateState>([] {
            const auto& release = xapp::running_release();
            // The application's identifier at the release endpoint.
            return xupdate::UpdateState::create(rizu::SharedString::from_static("5b0c7a4e-2f63-4d1e-9a8b-3c6f1d2e7a90"),
                                                release.name, release.version.view(), release.channel);
        }),
        .open_ai_provider = by_kind(ProviderKind::OpenAI),
        .hugging_face_provider = by_kind(ProviderKind::HuggingFace),
        .stability_provider = by_kind(ProviderKind::Stability),
        .open_router_provider = by_kind(ProviderKind::OpenRouter),
        .anthropic_provider = by_kind(ProviderKind::Anthropic),
        .google_ai_provider = by_kind(ProviderKind::GoogleAI),
        .x_ai_provider = by_kind(ProviderKind::XAI),
        .vercel_provider = by_kind(ProviderKind::Vercel),
        .ollama_provider = by_kind(ProviderKind::Ollama),
        .public_ai_co_provider = by_kind(ProviderKind::PublicAICo),
        .lm_studio_provider = by_kind(ProviderKind::LMStudio),
        .providers = app.new_entity<ai::provider::ProviderRegistry>([&] {
            // This order is the one for display, with the two local providers last. The handles
            // are those of the named fields above, so both lead to the same provider entities.
            return ai::provider::ProviderRegistry{{
                by_kind(ProviderKind::OpenAI),
                by_kind(ProviderKind::HuggingFace),
                by_kind(ProviderKind::Stability),
                by_kind(ProviderKind::Anthropic),
                by_kind(ProviderKind::GoogleAI),
                by_kind(ProviderKind::PublicAICo),
                by_kind(ProviderKind::XAI),
                by_kind(ProviderKind::Vercel),
                by_kind(ProviderKind::OpenRouter),
                by_kind(ProviderKind::Ollama),
                by_kind(ProviderKind::LMStudio),
            }};
        }),
        .provider_models = app.new_entity<ai::provider::ProviderModelList>([] { return ai::provider::ProviderModelList{}; }),
        .prompts = xmodels::VecEntity<xdb::prompt::Prompt>::create(app),
        .ai_chat_window = std::nullopt,
        .settings_window = std::nullopt,
    };

    // Assigns the whole vector, so it must come before the push_backs; placed later, it would drop
    // the subscriptions they added.
    state.subscriptions = ai::provider::observe_provider_models(app, state.provider_models, state.providers);
    // A new choice: the code themes follow the mode, the file keeps the choice.
    state.subscriptions.push_back(app.observe(
        theme_mode_state.entity_id(), [theme_mode_state, syntax_theme_state, config_entity](rizu::App& app) {
            // A copy, so that no reference into the entity is held while app is changed below.
            const auto mode = theme_mode_state.read(app);
            XLOG_DEBUG(target, "theme_mode={}", mode.theme_mode);
            apply_theme_mode(app, mode.theme_mode);
            syntax_theme_state.update(app, [&](SyntaxThemeState& s, rizu::Context<SyntaxThemeState>& cx) {
                s.theme_mode = mode.theme_mode;
                // Wakes the code theme observer registered next, which is how a change of mode
                // reaches the highlighter.
                cx.notify();
            });
            // Saves the choice, not the resolved mode: System is stored as System, even while it
            // currently means Dark.
            update_app_config(app, config_entity, [&](app::AppConfigState& c) { c.app_theme_mode = mode.app_theme_mode; });
            return true;
        }));
    // New code themes or a new mode: the highlighter takes the theme of the
    // mode, the file keeps both names.
    state.subscriptions.push_back(app.observe(syntax_theme_state.entity_id(), [syntax_theme_state, config_entity](rizu::App& app) {
        const auto& s = syntax_theme_state.read(app);
        syntax::SyntaxTheme current = s.current();
        XLOG_DEBUG(target, "syntax_theme.name={}", current.name.view());
        app.update_global<syntax::SyntaxManager>(
            [&](syntax::SyntaxManager& manager, rizu::App&) { manager.syntax_theme = std::move(current); });
        // The names are copied out of s, which refers into app's storage, before app is passed on
        // to be changed.
        const auto light = s.light_syntax_theme.name;
        const auto dark = s.dark_syntax_theme.name;
        update_app_config(app, config_entity, [&](app::AppConfigState& c) {
            c.syntax_light_theme_name = light;
            c.syntax_dark_theme_name = dark;
        });
        return true;
    }));
    state.subscriptions.push_back(save_address_on_change(app, state.lm_studio_provider, config_entity,
                                                         &app::AppConfigState::lm_studio_api_url));
    state.subscriptions.push_back(save_address_on_change(app, state.ollama_provider, config_entity,
                                                         &app::AppConfigState::ollama_api_url));
    return state;
}

// Takes in a change of the system's light or dark mode. The theme mode entity is updated without a
// notification, so its observer does not run; the theme and the code theme state are therefore
// updated here directly. If the user chose Light or Dark, the resolved mode stays at that choice.
void report_system_theme_mode(rizu::App& app, const AppState& state, xstd::LightDarkMode mode)
{
    // Carries the result out of the update callback for the two steps that follow it.
    xstd::LightDarkMode resolved{};
    state.theme_mode_state.update(app, [&](ThemeModeState& s, rizu::Context<ThemeModeState>&) {
        s.system_theme_mode = mode;
        s.resolve();
        resolved = s.theme_mode;
    });
    apply_theme_mode(app, resolved);
    state.syntax_theme_state.update(app, [&](SyntaxThemeState& s, rizu::Context<SyntaxThemeState>& cx) {
        s.theme_mode = resolved;
        cx.notify();
    });
}

// The way to change the configuration so that memory and file stay together: the change is
// applied, then saved at once. A failed save is only logged, against the location in at, and the
// change stays in memory, so a later successful save will include it.
void update_app_config(rizu::App& app, const rizu::Entity<app::AppConfigState>& config,
                       const std::function<void(app::AppConfigState&)>& change, std::source_location at)
{
    config.update(app, [&](app::AppConfigState& c, rizu::Context<app::AppConfigState>&) {
        change(c);
        rizu::log_err(c.save(), at);
    });
}

// Both ids must match, since two providers may offer a model under the same id. The first match is
// returned, or nullopt while the list is empty or no longer holds the model.
std::optional<ProviderModel> find_provider_model(rizu::App& app, const AppState& state, std::string_view provider_id,
                                                 std::string_view model_id)
{
    for (const auto& entry : state.provider_models.read(app).entries) {
        const auto& e = entry.read(app);
        if (e.provider.id().view() == provider_id && e.model.id().view() == model_id)
            return ProviderModel{e.provider, e.model};
    }
    return std::nullopt;
}

rizu::Task<xstd::Result<void>> read_prompt_vec_entity(const rizu::Entity<AppState>& app_state, rizu::App& app)
{
    const auto& runtime = app.global<xruntime::AsyncRuntime>().runtime();
    // The store is read through the async runtime, away from the foreground executor that then
    // awaits the result and fills the list.
    auto read = xdb::spawn_store(runtime, [] { return xdb::prompt::read_prompts(); });
    // The coroutine gets its own handle to the prompt list, so it does not depend on the app_state
    // reference after this returns.
    return app.foreground_executor().spawn(
        app_state_build::fill_prompts(app.to_async(), app_state.read(app).prompts, std::move(read)));
}

} // namespace vovud_ai_chat
