/*
 * Checks the provider objects: which models they show, how they keep and print API keys, how an
 * address reaches the client of a local server, and how providers are read through the registry.
 * The helper make builds a provider of a given kind, and the tests change it through its setters
 * and read the outcome back. The registry tests put providers into app entities first, since
 * read_providers works on those and stops the process when one of them is in the middle of an
 * update.
 */
#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>

#include "ai/provider/provider.hpp"
#include "rizu/app_core.hpp"

namespace provider_test {

using namespace ai::provider;
using rizu::SharedString;

namespace {

// A kind that the catalogue lacks is taken to be GitHub Copilot and built by hand, whatever kind
// was asked for. Ask only for that kind or for one with an entry.
Provider make(ProviderKind kind)
{
    const auto* entry = catalogue_provider(kind);
    if (!entry) {
        GithubCopilotProvider copilot;
        copilot.id = "github-copilot";
        copilot.name = "GitHub Copilot";
        return Provider(copilot);
    }
    return Provider::from_catalogue(*entry, std::make_shared<http_client::NoopHttpClient>());
}

// Sets image as the only output on purpose, so a test can tell whether set_models keeps the
// modalities it is given or replaces them.
ModelInfo language(std::string_view id)
{
    LanguageModel m(id, SharedString(id));
    m.input_modalities = {Modality::Text, Modality::Image};
    m.output_modalities = {Modality::Image};
    return m;
}

TEST(Provider, PlaceholdersUntilAListIsKnown)
{
    Provider router = make(ProviderKind::OpenRouter);
    // A key of nothing but white space, the wide blank U+3000 included, leaves the placeholder as
    // the one model shown. The list set further down replaces it and is not added to it.
    router.set_api_key(SharedString(" \t\u3000 "));
    ASSERT_EQ(router.models().size(), 1u);
    EXPECT_EQ(router.models()[0].id(), open_router_placeholder().id());
    router.set_api_key(SharedString("sk-or-123"));
    router.set_models({language("a"), language("b")});
    ASSERT_EQ(router.models().size(), 2u);
    EXPECT_EQ(router.models()[1].id(), "b");

    Provider studio = make(ProviderKind::LMStudio);
    ASSERT_EQ(studio.models().size(), 1u);
    EXPECT_EQ(studio.models()[0].id(), lm_studio_placeholder().id());
    studio.set_models({});
    EXPECT_TRUE(studio.models().empty()) << "a fetched empty list is still a list";

    Provider ollama = make(ProviderKind::Ollama);
    EXPECT_EQ(ollama.models()[0].id(), ollama_placeholder().id());
    // Ollama models are cut down to text on both sides: the image input and image output that
    // language gives them are gone after set_models.
    ollama.set_models({language("llama")});
    EXPECT_EQ(ollama.models()[0].input_modalities(), std::vector<Modality>{Modality::Text});
    EXPECT_EQ(ollama.models()[0].output_modalities(), std::vector<Modality>{Modality::Text});

    // Anthropic keeps the models it has, so a list that is set does not change their number. The
    // check that the list is not empty keeps this from passing on two empty lists.
    Provider anthropic = make(ProviderKind::Anthropic);
    auto before = anthropic.models();
    anthropic.set_models({language("x")});
    EXPECT_EQ(anthropic.models().size(), before.size());
    EXPECT_FALSE(before.empty());
}

TEST(Provider, KeysAndDebugFormMaskTheKey)
{
    Provider copilot = make(ProviderKind::GithubCopilot);
    // Copilot does not hold on to a key: it cannot be read back, and the debug form shows nothing
    // of it.
    copilot.set_api_key(SharedString("secret-key"));
    EXPECT_FALSE(copilot.api_key().has_value());
    EXPECT_NE(copilot.debug_string().find(R"(api_key: "" })"), std::string::npos) << copilot.debug_string();
    EXPECT_EQ(copilot.debug_string().find("secret"), std::string::npos);

    Provider openai = make(ProviderKind::OpenAI);
    EXPECT_NE(openai.debug_string().find(R"(api_key: "None" }))"), std::string::npos);
    // A key this short is printed whole; the longer ones below are cut to five characters and
    // three dots.
    openai.set_api_key(SharedString("abc"));
    EXPECT_NE(openai.debug_string().find(R"(api_key: "abc" })"), std::string::npos);
    openai.set_api_key(SharedString("sk-proj-ABCDEFGHIJKL"));
    // Only the debug form is cut. api_key still gives the full text, which requests need.
    EXPECT_EQ(*openai.api_key(), "sk-proj-ABCDEFGHIJKL");
    std::string debug = openai.debug_string();
    EXPECT_TRUE(debug.starts_with("OpenAI(OpenAIProvider { id: ")) << debug;
    EXPECT_NE(debug.find(R"(api_key: "sk-pr..." })"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("ABCDEF"), std::string::npos);
    // Characters, not bytes: a cut never splits one.
    openai.set_api_key(SharedString("ключ-секрет"));
    // The part that is kept has five characters but nine bytes, as each Cyrillic letter takes two.
    // A cut after five bytes would fall inside the third letter.
    EXPECT_NE(openai.debug_string().find(R"(api_key: "ключ-..." })"), std::string::npos) << openai.debug_string();

    EXPECT_EQ(missing_api_key_error("Anthropic"), "Provide your Anthropic API key in settings to continue");
}

TEST(Provider, SetApiUrlMovesTheLocalServerClient)
{
    Provider ollama = make(ProviderKind::Ollama);
    // The address ends in a slash and the path begins with one. fields keeps the address as it was
    // given, while endpoint joins the two with a single slash.
    ollama.set_api_url(SharedString("http://10.0.0.2:11435/"));
    EXPECT_EQ(ollama.fields().api_url, "http://10.0.0.2:11435/");
    // Refers into the provider and is no copy, so it is used only until the address changes again;
    // after that the client is fetched anew.
    const auto& client = std::get<OllamaProvider>(ollama).ollama;
    EXPECT_EQ(*client.endpoint("/api/generate"), "http://10.0.0.2:11435/api/generate");

    Provider copy = ollama;
    EXPECT_EQ(std::get<OllamaProvider>(copy).ollama.http(), client.http()) << "copies share the HTTP client";
    EXPECT_EQ(copy.fields().api_url.data(), ollama.fields().api_url.data()) << "copies share the texts";

    // An unusable address shows when an endpoint is asked for, which then has no value. The client
    // does not go on with the earlier address.
    ollama.set_api_url(SharedString("not an address"));
    EXPECT_FALSE(std::get<OllamaProvider>(ollama).ollama.endpoint("/api/tags").has_value());
}

// An accepted address keeps its port and path but loses a slash at the end. Refused are a scheme
// other than http or https, a missing scheme or host, and a port above 65535 such as 99999. In
// "localhost:11434" nothing marks a scheme, so it is not completed to http.
TEST(Provider, BaseUrlParsing)
{
    struct Case {
        const char* address;
        const char* normalized; // null: refused
    };
    const Case cases[] = {
        {"http://localhost:11434", "http://localhost:11434"},
        {"https://ollama.example.com/base/", "https://ollama.example.com/base"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"ftp://host", nullptr},
        {"localhost:11434", nullptr},
        {"http://host:99999", nullptr},
        {"http://:80", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // When an address that should be accepted is refused, the error message takes the place of
        // the text, so the failed comparison says why.
        auto url = ai::ollama::parse_base_url(c.address);
        if (!c.normalized)
            EXPECT_FALSE(url.has_value()) << c.address;
        else
            EXPECT_EQ(url ? url->to_string() : url.error().message(), c.normalized);
    }
}

// The entities go into the registry in catalogue order, and read_providers has to return them in
// that order without leaving one out.
TEST(Provider, RegistryReads)
{
    auto app = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
    std::vector<rizu::Entity<Provider>> entities;
    for (const auto& entry : catalogue_providers()) {
        auto provider = Provider::from_catalogue(entry, std::make_shared<http_client::NoopHttpClient>());
        entities.push_back(app->new_entity<Provider>([&] { return provider; }));
    }
    auto registry = app->new_entity<ProviderRegistry>([&] { return ProviderRegistry{entities}; });
    auto providers = read_providers(registry, *app);
    ASSERT_EQ(providers.size(), catalogue_providers().size());
    for (std::size_t i = 0; i < providers.size(); ++i)
        EXPECT_EQ(providers[i].get().id(), catalogue_providers()[i].id);
    // The death test below looks for this name in its message, so both have to change together.
    EXPECT_EQ(xstd::type_name<Provider>(), "ai::provider::provider::Provider");
}

} // namespace

namespace {

// update holds the provider while its callback reads the registry, which leads back to the same
// provider. The suite name ends in DeathTest, which makes GoogleTest run it before the ordinary
// suites.
TEST(ProviderDeathTest, ReadingAProviderBeingUpdatedStops)
{
    // Starts the test program anew for the child process and does not go on from a fork, which is
    // unreliable once other threads exist. The app is built inside the statement, so it lives only
    // in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto app = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
            auto provider = app->new_entity<Provider>([] { return make(ProviderKind::OpenAI); });
            auto registry = app->new_entity<ProviderRegistry>([&] { return ProviderRegistry{{provider}}; });
            app->update(provider, [&](Provider&, auto&) { (void)read_providers(registry, *app); });
        },
        "cannot read ai::provider::provider::Provider while it is already being updated");
}

} // namespace

} // namespace provider_test
