#include "ai/provider/request_models.hpp"

#include <algorithm>

#include "../request_helpers.hpp"
#include "ai/xresponse/reply_stream.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "http-client/http_body.hpp"

namespace ai::provider {

namespace {

using Models = std::vector<ModelInfo>;

std::string models_debug(const Models& models)
{
    std::string out = "[";
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (i)
            out += ", ";
        out += debug_string(models[i]);
    }
    out += ']';
    return out;
}

bool contains(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

LanguageModel listed(SharedString id, SharedString name, bool text)
{
    LanguageModel model;
    model.id = std::move(id);
    model.name = std::move(name);
    if (text) {
        model.input_modalities = {Modality::Text};
        model.output_modalities = {Modality::Text};
    }
    return model;
}

struct Listed {
    std::uint16_t status = 0;
    std::string body;
};

// Sends the GET and reads the whole reply as text.
rizu::Task<xstd::Result<Listed>> get_text(const Provider& provider, std::string uri,
                                          std::optional<SharedString> key)
{
    auto request = detail::request("GET", std::move(uri));
    request.headers.append("Accept", "application/json");
    if (key)
        request.headers.append("Authorization", detail::bearer(*key));
    auto response = co_await detail::send(detail::client_of(provider), std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    auto body = co_await http_client::read_to_string(std::move(response->body), xresponse::max_model_list_bytes);
    if (!body)
        co_return std::unexpected(std::move(body.error()));
    if (!xresponse::is_utf8(*body))
        co_return xstd::err("stream did not contain valid UTF-8");
    co_return Listed{response->status, std::move(*body)};
}

bool is_success(std::uint16_t status)
{
    return status >= 200 && status <= 299;
}

xstd::Error status_error(std::string_view word, const Listed& reply)
{
    return xstd::Error::format("{} request models error: {} {}", word, xresponse::status_line(reply.status),
                               reply.body);
}

template <typename Model>
xstd::Result<lists::ModelsResponse<Model>> read_list(std::string_view word, const std::string& body)
{
    return xstd::context(xstd::json::from_str<lists::ModelsResponse<Model>>(body),
                         fmt::format("{} request models error", word));
}

rizu::Task<xstd::Result<Models>> request_open_router(Provider provider)
{
    auto reply = co_await get_text(provider, detail::address(provider.fields(), "/api/v1/models"), std::nullopt);
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    if (!is_success(reply->status))
        co_return std::unexpected(status_error("OpenRouter", *reply));
    auto list = read_list<lists::open_router::Model>("OpenRouter", reply->body);
    if (!list)
        co_return std::unexpected(std::move(list.error()));
    co_return open_router_models(*list);
}

rizu::Task<xstd::Result<Models>> request_publicai_co(Provider provider)
{
    if (lacks_models_key(provider))
        co_return std::unexpected(detail::missing_key(provider.fields()));
    auto reply = co_await get_text(provider, detail::address(provider.fields(), "/v1/models"), provider.api_key());
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    if (!is_success(reply->status))
        co_return std::unexpected(status_error("PublicAI.co", *reply));
    auto list = read_list<lists::publicai_co::Model>("PublicAI.co", reply->body);
    if (!list)
        co_return std::unexpected(std::move(list.error()));
    auto models = publicai_co_models(*list);
    XLOG_DEBUG("ai::provider::publicai_co::provider", "models={}", models_debug(models));
    co_return models;
}

rizu::Task<xstd::Result<Models>> request_lm_studio(Provider provider)
{
    constexpr std::string_view target = "ai::provider::lm_studio::provider";
    auto reply = co_await get_text(provider, detail::address(provider.fields(), "/api/v0/models"), std::nullopt);
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    XLOG_DEBUG(target, "body={}", reply->body);
    if (!is_success(reply->status))
        co_return std::unexpected(status_error("LM Studio", *reply));
    auto list = read_list<lists::lm_studio::Model>("LM Studio", reply->body);
    if (!list)
        co_return std::unexpected(std::move(list.error()));
    auto models = lm_studio_models(*list);
    XLOG_DEBUG(target, "models={}", models_debug(models));
    co_return models;
}

rizu::Task<xstd::Result<Models>> ollama_list(Provider provider)
{
    const auto& client = std::get<OllamaProvider>(provider).ollama;
    auto uri = client.endpoint("/api/tags");
    if (!uri)
        co_return std::unexpected(std::move(uri.error()));
    auto response = co_await detail::send(client.http(), detail::request("GET", std::move(*uri)));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    auto body = co_await http_client::read_to_string(std::move(response->body), xresponse::max_model_list_bytes);
    if (!body)
        co_return std::unexpected(std::move(body.error()));
    // The server's reply text is the message of a failure, whatever its form.
    if (!is_success(response->status))
        co_return xstd::errf("{}", *body);
    auto list = xstd::json::from_str<lists::ollama::LocalModels>(*body);
    if (!list)
        co_return std::unexpected(std::move(list.error()));
    co_return ollama_models(*list);
}

rizu::Task<xstd::Result<Models>> catalogue(Provider provider)
{
    co_return provider.models();
}

} // namespace

std::vector<ModelInfo> open_router_models(const lists::ModelsResponse<lists::open_router::Model>& reply)
{
    Models out;
    out.reserve(reply.data.size());
    for (const auto& m : reply.data) {
        std::string_view name = m.name.view();
        if (auto colon = name.rfind(':'); colon != std::string_view::npos)
            name = name.substr(colon + 1);
        out.emplace_back(listed(m.id, SharedString(std::string(detail::trim(name))), false));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ModelInfo& a, const ModelInfo& b) { return a.name().view() < b.name().view(); });
    return out;
}

std::vector<ModelInfo> publicai_co_models(const lists::ModelsResponse<lists::publicai_co::Model>& reply)
{
    Models out;
    for (const auto& m : reply.data) {
        if (m.object.view() != "model" || contains(m.id.view(), "meta-llama") || contains(m.id.view(), "Cohere"))
            continue;
        out.emplace_back(listed(m.id, m.id, true));
    }
    return out;
}

std::vector<ModelInfo> lm_studio_models(const lists::ModelsResponse<lists::lm_studio::Model>& reply)
{
    Models out;
    for (const auto& m : reply.data) {
        if (m.object.view() != "model" || (m.type.view() != "llm" && m.type.view() != "vlm"))
            continue;
        auto model = listed(m.id, m.id, true);
        model.is_reasoning_supported = contains(m.id.view(), "gpt-oss-20b");
        model.is_enabled = true;
        out.emplace_back(std::move(model));
    }
    return out;
}

std::vector<ModelInfo> ollama_models(const lists::ollama::LocalModels& reply)
{
    Models out;
    out.reserve(reply.models.size());
    for (const auto& m : reply.models)
        out.emplace_back(listed(m.name, m.name, false));
    return out;
}

bool lacks_models_key(const Provider& provider)
{
    return provider.kind() == ProviderKind::PublicAICo && !provider.api_key();
}

rizu::Task<xstd::Result<std::vector<ModelInfo>>> request_models(Provider provider)
{
    switch (provider.kind()) {
    case ProviderKind::OpenRouter: return request_open_router(std::move(provider));
    case ProviderKind::PublicAICo: return request_publicai_co(std::move(provider));
    case ProviderKind::LMStudio: return request_lm_studio(std::move(provider));
    case ProviderKind::Ollama: return ollama_list(std::move(provider));
    default: return catalogue(std::move(provider));
    }
}

} // namespace ai::provider
