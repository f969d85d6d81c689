// The application state built at launch: the provider registry, the
// configuration it reads and the observers that write it back, the key
// binding groups, the menus and the About text.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ai/provider/catalogue.hpp"
#include "default-http-client/default_http_client.hpp"
#include "rizu-test/test_platform.hpp"
#include "rizu/action_registry.hpp"
#include "rizu/key_binding.hpp"
#include "syntax/syntax_manager.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/shared/actions.hpp"
#include "vovud-ai-chat/launch/key_bindings.hpp"
#include "vovud-ai-chat/launch/launch_app.hpp"
#include "xapp/xapp.hpp"

namespace vovud_ai_chat {
namespace {

namespace fs = std::filesystem;
using ai::provider::Provider;

// Provides an application on a test platform and a temporary folder for the configuration file.
// Tests build the state with make(), change it inside m_app->update, and then look at what the
// observers wrote through saved().
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / fmt::format("vovud-app-state-{}-{}", getpid(), ++s_counter);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Releases the application before its folder is removed, since the state in it holds a
        // configuration that saves there.
        m_app.reset();
        fs::remove_all(m_dir);
    }

    // Builds the state as at launch, but with the save target inside the test's folder, so the
    // user's own configuration is never written. The config is taken by value because its path is
    // changed and it is then moved into the state.
    rizu::Entity<AppState> make(app::AppConfigState config)
    {
        config.file = m_dir / "app_config.json";
        return m_app->update([&](rizu::App& app) {
            auto state = AppState::create(app, m_client, std::move(config));
            // The state has to be complete before it becomes an entity, as creating it makes
            // further entities in the same app.
            return app.new_entity<AppState>([&] { return std::move(state); });
        });
    }
    // Returns an empty string while no file exists, which is how a test sees that nothing has been
    // saved yet.
    std::string saved() const
    {
        std::ifstream in(m_dir / "app_config.json", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
    std::shared_ptr<default_http_client::DefaultHttpClient> m_client =
        std::make_shared<default_http_client::DefaultHttpClient>();
    std::shared_ptr<rizu_test::TestPlatform> m_platform = std::make_shared<rizu_test::TestPlatform>();
    // Must stay below m_platform: members are initialised in the order of declaration, and this
    // initialiser reads the platform.
    std::shared_ptr<rizu::App> m_app = rizu::App::create(m_platform);
    static inline int s_counter = 0;
};

TEST_F(AppStateTest, RegistryListsTheElevenProvidersInListOrder)
{
    struct Row {
        std::string_view id, name, api_url;
    };
    // The order is part of the check, and later lines use positions in it: 5 is PublicAI, 8
    // OpenRouter, 9 Ollama and 10 LM Studio.
    const Row expected[] = {
        {"open-ai", "OpenAI", "https://api.openai.com"},
        {"hugging-face", "Hugging Face", "https://router.huggingface.co"},
        {"stability", "Stability", "https://api.stability.ai/v2beta/stable-image"},
        {"anthropic", "Anthropic", "https://api.anthropic.com"},
        {"google-ai", "GoogleAI", "https://generativelanguage.googleapis.com"},
        {"public-ai-co", "PublicAI.co/SwissAI", "https://api.publicai.co"},
        {"x-ai", "xAI", "https://api.x.ai"},
        {"vercel", "Vercel", "https://api.v0.dev"},
        {"open-router", "OpenRouter", "https://openrouter.ai"},
        {"ollama", "Ollama", "http://127.0.0.1:11434"},
        {"lm-studio", "LM Studio", "http://127.0.0.1:1234"},
    };
    // An empty configuration, so the two local servers must come up with their default addresses.
    auto state = make({});
    m_app->update([&](rizu::App& app) {
        const auto& s = state.read(app);
        const auto& list = s.providers.read(app).providers;
        // Asserted before the loop, because the list's size bounds the index into expected.
        ASSERT_EQ(list.size(), std::size(expected));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& f = list[i].read(app).fields();
            EXPECT_EQ(f.id.view(), expected[i].id);
            EXPECT_EQ(f.name.view(), expected[i].name);
            EXPECT_EQ(f.api_url.view(), expected[i].api_url);
            EXPECT_FALSE(f.api_key);
        }
        // The named fields hold the same entities as the list.
        EXPECT_EQ(s.open_router_provider.entity_id(), list[8].entity_id());
        EXPECT_EQ(s.ollama_provider.entity_id(), list[9].entity_id());
        EXPECT_EQ(s.lm_studio_provider.entity_id(), list[10].entity_id());
        // Equal entity ids mean one shared object: a change made through the named field is seen
        // through the list as well.
        EXPECT_EQ(s.public_ai_co_provider.entity_id(), list[5].entity_id());
        // Made in another order: OpenRouter fourth, Ollama last.
        EXPECT_LT(s.open_router_provider.entity_id(), s.anthropic_provider.entity_id());
        // Entity ids serve here as a record of creation order, a lower id meaning an earlier
        // creation.
        EXPECT_LT(s.lm_studio_provider.entity_id(), s.ollama_provider.entity_id());

        // OpenRouter and PublicAI start with empty lists, the local servers
        // with none at all.
        EXPECT_TRUE(std::get<ai::provider::OpenRouterProvider>(s.open_router_provider.read(app)).models.empty());
        EXPECT_TRUE(std::get<ai::provider::PublicAICoProvider>(s.public_ai_co_provider.read(app)).models.empty());
        EXPECT_FALSE(std::get<ai::provider::LMStudioProvider>(s.lm_studio_provider.read(app)).models);
        EXPECT_FALSE(std::get<ai::provider::OllamaProvider>(s.ollama_provider.read(app)).models);
        EXPECT_FALSE(s.ai_chat_window);
        EXPECT_FALSE(s.settings_window);
        // The version is written out here and again in the About text at the end, so both must
        // change with a release.
        EXPECT_EQ(s.update_state.read(app).app_version.to_string(), "0.12.4");
        EXPECT_EQ(s.theme_mode_state.read(app).app_theme_mode, xstd::AppThemeMode::System);
    });
}

TEST_F(AppStateTest, HuggingFaceStartsWithItsThirteenModels)
{
    // Pairs of model id and shown name, in list order. The id may carry a suffix after a colon,
    // while the two image models at the end have none.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"openai/gpt-oss-120b:fireworks-ai", "GPT OSS 120b"},
        {"openai/gpt-oss-20b:fireworks-ai", "GPT OSS 20b"},
        {"google/gemma-3-27b-it:featherless-ai", "Gemma 3 27B IT"},
        {"deepseek-ai/DeepSeek-V3-0324:fireworks-ai", "DeepSeek V3 0324"},
        {"deepseek-ai/DeepSeek-R1-Distill-Llama-70B:nebius", "DeepSeek R1 Distill Llama 70B"},
        {"deepseek-ai/DeepSeek-R1:fireworks-ai", "DeepSeek R1"},
        {"CohereLabs/c4ai-command-a-03-2025:cohere", "C4AI Command"},
        {"meta-llama/Meta-Llama-3.1-8B-Instruct:fireworks-ai", "Meta Llama 3.1 8B Instruct"},
        {"microsoft/phi-4:nebius", "Phi 4"},
        {"Qwen/Qwen2.5-7B-Instruct-1M:featherless-ai", "Qwen2.5 7B Instruct 1M"},
        {"Qwen/Qwen2.5-Coder-32B-Instruct:featherless-ai", "Qwen2.5 Coder 32B Instruct"},
        {"black-forest-labs/FLUX.1-dev", "FLUX.1 dev"},
        {"stabilityai/stable-diffusion-3-medium-diffusers", "Stable Diffusion 3 Medium"},
    };
    auto state = make({});
    m_app->update([&](rizu::App& app) {
        const auto models = state.read(app).hugging_face_provider.read(app).models();
        // Stops before the loop on a different count, since expected is indexed by the model's
        // position.
        ASSERT_EQ(models.size(), std::size(expected));
        for (std::size_t i = 0; i < models.size(); ++i) {
            EXPECT_EQ(models[i].id().view(), expected[i].first);
            EXPECT_EQ(models[i].name().view(), expected[i].second);
        }
    });
}

