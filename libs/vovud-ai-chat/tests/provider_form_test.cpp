// The provider form's Save and Reset: keys through the keychain (the test
// platform's store, or the real Secret Service read back with secret-tool),
// addresses checked and applied with the server's model list fetched from a
// loopback server, the status shown for three seconds on the simulated clock.

#include <gtest/gtest.h>

#include <cstdio>

#include "ai/provider/validate.hpp"
#include "rizu-linux/credentials.hpp"
#include "settings_fixture.hpp"
#include "vovud-ai-chat/settings/api_key.hpp"
#include "vovud-ai-chat/settings/provider_form.hpp"
#include "xkeychain/app_keychain.hpp"
#include "xlog/capture.hpp"

namespace vovud_ai_chat::testing {
namespace {

using ai::provider::Provider;
using ai::provider::ProviderKind;
using rizu::Entity;
using xsettings::AsyncStatus;
using xsettings::ProviderFormRenderer;

class ProviderFormTest : public SettingsTest {
protected:
    Entity<Provider> provider(ProviderKind kind)
    {
        return with([&](rizu::App& app, const AppState& s) {
            for (const auto& p : s.providers.read(app).providers)
                if (p.read(app).kind() == kind)
                    return p;
            throw std::runtime_error("no provider of that kind");
        });
    }
    Entity<ProviderFormRenderer> form(ProviderKind kind)
    {
        auto p = provider(kind);
        return m_app->update([&](rizu::App& app) {
            return app.new_entity<ProviderFormRenderer>([&] { return ProviderFormRenderer{.provider = p}; });
        });
    }
    AsyncStatus status(const Entity<ProviderFormRenderer>& f)
    {
        return m_app->update([&](rizu::App& app) { return f.read(app).status; });
    }
    Provider value(const Entity<Provider>& p)
    {
        return m_app->update([&](rizu::App& app) { return p.read(app); });
    }
    xsettings::ProviderFormView view(const Entity<ProviderFormRenderer>& f)
    {
        return m_app->update([&](rizu::App& app) { return xsettings::provider_form_view(app, f); });
    }
    void type_key(const Entity<ProviderFormRenderer>& f, std::string text)
    {
        m_app->update([&](rizu::App& app) { xsettings::set_api_key_input(app, f, rizu::SharedString(text)); });
    }
    void type_url(const Entity<ProviderFormRenderer>& f, std::string text)
    {
        m_app->update([&](rizu::App& app) { xsettings::set_api_url_input(app, f, rizu::SharedString(text)); });
    }
    void save(const Entity<ProviderFormRenderer>& f)
    {
        m_app->update([&](rizu::App& app) { xsettings::save_provider_form(app, f).detach(); });
    }
    void reset(const Entity<ProviderFormRenderer>& f)
    {
        m_app->update([&](rizu::App& app) { xsettings::reset_provider_form(app, f).detach(); });
    }
    // Waits for the outcome, checks it stays three seconds, then Ready.
    void expect_outcome(const Entity<ProviderFormRenderer>& f, AsyncStatus outcome)
    {
        ASSERT_TRUE(settle([&] { return status(f) != AsyncStatus::Awaiting; }));
        EXPECT_EQ(status(f), outcome);
        advance(2900ms);
        EXPECT_EQ(status(f), outcome);
        advance(100ms);
        EXPECT_EQ(status(f), AsyncStatus::Ready);
    }
    std::optional<std::string> stored(std::string_view api_url)
    {
        auto entries = m_platform->memory_credentials->entries();
        auto it = entries.find(fmt::format("revazi:url={}#Vovud-ai-chat", api_url));
        if (it == entries.end())
            return std::nullopt;
        EXPECT_EQ(it->second.user_name, "Bearer");
        return std::string(it->second.secret.begin(), it->second.secret.end());
    }
};

TEST_F(ProviderFormTest, SavedKeyIsTrimmedStoredShownMaskedAndNeverLogged)
{
    xlog::LogCapture capture;
    auto open_ai = provider(ProviderKind::OpenAI);
    auto f = form(ProviderKind::OpenAI);
    EXPECT_FALSE(view(f).field_disabled);
    EXPECT_EQ(view(f).field, xsettings::ProviderFormField::ApiKey);

    // A pasted key with a line feed: stored without it.
    type_key(f, "  sk-test-secret-12345\n");
    const auto typed_generation = view(f).key_field_generation;
    save(f);
    EXPECT_EQ(status(f), AsyncStatus::Awaiting);
    EXPECT_TRUE(view(f).buttons_disabled);
    expect_outcome(f, AsyncStatus::Succeeded);
    EXPECT_EQ(value(open_ai).api_key()->view(), "sk-test-secret-12345");
    EXPECT_EQ(stored("https://api.openai.com"), "sk-test-secret-12345");

    auto shown = view(f);
    EXPECT_TRUE(shown.field_disabled);
    EXPECT_EQ(shown.field_initial_text.view(), "sk-t…");
    EXPECT_EQ(shown.key_field_generation, typed_generation + 1) << "the typed key leaves the field";
    EXPECT_FALSE(shown.buttons_disabled);

    // The disabled field's masked text is never stored over the key.
    type_key(f, std::string(shown.field_initial_text.view()));
    save(f);
    EXPECT_EQ(status(f), AsyncStatus::Ready);
    EXPECT_EQ(stored("https://api.openai.com"), "sk-test-secret-12345");
    EXPECT_EQ(value(open_ai).api_key()->view(), "sk-test-secret-12345");

    for (const auto& r : capture.records())
        EXPECT_EQ(r.message.find("secret-12345"), std::string::npos) << r.target << ": " << r.message;
    auto info = capture.records(xlog::Level::Info,
                                "vovud_ui::xsettings::ai_provider_list_section::provider_form::xcomponents::ok_button");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].message, "api_url=https://api.openai.com");
}

