/*
 * Implements the provider value, a variant of records that share the base ProviderFields. A
 * catalogue entry becomes a record with no key, and the setters then fill in key, address and
 * fetched models. What models() returns depends on that state: some kinds show a placeholder until
 * a key is set, others until a list is stored. Common fields are reached through fields or
 * mutable_fields, while code for one kind uses std::get, which throws if another record is held.
 */
#include "ai/provider/provider.hpp"

#include <array>

#include <fmt/format.h>

#include "rizu/app_core.hpp"
#include "xstd/json/codec.hpp"
#include "xstd/text.hpp"
#include "xstd/utf8.hpp"

namespace ai::provider {

namespace {

// Indexed by the variant's index in debug_string, so the order must follow the variant's
// alternatives, not the switch in from_catalogue, which lists Vercel before LM Studio.
constexpr std::array<std::string_view, 12> record_names = {
    "OpenAIProvider",     "HuggingFaceProvider", "StabilityProvider", "OpenRouterProvider",
    "AnthropicProvider",  "GoogleAIProvider",    "PublicAICoProvider", "XAIProvider",
    "LMStudioProvider",   "VercelProvider",      "GithubCopilotProvider", "OllamaProvider",
};

// A key of blanks counts as missing, so models() still shows the placeholder for it.
bool lacks_key(const ProviderFields& fields)
{
    return !fields.api_key || xstd::is_blank(fields.api_key->view());
}

} // namespace

Provider Provider::from_catalogue(const CatalogueProvider& entry, std::shared_ptr<http_client::HttpClient> client)
{
    ProviderFields common{SharedString(entry.id), SharedString(entry.name), SharedString(entry.instructions),
                          SharedString(entry.api_url), std::nullopt};
    // Assigns the base part of the record first, then its model list and client. Kinds whose list
    // is optional are built separately below.
    auto with_client = [&]<typename R>(R record) {
        static_cast<ProviderFields&>(record) = common;
        record.models = catalogue_models(entry.kind);
        record.client = client;
        return Provider(std::move(record));
    };
    switch (entry.kind) {
    case ProviderKind::OpenAI: return with_client(OpenAIProvider{});
    case ProviderKind::HuggingFace: return with_client(HuggingFaceProvider{});
    case ProviderKind::Stability: return with_client(StabilityProvider{});
    case ProviderKind::OpenRouter: return with_client(OpenRouterProvider{});
    case ProviderKind::Anthropic: return with_client(AnthropicProvider{});
    case ProviderKind::GoogleAI: return with_client(GoogleAIProvider{});
    case ProviderKind::PublicAICo: return with_client(PublicAICoProvider{});
    case ProviderKind::XAI: return with_client(XAIProvider{});
    case ProviderKind::Vercel: return with_client(VercelProvider{});
    case ProviderKind::GithubCopilot: return with_client(GithubCopilotProvider{});
    // No catalogue list is put in; models() shows a placeholder while none is stored.
    case ProviderKind::LMStudio: {
        LMStudioProvider record;
        static_cast<ProviderFields&>(record) = common;
        record.client = client;
        return Provider(std::move(record));
    }
    case ProviderKind::Ollama: {
        // The address is held by the client as well as by the common fields, so set_api_url has to
        // renew both.
        OllamaProvider record{common, ollama::Client(entry.api_url, client), std::nullopt};
        return Provider(std::move(record));
    }
    }
    return Provider(OpenAIProvider{});
}

const ProviderFields& Provider::fields() const
{
    // The explicit return type matters: a deduced one would be the record by value, a different
    // type for each alternative, which std::visit rejects.
    return std::visit([](const auto& record) -> const ProviderFields& { return record; },
                      static_cast<const variant&>(*this));
}

ProviderFields& Provider::mutable_fields()
{
    return std::visit([](auto& record) -> ProviderFields& { return record; }, static_cast<variant&>(*this));
}

std::optional<SharedString> Provider::api_key() const
{
    // This also hides a stored key, since set_api_key writes the field for this kind too.
    if (kind() == ProviderKind::GithubCopilot)
        return std::nullopt;
    return fields().api_key;
}

std::vector<ModelInfo> Provider::models() const
{
    switch (kind()) {
    case ProviderKind::OpenRouter:
        if (lacks_key(fields()))
            return {open_router_placeholder()};
        return std::get<OpenRouterProvider>(*this).models;
    case ProviderKind::PublicAICo:
        if (lacks_key(fields()))
            return {public_ai_co_placeholder()};
        return std::get<PublicAICoProvider>(*this).models;
    case ProviderKind::LMStudio: {
        const auto& fetched = std::get<LMStudioProvider>(*this).models;
        // An empty stored list is returned as it is; only an unset one gives the placeholder.
        return fetched ? *fetched : std::vector<ModelInfo>{lm_studio_placeholder()};
    }
    case ProviderKind::Ollama: {
        const auto& fetched = std::get<OllamaProvider>(*this).models;
        return fetched ? *fetched : std::vector<ModelInfo>{ollama_placeholder()};
    }
    default:
        return std::visit(
            [](const auto& record) -> std::vector<ModelInfo> {
                // std::visit compiles this for every alternative, and records without this base
                // need not have such a models member, hence the compile-time test.
                if constexpr (std::is_base_of_v<ClientProviderFields, std::decay_t<decltype(record)>>)
                    return record.models;
                else
                    return {};
            },
            static_cast<const variant&>(*this));
    }
}

void Provider::set_api_key(std::optional<SharedString> key)
{
    mutable_fields().api_key = std::move(key);
}

// Stores a fetched list for the four kinds that take one; for other kinds the list is dropped and
// the record stays as it was.
void Provider::set_models(std::vector<ModelInfo> models)
{
    switch (kind()) {
    case ProviderKind::OpenRouter: std::get<OpenRouterProvider>(*this).models = std::move(models); break;
    case ProviderKind::PublicAICo: std::get<PublicAICoProvider>(*this).models = std::move(models); break;
    case ProviderKind::LMStudio: std::get<LMStudioProvider>(*this).models = std::move(models); break;
    case ProviderKind::Ollama:
        // The local server only reports names; every model is taken as text in, text out.
        for (auto& model : models) {
            std::visit(
                [](auto& m) {
                    m.input_modalities = {Modality::Text};
                    m.output_modalities = {Modality::Text};
                },
                static_cast<ModelInfo::variant&>(model));
        }
        std::get<OllamaProvider>(*this).models = std::move(models);
        break;
    default: break;
    }
}

void Provider::set_api_url(SharedString api_url)
{
    // Must come before the move below, which may empty api_url. The new client reuses the old
    // one's HTTP client.
    if (auto* ollama = std::get_if<OllamaProvider>(this))
        ollama->ollama = ollama::Client(api_url.view(), ollama->ollama.http());
    mutable_fields().api_url = std::move(api_url);
}

std::string Provider::debug_string() const
{
    const auto& f = fields();
    std::string out = fmt::format("{}({} {{ id: ", kind_name(kind()), record_names[index()]);
    xstd::json::debug_quoted(out, f.id.view());
    out += ", name: ";
    xstd::json::debug_quoted(out, f.name.view());
    out += ", instructions: ";
    xstd::json::debug_quoted(out, f.instructions.view());
    out += ", api_url: ";
    xstd::json::debug_quoted(out, f.api_url.view());
    out += ", api_key: ";
    // The key passes through truncate_chars with a limit of 5, so a longer one is not printed
    // whole. An unset key prints as the quoted word None.
    if (kind() == ProviderKind::GithubCopilot)
        out += "\"\"";
    else if (!f.api_key)
        out += "\"None\"";
    else
        xstd::json::debug_quoted(out, xstd::truncate_chars(f.api_key->view(), 5));
    out += " })";
    return out;
}

SharedString missing_api_key_error(std::string_view provider_name)
{
    return SharedString(fmt::format("Provide your {} API key in settings to continue", provider_name));
}

std::vector<std::reference_wrapper<const Provider>> read_providers(const rizu::Entity<ProviderRegistry>& registry,
                                                                   const rizu::App& app)
{
    // Holds references into the app's entities rather than copies, so the result must not outlive
    // the providers.
    std::vector<std::reference_wrapper<const Provider>> out;
    const auto& list = registry.read(app);
    out.reserve(list.providers.size());
    for (const auto& entity : list.providers)
        out.emplace_back(entity.read(app));
    return out;
}

} // namespace ai::provider
