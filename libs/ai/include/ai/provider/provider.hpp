#pragma once

// A configured AI provider: one of twelve kinds, each holding its settings
// record with the provider's identity, help text, API address, API key, the
// models the user can pick, and the client it talks through. Lives in memory
// only (keys are in the keychain, local addresses in the configuration file).
// Main thread, unless a copy is moved into a task; a copy shares the texts
// and the HTTP client and copies the lists.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/ollama/client.hpp"
#include "ai/provider/catalogue.hpp"
#include "ai/provider/model_info.hpp"
#include "ai/provider/provider_kind.hpp"
#include "http-client/http_client.hpp"
#include "rizu/entity_map.hpp"
#include "rizu/shared_string.hpp"
#include "xstd/type_name.hpp"

namespace rizu {
class App;
}

namespace ai::provider {

// The five fields every settings record starts with.
struct ProviderFields {
    SharedString id;
    SharedString name;
    // Markdown help telling the user what to enter.
    SharedString instructions;
    SharedString api_url;
    std::optional<SharedString> api_key;
};

// A kind with a fixed or fetched model list and the shared HTTP client.
struct ClientProviderFields : ProviderFields {
    std::vector<ModelInfo> models;
    std::shared_ptr<http_client::HttpClient> client;
};

struct OpenAIProvider : ClientProviderFields {};
struct HuggingFaceProvider : ClientProviderFields {};
struct StabilityProvider : ClientProviderFields {};
// models: the list fetched from the provider.
struct OpenRouterProvider : ClientProviderFields {};
struct AnthropicProvider : ClientProviderFields {};
struct GoogleAIProvider : ClientProviderFields {};
// models: the list fetched from the provider.
struct PublicAICoProvider : ClientProviderFields {};
struct XAIProvider : ClientProviderFields {};
struct LMStudioProvider : ProviderFields {
    // Absent until a list was fetched from the local server.
    std::optional<std::vector<ModelInfo>> models;
    std::shared_ptr<http_client::HttpClient> client;
};
struct VercelProvider : ClientProviderFields {};
struct GithubCopilotProvider : ClientProviderFields {};
struct OllamaProvider : ProviderFields {
    ollama::Client ollama;
    // Absent until a list was fetched from the local server.
    std::optional<std::vector<ModelInfo>> models;
};

// The alternatives stand in ProviderKind order.
class Provider : public std::variant<OpenAIProvider, HuggingFaceProvider, StabilityProvider, OpenRouterProvider,
                                     AnthropicProvider, GoogleAIProvider, PublicAICoProvider, XAIProvider,
                                     LMStudioProvider, VercelProvider, GithubCopilotProvider, OllamaProvider> {
public:
    using variant::variant;

    // creation
    // A provider of the catalogue entry's kind with its texts, no key, its
    // starting model list and the shared HTTP client; Ollama's local-server
    // client is made from the entry's address.
    static Provider from_catalogue(const CatalogueProvider& entry, std::shared_ptr<http_client::HttpClient> client);

    // queries
    ProviderKind kind() const { return static_cast<ProviderKind>(index()); }
    const ProviderFields& fields() const;
    const SharedString& id() const { return fields().id; }
    // None for GitHub Copilot whatever its record holds.
    std::optional<SharedString> api_key() const;
    // The models to offer, with a placeholder where a list is not known yet.
    std::vector<ModelInfo> models() const;

    // mutation
    void set_api_key(std::optional<SharedString> key);
    // Takes a fetched list where the kind keeps one; fixed catalogues ignore it.
    void set_models(std::vector<ModelInfo> models);
    // Also moves Ollama's local-server client to the new address.
    void set_api_url(SharedString api_url);

    // "OpenAI(OpenAIProvider { id: \"openai\", ..., api_key: \"sk-ab...\" })";
    // a key shows at most its first five characters.
    std::string debug_string() const;

private:
    ProviderFields& mutable_fields();
};

// "Provide your {name} API key in settings to continue"
SharedString missing_api_key_error(std::string_view provider_name);

// The registry entity: the providers made at launch, in registry order.
struct ProviderRegistry {
    std::vector<rizu::Entity<Provider>> providers;
};

// Reads the registry and then each provider, in list order.
std::vector<std::reference_wrapper<const Provider>> read_providers(const rizu::Entity<ProviderRegistry>& registry,
                                                                   const rizu::App& app);

} // namespace ai::provider

template <>
struct xstd::TypeName<ai::provider::Provider> {
    static constexpr std::string_view value = "ai::provider::provider::Provider";
};