TEST_F(ProviderFormTest, BlankKeyFailsAndAnUneditedFieldDoesNothing)
{
    auto anthropic = provider(ProviderKind::Anthropic);
    auto f = form(ProviderKind::Anthropic);
    save(f);
    EXPECT_EQ(status(f), AsyncStatus::Ready) << "a field never edited saves nothing";

    type_key(f, " \n\t");
    save(f);
    expect_outcome(f, AsyncStatus::Errored);
    EXPECT_FALSE(value(anthropic).api_key());
    EXPECT_TRUE(m_platform->memory_credentials->entries().empty());
    EXPECT_FALSE(view(f).field_disabled);
}

TEST_F(ProviderFormTest, WithoutAKeyringSavingAKeyFailsWithAToastAndWritesNoFile)
{
    m_platform->memory_credentials->reachable = false;
    m_app->update([&](rizu::App& app) { app.set_global(xkeychain::app_keychain(app.platform().credentials())); });
    auto f = form(ProviderKind::Anthropic);
    auto toaster = m_app->update([&](rizu::App& app) {
        auto t = xtoaster::new_toaster(app);
        f.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>&) { r.toaster = t; });
        return t;
    });
    type_key(f, "sk-ant-secret-12345");
    save(f);
    expect_outcome(f, AsyncStatus::Errored);
    EXPECT_EQ(m_app->update([&](rizu::App& app) { return xtoaster::toast_texts(toaster, app); }),
              std::vector<std::string>{
                  "No keyring is available: the key was not saved; it is not kept after Vovud AI Chat quits"});
    EXPECT_TRUE(m_platform->memory_credentials->entries().empty());
    EXPECT_FALSE(std::filesystem::exists(config_path().parent_path() / "keychain.json"));
}

// A key the keyring refuses: the notice says it is not kept, the field stays
// open with the key as typed, and Save stores it once the keyring takes it.
TEST_F(ProviderFormTest, AKeyTheKeyringRefusesStaysEditableAndSaveTriesAgain)
{
    auto open_ai = provider(ProviderKind::OpenAI);
    auto f = form(ProviderKind::OpenAI);
    auto toaster = m_app->update([&](rizu::App& app) {
        auto t = xtoaster::new_toaster(app);
        f.update(app, [&](ProviderFormRenderer& r, rizu::Context<ProviderFormRenderer>&) { r.toaster = t; });
        return t;
    });
    m_platform->memory_credentials->write_error = "Failed to write credentials to the Secret Service: locked";
    type_key(f, "sk-again-secret-12345");
    save(f);
    expect_outcome(f, AsyncStatus::Errored);
    EXPECT_EQ(m_app->update([&](rizu::App& app) { return xtoaster::toast_texts(toaster, app); }),
              std::vector<std::string>{
                  "Failed to write credentials to the Secret Service: locked; it is not kept after Vovud AI Chat quits"});
    EXPECT_FALSE(stored("https://api.openai.com"));
    EXPECT_EQ(value(open_ai).api_key()->view(), "sk-again-secret-12345") << "used until the program quits";
    auto shown = view(f);
    EXPECT_FALSE(shown.field_disabled);
    EXPECT_EQ(shown.field_initial_text.view(), "sk-again-secret-12345");
    EXPECT_FALSE(shown.buttons_disabled);

    // The keyring is back: Save stores the key, and the field shows it masked.
    m_platform->memory_credentials->write_error.reset();
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    EXPECT_EQ(stored("https://api.openai.com"), "sk-again-secret-12345");
    EXPECT_TRUE(view(f).field_disabled);
    EXPECT_EQ(view(f).field_initial_text.view(), "sk-a…");
}

