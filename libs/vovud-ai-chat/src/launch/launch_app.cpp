#include "vovud-ai-chat/launch/launch_app.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "default-http-client/default_http_client.hpp"
#include "embedded-fonts/font_data.hpp"
#include "headless/actions.hpp"
#include "headless/components/resizer/resizer_components.hpp"
#include "headless/xinit.hpp"
#include "kit-common/local_images.hpp"
#include "rizu-image/image_assets.hpp"
#include "rizu/action_registry.hpp"
#include "rizu/app.hpp"
#include "rizu/app_http_client.hpp"
#include "rizu/components/window/window_root.hpp"
#include "rizu/div.hpp"
#include "rizu/text_system/text_system.hpp"
#include "syntax/syntax_manager.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/assets/app_asset_manager.hpp"
#include "vovud-ai-chat/chat_window/ai_chat_window.hpp"
#include "vovud-ai-chat/chat_window/shared/actions.hpp"
#include "vovud-ai-chat/launch/key_bindings.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/providers/default_provider_gateway.hpp"
#include "vovud-ai-chat/providers/provider_gateway.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/delete_from_store.hpp"
#include "vovud-ai-chat/store/launch.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "vovud-ui/xinit.hpp"
#include "xapp/xapp.hpp"
#include "xcrash-reporter/crash_reporter.hpp"
#include "xdirs/xdirs.hpp"
#include "xkeychain/app_keychain.hpp"
#include "xlog/log.hpp"
#include "xruntime/xruntime.hpp"
#include "xstd/panic.hpp"
#include "xtelemetry/telemetry.hpp"
#include "xupdate/update_manager.hpp"

