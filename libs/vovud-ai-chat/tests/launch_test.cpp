// The launch sequence on the headless test platform: what it leaves behind
// (the main window's options, key bindings, menus, globals) and the Quit
// action asking the platform to end its loop.

#include <rizu-image/image_assets.hpp>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "default-http-client/default_http_client.hpp"
#include "rizu-test/test_platform.hpp"
#include "rizu-test/test_text_system.hpp"
#include "rizu/action_registry.hpp"
#include "rizu/app_http_client.hpp"
#include "rizu/key_binding.hpp"
#include "store/main_db_cell.hpp"
#include "syntax/syntax_manager.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/ai_chat_window.hpp"
#include "vovud-ai-chat/launch/key_bindings.hpp"
#include "vovud-ai-chat/launch/launch_app.hpp"
#include "vovud-ai-chat/providers/provider_gateway.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "xapp/xapp.hpp"
#include "xkeychain/keychain.hpp"
#include "xruntime/spawn_runtime.hpp"
#include "xupdate/update_manager.hpp"

namespace vovud_ai_chat {
namespace {

namespace fs = std::filesystem;

TEST(LaunchSequence, OpensTheWindowBindsKeysSetsMenusAndLoadsPromptsAndKeys)
{
    // The folders are computed once per process: this is their only user here.
    const fs::path root = fs::temp_directory_path() / ("vovud-launch-" + std::to_string(getpid()));
    fs::remove_all(root);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // The update check stays on this machine: nothing listens there.
    setenv("VOVUD_TEST_RELEASE_BASE", "https://127.0.0.1:1", 1);
    xdb::detail::reset_main_db_for_testing();

    auto platform = std::make_shared<rizu_test::TestPlatform>();
    platform->text = std::make_shared<rizu_test::TestTextSystem>(std::vector<std::string>{"IBM Plex Sans", "IBM Plex Serif", "Lilex"});
    platform->set_displays({std::make_shared<rizu_test::TestDisplay>(
        1, rizu::Bounds<rizu::Pixels>{{rizu::px(0), rizu::px(0)}, {rizu::px(1920), rizu::px(1080)}})});
    // A key stored earlier, and one that is not UTF-8 (no key of ours).
    const std::string key = "sk-ant-test";
    (void)platform->memory_credentials->write_credentials(
        "https://api.anthropic.com#Vovud-ai-chat", "Bearer", std::vector<std::uint8_t>(key.begin(), key.end()));
    (void)platform->memory_credentials->write_credentials("https://api.openai.com#Vovud-ai-chat", "Bearer",
                                                          std::vector<std::uint8_t>{0xff, 0xfe});
    auto app = rizu::App::create(platform);
    std::optional<rizu::Entity<AppState>> state;
    auto made = app->observe_new<AppState>(
        [&](const rizu::Entity<AppState>& entity, rizu::Window*, rizu::App&) { state = entity; });
    std::optional<rizu::Entity<ai_chat_window::AIChatWindow>> chat_window;
    auto made_window = app->observe_new<ai_chat_window::AIChatWindow>(
        [&](const rizu::Entity<ai_chat_window::AIChatWindow>& entity, rizu::Window*, rizu::App&) { chat_window = entity; });
    app->run(app::launch_app);
    ASSERT_TRUE(state);

    ASSERT_EQ(platform->open_windows().size(), 1u);
    const auto& options = platform->open_windows()[0]->options;
    ASSERT_TRUE(options.titlebar);
    EXPECT_EQ(options.titlebar->title, "Vovud AI Chat");
    ASSERT_TRUE(options.window_bounds);
    EXPECT_EQ(options.window_bounds->kind, rizu::WindowBounds::Kind::Windowed);
    EXPECT_EQ(options.window_bounds->bounds,
              (rizu::Bounds<rizu::Pixels>{{rizu::px(510), rizu::px(252)}, {rizu::px(900), rizu::px(576)}}));
    EXPECT_EQ(options.min_window_size, (rizu::Size<rizu::Pixels>{rizu::px(800), rizu::px(200)}));

    ASSERT_EQ(platform->menus.size(), 3u);
    EXPECT_EQ(platform->menus[0].name, "Vovud AI Chat");

    app->update([&](rizu::App& app) {
        EXPECT_TRUE(app.has_global<xkeychain::Keychain>());
        EXPECT_TRUE(app.has_global<xruntime::AsyncRuntime>());
        EXPECT_TRUE(app.has_global<xapp::AppRelease>());
        EXPECT_TRUE(app.has_global<syntax::SyntaxManager>());
        ASSERT_TRUE(app.has_global<xupdate::UpdateManager>());
        EXPECT_EQ(app.global<xupdate::UpdateManager>().check_interval, std::chrono::seconds(3600));
        EXPECT_TRUE(app.has_global<xai::Providers>());
        EXPECT_TRUE(app.has_global<theme::Theme>());
        // The shared client is installed as the application's own.
        EXPECT_TRUE(dynamic_cast<default_http_client::DefaultHttpClient*>(rizu::http_client(app).get()));
        auto icon = rizu_image::image_assets(app).asset_source().load("lucide-icons/check.svg");
        EXPECT_TRUE(icon && *icon);
        EXPECT_EQ(theme::Theme::global(app).variant, theme::ThemeVariant::RadixThemes);
        // Every binding of every group, in launch order: each names an action
        // this build has.
        std::vector<std::string_view> names;
        for (const auto& b : app.keymap()->bindings())
            names.push_back(b.action().name());
        std::vector<std::string_view> expected;
        for (auto group : {app::BindingGroup::FocusTab, app::BindingGroup::TextInput, app::BindingGroup::RichText,
                           app::BindingGroup::SelectContent, app::BindingGroup::MenuContent,
                           app::BindingGroup::NewConversationKey, app::BindingGroup::NewConversationInput,
                           app::BindingGroup::ConversationInput})
            for (const auto& entry : app::binding_group(group))
                expected.push_back(entry.action);
        EXPECT_EQ(names, expected);
    });
    EXPECT_TRUE(fs::is_directory(root / "config" / "Vovud-ai-chat"));
    EXPECT_TRUE(fs::is_directory(root / "data" / "Vovud-AI-Chat"));

    // The launch-time loads finish on the runtime and come back here: the
    // prompt library in the store's order, the keys on their providers.
    std::size_t prompts = 0;
    for (int i = 0; i < 500 && prompts == 0; ++i) {
        platform->test_dispatcher()->run_until_parked();
        app->update([&](rizu::App& app) { prompts = state->read(app).prompts.read(app).size(); });
        if (prompts == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto stored = xdb::prompt::read_prompts();
    ASSERT_TRUE(stored);
    EXPECT_EQ(prompts, stored->size());
    EXPECT_GT(prompts, 0u);
    app->update([&](rizu::App& app) {
        const auto& s = state->read(app);
        EXPECT_EQ(s.prompts.read(app).front().read(app), stored->front());
        EXPECT_EQ(s.anthropic_provider.read(app).api_key(), rizu::SharedString(key));
        EXPECT_FALSE(s.open_ai_provider.read(app).api_key());
        EXPECT_EQ(s.ai_chat_window, platform->open_windows()[0]->handle);
    });

    // The sidebar's resize handler: no measured width changes nothing, a
    // width goes to the window and to the configuration file at once, and a
    // collapsing one is kept as collapsed with the last open width.
    ASSERT_TRUE(chat_window);
    const auto config_text = [&] {
        std::ifstream in(root / "config" / "Vovud-ai-chat" / "app_config.json");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    app->update([&](rizu::App& app) {
        chat_window->update(app, [&](ai_chat_window::AIChatWindow& w, rizu::Context<ai_chat_window::AIChatWindow>&) {
            w.save_sidebar_width(app, std::nullopt);
            EXPECT_EQ(w.sidebar_width(), 300.0f);
            w.save_sidebar_width(app, 260.0f);
            EXPECT_EQ(w.sidebar_width(), 260.0f);
            EXPECT_NE(config_text().find(R"("ai_chat_sidebar_width":260.0,"settings_window_bounds")"), std::string::npos)
                << config_text();
            w.save_sidebar_width(app, 80.0f);
            EXPECT_EQ(w.sidebar_width(), 260.0f);
        });
    });
    EXPECT_NE(config_text().find(R"("ai_chat_sidebar_width":260.0,"ai_chat_sidebar_collapsed":true,)"),
              std::string::npos)
        << config_text();

    app->dispatch_menu_action(xapp::Quit{});
    EXPECT_EQ(platform->quit_requests, 1);

    // Closing the window clears its handle, and as the last window it quits.
    platform->active = platform->open_windows()[0]->handle;
    app->dispatch_menu_action(xapp::CloseWindow{});
    EXPECT_TRUE(app->windows().empty());
    EXPECT_EQ(platform->quit_requests, 2);
    app->update([&](rizu::App& app) { EXPECT_FALSE(state->read(app).ai_chat_window); });

    xdb::main_db_wait();
    app.reset();
    xdb::detail::reset_main_db_for_testing();
    fs::remove_all(root);
}

} // namespace
} // namespace vovud_ai_chat