TEST_F(ProviderFormTest, ResetForgetsTheKeyAndAFailedDeleteShowsTheAlert)
{
    auto open_ai = provider(ProviderKind::OpenAI);
    auto f = form(ProviderKind::OpenAI);
    type_key(f, "sk-one");
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    const auto generation = view(f).key_field_generation;

    reset(f);
    ASSERT_TRUE(settle([&] { return status(f) != AsyncStatus::Awaiting; }));
    EXPECT_EQ(status(f), AsyncStatus::Ready);
    EXPECT_FALSE(value(open_ai).api_key());
    EXPECT_FALSE(stored("https://api.openai.com"));
    auto after = view(f);
    EXPECT_FALSE(after.field_disabled);
    EXPECT_EQ(after.field_initial_text.view(), "");
    EXPECT_EQ(after.key_field_generation, generation + 1) << "the key field starts afresh, empty";

    // Nothing stored any more: nothing to forget, and no failure.
    {
        xlog::LogCapture capture;
        reset(f);
        ASSERT_TRUE(settle([&] { return status(f) != AsyncStatus::Awaiting; }));
        EXPECT_EQ(status(f), AsyncStatus::Ready);
        for (const auto& r : capture.records())
            EXPECT_NE(r.level, xlog::Level::Error) << r.target << ": " << r.message;
    }

    // A store that refuses the delete: the form says so.
    type_key(f, "sk-two");
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    m_platform->memory_credentials->delete_error = "the keyring is locked";
    reset(f);
    expect_outcome(f, AsyncStatus::Errored);
    EXPECT_EQ(stored("https://api.openai.com"), "sk-two");
}

TEST_F(ProviderFormTest, TwoProvidersOfOneAddressShareTheCredentialAndASecondSaveReplacesIt)
{
    auto f = form(ProviderKind::OpenAI);
    type_key(f, "sk-first");
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    reset(f);
    ASSERT_TRUE(settle([&] { return status(f) == AsyncStatus::Ready; }));
    type_key(f, "sk-second");
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    EXPECT_EQ(stored("https://api.openai.com"), "sk-second");
    EXPECT_EQ(m_platform->memory_credentials->entries().size(), 1u);

    // Read back at the next start: the provider gets the stored key.
    auto open_ai = provider(ProviderKind::OpenAI);
    m_app->update([&](rizu::App& app) {
        open_ai.update(app, [](Provider& p, rizu::Context<Provider>&) { p.set_api_key(std::nullopt); });
    });
    std::optional<xstd::Result<void>> read;
    m_app->update([&](rizu::App& app) {
        app.foreground_executor()
            .spawn([](rizu::Task<xstd::Result<void>> t, std::optional<xstd::Result<void>>* out) -> rizu::Task<void> {
                *out = co_await std::move(t);
            }(xsettings::read_api_key(open_ai, app), &read))
            .detach();
    });
    ASSERT_TRUE(settle([&] { return read.has_value(); }));
    EXPECT_TRUE(*read);
    EXPECT_EQ(value(open_ai).api_key()->view(), "sk-second");
}