TEST_F(AppStateTest, LocalAddressesComeFromTheFileAndGoBackOnEveryNotification)
{
    app::AppConfigState config;
    config.lm_studio_api_url = rizu::SharedString("");
    config.ollama_api_url = rizu::SharedString("http://10.0.0.2:9999");
    config.app_theme_mode = xstd::AppThemeMode::Dark;
    auto state = make(std::move(config));
    m_app->update([&](rizu::App& app) {
        const auto& s = state.read(app);
        EXPECT_EQ(s.lm_studio_provider.read(app).fields().api_url.view(), "");
        EXPECT_EQ(s.ollama_provider.read(app).fields().api_url.view(), "http://10.0.0.2:9999");
        EXPECT_EQ(s.theme_mode_state.read(app).app_theme_mode, xstd::AppThemeMode::Dark);
    });
    // Building the state must not write the file by itself; saving starts with the first
    // notification.
    EXPECT_EQ(saved(), "");

    // A notification for anything (here a key) writes the current address.
    m_app->update([&](rizu::App& app) {
        // The change comes through the provider's own context, and notify is what makes the
        // observer run. Setting the key alone would not announce anything.
        state.read(app).ollama_provider.update(app, [](Provider& p, rizu::Context<Provider>& cx) {
            p.set_api_key(rizu::SharedString("k"));
            cx.notify();
        });
    });
    // The file is read after update has returned, by which time the observers have run.
    EXPECT_NE(saved().find(R"("ollama_api_url":"http://10.0.0.2:9999")"), std::string::npos) << saved();
    EXPECT_NE(saved().find(R"("app_theme_mode":"DARK")"), std::string::npos);
    // No configuration key contains the word "key", so finding it would mean that the provider's
    // API key had reached the file. The value "k" itself is no use for the search, as that letter
    // occurs in other names.
    EXPECT_EQ(saved().find("key"), std::string::npos);

    // Each provider's notification recomputes the selectable models.
    m_app->update([&](rizu::App& app) {
        const auto& entries = state.read(app).provider_models.read(app).entries;
        EXPECT_FALSE(entries.empty());
        // A model is looked up by provider id and model id together, and an unknown model id gives
        // an empty result.
        EXPECT_TRUE(find_provider_model(app, state.read(app), "hugging-face", "microsoft/phi-4:nebius"));
        EXPECT_FALSE(find_provider_model(app, state.read(app), "hugging-face", "nothing"));
    });

    // The appearance choice is saved when its state notifies.
    m_app->update([&](rizu::App& app) {
        // The syntax manager is installed before the mode changes, because the change is passed on
        // to the highlighter, as the next test checks.
        app.set_global(syntax::SyntaxManager::build());
        state.read(app).theme_mode_state.update(app, [](ThemeModeState& t, rizu::Context<ThemeModeState>& cx) {
            t.app_theme_mode = xstd::AppThemeMode::Light;
            // Recomputes the effective mode from the new choice. It has to come before notify, so
            // that observers do not see the new choice with the old mode.
            t.resolve();
            cx.notify();
        });
    });
    EXPECT_NE(saved().find(R"("app_theme_mode":"LIGHT")"), std::string::npos) << saved();
}

TEST_F(AppStateTest, CodeThemesFollowTheModeAndAreSavedByName)
{
    const auto& dark = syntax::default_dark_syntax_theme();
    // A name that exists only in another letter case is no match.
    std::string upper(dark.name.view());
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto& themes = syntax::embedded_syntax_themes();
    ASSERT_GE(themes.size(), 2u);
    // The last theme of at least two, so the lookup must really search by name and cannot pass by
    // returning the first entry.
    const auto& chosen = themes.back();

    app::AppConfigState config;
    config.syntax_light_theme_name = chosen.name;
    // The saved dark name is in capitals on purpose, so that it matches no theme.
    config.syntax_dark_theme_name = rizu::SharedString(upper);
    auto state = make(std::move(config));
    m_app->update([&](rizu::App& app) {
        app.set_global(syntax::SyntaxManager::build());
        const auto& s = state.read(app).syntax_theme_state.read(app);
        EXPECT_EQ(s.light_syntax_theme.name.view(), chosen.name.view());
        // The unmatched name falls back to the built-in dark theme, while the light name above was
        // found.
        EXPECT_EQ(s.dark_syntax_theme.name.view(), dark.name.view());
        EXPECT_EQ(s.syntax_themes.size(), themes.size());
        EXPECT_EQ(s.theme_mode, xstd::LightDarkMode::Light);
    });

    // The desktop turns dark while the choice is System: the highlighter
    // takes the dark theme, and both names are written; the choice is not.
    m_app->update([&](rizu::App& app) {
        // Stands in for the desktop's report. The user's choice is still System, so the effective
        // mode follows it to Dark.
        report_system_theme_mode(app, state.read(app), xstd::LightDarkMode::Dark);
    });
    // Checked in a separate update, after the one that reported the change has finished and its
    // observers have run.
    m_app->update([&](rizu::App& app) {
        EXPECT_EQ(syntax::SyntaxManager::global(app).syntax_theme.name.view(), dark.name.view());
        EXPECT_EQ(state.read(app).theme_mode_state.read(app).theme_mode, xstd::LightDarkMode::Dark);
    });
    // The dark name is now written in the theme's own spelling, because the name saved is that of
    // the theme in use and not the one in capitals that was read.
    EXPECT_NE(saved().find(fmt::format(R"("syntax_light_theme_name":"{}","syntax_dark_theme_name":"{}")",
                                       chosen.name.view(), dark.name.view())),
              std::string::npos)
        << saved();
    // The desktop's mode is not the user's choice, so the choice stays null and later starts still
    // follow the desktop.
    EXPECT_NE(saved().find(R"("app_theme_mode":null)"), std::string::npos);

    // Choosing Light switches the highlighter back and saves the choice.
    m_app->update([&](rizu::App& app) {
        state.read(app).theme_mode_state.update(app, [](ThemeModeState& t, rizu::Context<ThemeModeState>& cx) {
            t.app_theme_mode = xstd::AppThemeMode::Light;
            // The desktop still reports Dark here, so the effective mode turns Light only because
            // the explicit choice wins.
            t.resolve();
            cx.notify();
        });
    });
    m_app->update([&](rizu::App& app) {
        // The highlighter must return to the theme that the configuration named, not to the
        // built-in light one.
        EXPECT_EQ(syntax::SyntaxManager::global(app).syntax_theme.name.view(), chosen.name.view());
    });
    EXPECT_NE(saved().find(R"("app_theme_mode":"LIGHT")"), std::string::npos) << saved();
}

TEST(ThemeModeStateTest, ResolvesTheChoiceAgainstTheDesktop)
{
    struct Case {
        xstd::AppThemeMode choice;
        xstd::LightDarkMode system, expected;
    };
    using M = xstd::LightDarkMode;
    using C = xstd::AppThemeMode;
    // Light and Dark are each paired with the opposite desktop mode, so a result copied from the
    // desktop would fail. For System both desktop modes are tried, and the result must equal the
    // desktop's.
    const Case cases[] = {
        {C::Light, M::Dark, M::Light}, {C::Dark, M::Light, M::Dark},
        {C::System, M::Dark, M::Dark}, {C::System, M::Light, M::Light},
    };
    for (const auto& c : cases) {
        // The effective mode is not given here, so it keeps its default until resolve() computes
        // it.
        ThemeModeState s{.system_theme_mode = c.system, .app_theme_mode = c.choice};
        s.resolve();
        EXPECT_EQ(s.theme_mode, c.expected);
    }
}

TEST(KeyBindingGroups, EveryGroupParsesInItsOrder)
{
    using app::BindingGroup;
    // The sizes are exact, so a binding added to a group or removed from it must be counted here
    // as well.
    const std::pair<BindingGroup, std::size_t> sizes[] = {
        {BindingGroup::FocusTab, 2},      {BindingGroup::TextInput, 39},
        {BindingGroup::RichText, 2},      {BindingGroup::SelectContent, 3},
        {BindingGroup::MenuContent, 3},   {BindingGroup::NewConversationKey, 1},
        {BindingGroup::NewConversationInput, 1}, {BindingGroup::ConversationInput, 1},
    };
    for (const auto& [group, size] : sizes) {
        const auto entries = app::binding_group(group);
        ASSERT_EQ(entries.size(), size);
        for (const auto& e : entries) {
            // Stays null for a binding without a context, and is passed on like that.
            std::shared_ptr<const rizu::KeyBindingContextPredicate> predicate;
            if (e.context) {
                auto parsed = rizu::KeyBindingContextPredicate::parse(*e.context);
                ASSERT_TRUE(parsed) << *e.context;
                predicate = std::make_shared<rizu::KeyBindingContextPredicate>(std::move(*parsed));
            }
            // A no-op action takes the place of the named one, since this loop checks whether the
            // keystrokes and the context parse. That the names are registered is checked in the
            // next test for some of the groups.
            EXPECT_TRUE(rizu::KeyBinding::create(e.keystrokes, std::make_unique<rizu::NoAction>(), predicate))
                << e.keystrokes;
        }
    }
    // Spot checks by position: an entry inserted in the middle of the group moves the later ones
    // and fails here, even if the count above is corrected.
    const auto text = app::binding_group(BindingGroup::TextInput);
    EXPECT_EQ(text[0].keystrokes, "up");
    EXPECT_EQ(text[23].keystrokes, "cmd-c");
    EXPECT_EQ(text[31].action, "text_input::Backspace");
    EXPECT_EQ(text[35].keystrokes, "ctrl-backspace");
    EXPECT_EQ(text[35].action, "text_input::DeleteStartWord");
    EXPECT_EQ(text[36].action, "text_input::DeleteEndWord");
    EXPECT_EQ(text[38].keystrokes, "secondary-enter");

    // "cmd+n" reads as Super+N, so the binding can fire.
    const auto n = app::binding_group(BindingGroup::NewConversationKey)[0];
    // The name "cmd" must become the platform modifier, and control must stay unset, as otherwise
    // a different key press would trigger it.
    auto binding = rizu::KeyBinding::create(n.keystrokes, std::make_unique<rizu::NoAction>());
    ASSERT_TRUE(binding);
    // One keystroke, not a sequence: "+" joins the modifier to the key and does not start a second
    // press.
    ASSERT_EQ(binding->keystrokes().size(), 1u);
    EXPECT_EQ(binding->keystrokes()[0].keystroke.key, "n");
    EXPECT_TRUE(binding->keystrokes()[0].keystroke.modifiers.platform);
    EXPECT_FALSE(binding->keystrokes()[0].keystroke.modifiers.control);
}

TEST(KeyBindingGroups, BindsWhatTheRegistryKnows)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    app->update([](rizu::App& app) {
        rizu::ActionRegistrations list;
        app::register_actions(list);
        // The actions are registered before any group is bound, because bindings name their
        // actions by text and the name has to be found in the registry.
        app.register_actions(list);
        for (auto g : {app::BindingGroup::FocusTab, app::BindingGroup::NewConversationKey,
                       app::BindingGroup::NewConversationInput, app::BindingGroup::ConversationInput})
            app::bind_keys(app, g);
    });
    const auto bindings = app->keymap()->bindings();
    // FocusTab gives two bindings and the other three groups one each, so 2 + 1 + 1 + 1 = 5. They
    // keep the order of the calls, which puts NewConversation at position 2.
    ASSERT_EQ(bindings.size(), 5u);
    EXPECT_EQ(bindings[0].action().name(), "focus_tab::Tab");
    EXPECT_EQ(bindings[2].action().name(), "ai_chat_window::NewConversation");
    EXPECT_EQ(bindings[3].action().name(), "new_conversation_input::Send");
    EXPECT_EQ(bindings[4].action().name(), "conversation_input::Send");
    // Looks the name up from the action's type, the opposite direction to the lookup by name that
    // binding uses.
    EXPECT_EQ(app->actions().name_of(rizu::type_id_of<ai_chat_window::NewConversation>()),
              "ai_chat_window::NewConversation");
}

TEST(AppMenus, ThreeMenusAndTheAboutText)
{
    // The menus are built as plain data, so this test needs no application or platform.
    const auto menus = app::app_menus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].name, "Vovud AI Chat");
    ASSERT_EQ(menus[0].items.size(), 5u);
    // The name ends in the single ellipsis character U+2026, not in three dots.
    EXPECT_EQ(menus[0].items[0].name, "About Vovud AI Chat\u2026");
    EXPECT_EQ(menus[0].items[0].action->name(), "action::About");
    EXPECT_EQ(menus[0].items[2].name, "Services");
    EXPECT_EQ(menus[0].items[4].name, "Quit");
    EXPECT_EQ(menus[1].name, "File");
    EXPECT_EQ(menus[1].items[0].name, "Close Window");
    EXPECT_EQ(menus[2].name, "Window");
    // The Window menu is declared with a name and no entries of its own.
    EXPECT_TRUE(menus[2].items.empty());

    // The About text joins the product name, the release channel in capitals and the version after
    // a "v".
    EXPECT_EQ(xapp::release_message(xapp::running_release()), "Vovud AI Chat STABLE v0.12.4");
}

} // namespace
} // namespace vovud_ai_chat