namespace vovud_ai_chat::app {

namespace launch_steps {

// The theme of the configured family and colour themes, in light mode until
// the window reports the desktop's appearance.
theme::Theme make_theme(const AppConfigState& config)
{
    theme::ThemeOptions options;
    options.variant = config.theme_variant == ThemeVariant::BriselUI ? theme::ThemeVariant::BriselUI
                                                                      : theme::ThemeVariant::RadixThemes;
    if (config.shadow_ui_light_polychromy_name)
        options.light_polychromy_name = config.shadow_ui_light_polychromy_name->view();
    if (config.shadow_ui_dark_polychromy_name)
        options.dark_polychromy_name = config.shadow_ui_dark_polychromy_name->view();
    return theme::Theme::create(options);
}

void load_fonts(rizu::App& app)
{
    // Every TrueType file of the assets' "fonts" folder, in list order. The
    // embedded ones go with their description, so only the faces drawn with
    // are ever read.
    std::vector<rizu::FontData> fonts;
    for (const auto& name : AppAssetManager::names("fonts")) {
        if (!name.view().ends_with(".ttf"))
            continue;
        constexpr std::string_view folder = "fonts/";
        const auto* font = name.view().starts_with(folder) ? embedded_fonts::find(name.view().substr(folder.size()))
                                                           : nullptr;
        if (font)
            fonts.push_back(embedded_fonts::font_data(*font));
        else if (auto bytes = AppAssetManager::get(name.view()))
            fonts.push_back(rizu::FontData::borrowed(*bytes));
    }
    if (!app.text_system())
        xstd::panic("Fonts should be initialized: no text system");
    if (auto added = app.text_system()->add_fonts(std::move(fonts)); !added)
        xstd::panic(fmt::format("Fonts should be initialized: {}", added.error().to_string()));
}

// Deletes the conversations still marked temporary, so that "will not be
// saved" holds after a normal quit, then closes the database pool.
rizu::Task<void> close_db_on_quit(rizu::App& app)
{
    const auto& runtime = app.global<xruntime::AsyncRuntime>().runtime();
    const auto files_dir = app.global<xmodels::DataFolder>().files_dir();
    return xruntime::spawn_runtime(app.background_executor(), runtime,
                                   xdb::spawn_store(runtime, [files_dir] {
                                       if (auto ids = xdb::conversation::read_temporary_conversations()) {
                                           for (auto id : *ids) {
                                               rizu::log_err(xdb::with_connection([&](::xdb::Connection& c) {
                                                   return xmodels::delete_conversation_with_files(c, id, files_dir);
                                               }));
                                           }
                                       }
                                       xdb::close_main_db();
                                   }));
}

} // namespace launch_steps

void register_actions(rizu::ActionRegistrations& list)
{
    xapp::register_actions(list);
    headless::register_actions(list);
    ai_chat_window::register_actions(list);
}

std::filesystem::path icon_cache_dir()
{
    std::filesystem::path cache = xdirs::cache_dir();
    return cache.empty() ? cache : cache / "icons";
}

std::filesystem::path program_cache_dir()
{
    std::filesystem::path cache = xdirs::cache_dir();
    return cache.empty() ? cache : cache / "gl-programs";
}

void launch_app(rizu::App& app)
{
    using namespace launch_steps;

    rizu::ActionRegistrations actions;
    register_actions(actions);
    app.register_actions(actions);

    // The machine fingerprint tags crash reports; the record's kernel version
    // is filled in on the side.
    auto telemetry = xtelemetry::Telemetry::create(
        std::string(xapp::running_release().version.view()), "linux", "x86_64",
        xtelemetry::compute_machine_fingerprint(xtelemetry::fingerprint_key()));
    app.background_executor().spawn(xtelemetry::telemetry_os_version_job(telemetry)).detach();
    if (auto client = xcrash_reporter::current_client(); client && client->is_enabled())
        if (auto fingerprint = telemetry->machine_fingerprint())
            xcrash_reporter::set_machine_fingerprint(*fingerprint);

    // The shared HTTP client: browser User-Agent, Accept "*/*", 300 s limit.
    // Test runs give it their own CA, for a loopback TLS release server.
    default_http_client::ClientSettings client_settings;
    if (const char* ca_file = std::getenv("VOVUD_TEST_CA_FILE"))
        client_settings.ca_file = ca_file;
    // Test runs shorten how long a reply stream may stay silent.
    if (const char* idle = std::getenv("VOVUD_TEST_STREAM_IDLE_MS"); idle && std::atol(idle) > 0)
        client_settings.stream_idle_timeout = std::chrono::milliseconds(std::atol(idle));
    auto http_client = std::make_shared<default_http_client::DefaultHttpClient>(std::move(client_settings));

    auto config = AppConfigState::load();
    const auto main_window_options = ai_chat_window::main_window_options(config, app.platform());
    XLOG_DEBUG("vovud_ai_chat", "app_config_state={}", config.debug_string());
    auto state = AppState::create(app, http_client, std::move(config));
    auto app_state = app.new_entity<AppState>([&] { return std::move(state); });

    load_fonts(app);

    xupdate::UpdateSettings update_settings;
    if (const char* base = std::getenv("VOVUD_TEST_RELEASE_BASE"))
        update_settings.release_base = base;
    xupdate::init(app_state.read(app).update_state, http_client, app, std::move(update_settings));

    // The desktop's keyring; without one, keys are not saved at all.
    app.set_global(xkeychain::app_keychain(app.platform().credentials()));
    xapp::init(app, xapp::running_release());
    xruntime::init(app);
    if (auto syntax = syntax::SyntaxManager::init_in_background(app); !syntax)
        xstd::panic(fmt::format("Syntax should be initialized: {}", syntax.error().to_string()));
    app.set_global(xmodels::DataFolder{xdirs::data_dir()});
    // Pictures named by "file://" in messages load from the files folder only.
    app.set_global(kit_common::LocalImages(app.global<xmodels::DataFolder>().files_dir()));
    app.set_global(xai::Providers{xai::default_provider_gateway(http_client), http_client});

    bind_keys(app, BindingGroup::FocusTab);
    bind_keys(app, BindingGroup::TextInput);
    bind_keys(app, BindingGroup::RichText);
    bind_keys(app, BindingGroup::SelectContent);
    bind_keys(app, BindingGroup::MenuContent);
    // The unstyled components' globals (their keys are in the table above)
    // and the kit's tooltip look. The sidebar draws its own edge, so the
    // resize handle's line stays clear.
    headless::install_component_globals(app);
    app.set_global(headless::ResizerComponents{std::make_shared<headless::HandleRenderer>(
        [](rizu::Div line, rizu::Window&, rizu::App&) { return std::move(line).into_any_element(); })});
    vovud_ui::init(app);

    app.set_global(make_theme(app_state.read(app).app_config_state.read(app)));
    xdb::init(app);
    bind_keys(app, BindingGroup::NewConversationKey);
    app.on_app_quit(close_db_on_quit).detach();
    bind_keys(app, BindingGroup::NewConversationInput);
    bind_keys(app, BindingGroup::ConversationInput);
    xcrash_reporter::add_breadcrumb(
        {.type = "default", .category = "lifecycle", .message = "App initialized", .level = xcrash_reporter::Level::Info});

    app.set_menus(app_menus());
    // Icons and images load through the embedded assets and the shared client.
    rizu_image::ImageAssets image_assets(http_client, std::make_shared<AppAssetManager>());
    image_assets.set_icon_cache(rizu_image::IconCache(icon_cache_dir()));
    app.set_global(std::move(image_assets));
    rizu::set_http_client(app, http_client);

    auto opened = app.open_window<rizu::WindowRoot>(main_window_options, [app_state](rizu::Window& window, rizu::App& app) {
        return ai_chat_window::open_main_window_root(app_state, window, app);
    });
    if (!opened)
        xstd::panic(fmt::format("called `Result::unwrap()` on an `Err` value: {}", opened.error().to_string()));
    // Opening drew and presented the first frame. The first-frame bench
    // waits for this line; unset in normal use.
    if (std::getenv("VOVUD_REPORT_FIRST_FRAME")) {
        std::puts("first frame");
        std::fflush(stdout);
    }
}

} // namespace vovud_ai_chat::app