TEST_F(ProviderFormTest, AddressIsCheckedAppliedAndItsModelsStoredAfterTheStatus)
{
    ListServer server;
    server.reply("/api/v0/models", 200,
                 R"({"data":[{"id":"openai/gpt-oss-20b","object":"model","type":"llm","publisher":"o","arch":"a",)"
                 R"("compatibility_type":"gguf","quantization":"q","state":"loaded","max_context_length":8192},)"
                 R"({"id":"nomic-embed","object":"model","type":"embeddings","publisher":"n","arch":"a",)"
                 R"("compatibility_type":"gguf","quantization":"q","state":"loaded","max_context_length":2048}]})");
    auto lm_studio = provider(ProviderKind::LMStudio);
    auto f = form(ProviderKind::LMStudio);
    EXPECT_EQ(view(f).field, xsettings::ProviderFormField::ApiUrl);
    EXPECT_EQ(view(f).field_initial_text.view(), "http://127.0.0.1:1234");

    // A typed address ending in "/" still asks for "/api/v0/models".
    type_url(f, server.base() + "/ ");
    save(f);
    ASSERT_TRUE(settle([&] { return status(f) != AsyncStatus::Awaiting; }));
    EXPECT_EQ(status(f), AsyncStatus::Succeeded);
    EXPECT_EQ(value(lm_studio).fields().api_url.view(), server.base() + "/");
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/api/v0/models"});
    EXPECT_NE(config_text().find("\"lm_studio_api_url\":\"" + server.base() + "/\""), std::string::npos);
    EXPECT_FALSE(std::get<ai::provider::LMStudioProvider>(value(lm_studio)).models) << "stored only after the status";
    advance(3s);
    EXPECT_EQ(status(f), AsyncStatus::Ready);
    const auto listed = value(lm_studio);
    const auto& models = std::get<ai::provider::LMStudioProvider>(listed).models;
    ASSERT_TRUE(models);
    ASSERT_EQ(models->size(), 1u);
    EXPECT_EQ((*models)[0].id().view(), "openai/gpt-oss-20b");
    EXPECT_TRUE((*models)[0].as_language()->is_reasoning_supported);
}

TEST_F(ProviderFormTest, ABadAddressChangesNothingAndADownServerKeepsTheAddress)
{
    auto lm_studio = provider(ProviderKind::LMStudio);
    auto f = form(ProviderKind::LMStudio);
    type_url(f, "localhost");
    save(f);
    expect_outcome(f, AsyncStatus::Errored);
    EXPECT_EQ(value(lm_studio).fields().api_url.view(), "http://127.0.0.1:1234");

    std::string closed;
    {
        ListServer gone;
        closed = gone.base();
    }
    type_url(f, closed);
    save(f);
    expect_outcome(f, AsyncStatus::Errored);
    EXPECT_EQ(value(lm_studio).fields().api_url.view(), closed);
    EXPECT_FALSE(std::get<ai::provider::LMStudioProvider>(value(lm_studio)).models);
}

TEST_F(ProviderFormTest, OllamaSaveAndResetMoveItsClientAndSaveTheAddress)
{
    ListServer server;
    server.reply("/api/tags", 200,
                 R"({"models":[{"name":"llama3.2:latest","modified_at":"2025-01-01T00:00:00Z","size":1}]})");
    auto ollama = provider(ProviderKind::Ollama);
    auto f = form(ProviderKind::Ollama);
    type_url(f, server.base());
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    EXPECT_EQ(std::get<ai::provider::OllamaProvider>(value(ollama)).ollama.address(), server.base());
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/api/tags"});
    ASSERT_TRUE(std::get<ai::provider::OllamaProvider>(value(ollama)).models);

    const auto generation = view(f).key_field_generation;
    reset(f);
    EXPECT_EQ(status(f), AsyncStatus::Ready);
    m_platform->test_dispatcher()->run_until_parked();
    // The field is made again from the address now stored, not left with
    // the text it held; an unedited field saves nothing.
    EXPECT_EQ(view(f).field_initial_text.view(), "http://127.0.0.1:11434");
    EXPECT_EQ(view(f).key_field_generation, generation + 1);
    save(f);
    EXPECT_EQ(status(f), AsyncStatus::Ready);
    const auto whole = value(ollama);
    const auto& reset_value = std::get<ai::provider::OllamaProvider>(whole);
    EXPECT_EQ(reset_value.api_url.view(), "http://127.0.0.1:11434");
    EXPECT_EQ(reset_value.ollama.address(), "http://127.0.0.1:11434") << "the client follows the address";
    EXPECT_NE(config_text().find("\"ollama_api_url\":\"http://127.0.0.1:11434\""), std::string::npos);
}

TEST(ValidateApiUrl, AbsoluteAddressesPassAndOthersSayWhy)
{
    struct Case {
        std::string_view address;
        std::string_view reason; // empty: valid
    };
    const Case cases[] = {
        {"http://127.0.0.1:1234", ""},
        {"https://example.com/v1/", ""},
        {"localhost:1234", ""}, // a scheme-like prefix before a colon
        {"http://[::1]:11434", ""},
        {"  http://host  ", ""},
        {"localhost", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"1http://x", "relative URL without a base"},
        {"http://", "empty host"},
        {"http://:80", "empty host"},
        {"http:///v1", "empty host"},
        {"https:////example.com", "empty host"},
        {"http:\\\\\\v1", "empty host"},
        {"http://host:99999", "invalid port number"},
        {"http://host:12ab", "invalid port number"},
        {"http://ho st", "invalid domain character"},
    };
    auto client = std::make_shared<default_http_client::DefaultHttpClient>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto parsed = ai::provider::parse_absolute_url(c.address);
        EXPECT_EQ(parsed ? "" : parsed.error().message(), c.reason);
    }
    auto lm = Provider::from_catalogue(*ai::provider::catalogue_provider(ProviderKind::LMStudio), client);
    auto bad = ai::provider::validate_api_url(lm, "localhost");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().chain(), (std::vector<std::string>{"API base should be a valid URL", "relative URL without a base"}));
    // Ollama's client takes only web addresses.
    auto ollama = Provider::from_catalogue(*ai::provider::catalogue_provider(ProviderKind::Ollama), client);
    EXPECT_FALSE(ai::provider::validate_api_url(ollama, "localhost:1234"));
    EXPECT_EQ(ai::provider::validate_api_url(ollama, " http://10.0.0.2:11434\n")->view(), "http://10.0.0.2:11434");
    EXPECT_EQ(std::get<ai::provider::OllamaProvider>(ollama).ollama.address(), "http://10.0.0.2:11434");
    EXPECT_EQ(ai::provider::validate_api_key(lm, "\tsk-1 \n")->view(), "sk-1");
    EXPECT_EQ(ai::provider::validate_api_key(lm, " ").error().message(), "API key should not be blank");
}

TEST(MaskedApiKey, ShowsAtMostAQuarterAndNeverMoreThanFourCharacters)
{
    EXPECT_EQ(xsettings::masked_api_key("sk-proj-abcdefghijklmnop"), "sk-p…");
    EXPECT_EQ(xsettings::masked_api_key("abcdefgh"), "ab…");
    EXPECT_EQ(xsettings::masked_api_key("abc"), "…");
    EXPECT_EQ(xsettings::masked_api_key("ééééééééé"), "éé…");
}

// The real keyring of the test session: the key is stored where secret-tool
// finds it, and Reset removes it.
class SecretServiceFormTest : public ProviderFormTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !rizu_linux::secret_service_reachable())
            GTEST_SKIP() << "no Secret Service; run inside scripts/with-services";
        ProviderFormTest::SetUp();
    }
    std::shared_ptr<rizu::PlatformCredentials> credentials() override
    {
        return std::make_shared<rizu_linux::SecretServiceCredentials>(m_app->background_executor());
    }
    static std::string secret_tool_lookup(const std::string& target)
    {
        // The test's own fixed arguments; nothing here comes from outside.
        std::string command = "secret-tool lookup target '" + target + "' user Bearer 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }
};

TEST_F(SecretServiceFormTest, KeyIsInTheKeyringUntilReset)
{
    auto f = form(ProviderKind::XAI);
    type_key(f, "xai-key-in-keyring\n");
    save(f);
    expect_outcome(f, AsyncStatus::Succeeded);
    const std::string target = "revazi:url=https://api.x.ai#Vovud-ai-chat";
    EXPECT_EQ(secret_tool_lookup(target), "xai-key-in-keyring");
    reset(f);
    ASSERT_TRUE(settle([&] { return status(f) != AsyncStatus::Awaiting; }));
    EXPECT_EQ(status(f), AsyncStatus::Ready);
    EXPECT_EQ(secret_tool_lookup(target), "");
}

} // namespace
} // namespace vovud_ai_chat::testing
