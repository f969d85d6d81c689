#include "vovud-ai-chat/providers/default_provider_gateway.hpp"

#include "ai/provider/image_request.hpp"
#include "ai/provider/provider_like.hpp"
#include "ai/xmessage_content/compute_content_web_search_urls.hpp"

namespace vovud_ai_chat::xai {

namespace {

class StreamItems final : public ReplyItems {
public:
    explicit StreamItems(ai::xresponse::ReplyStream stream) : m_stream(std::move(stream)) {}

    rizu::Task<std::optional<xstd::Result<ai::ProviderResponse>>> next() override { return m_stream.next(); }
    std::size_t records_skipped() const override { return m_stream.skipped(); }

private:
    ai::xresponse::ReplyStream m_stream;
};

std::optional<ai::provider::ReasoningEffort> effort(std::optional<xmodels::ReasoningEffort> value)
{
    if (!value)
        return std::nullopt;
    switch (*value) {
    case xmodels::ReasoningEffort::One:
        return ai::provider::ReasoningEffort::ONE;
    case xmodels::ReasoningEffort::Two:
        return ai::provider::ReasoningEffort::TWO;
    case xmodels::ReasoningEffort::Three:
        return ai::provider::ReasoningEffort::THREE;
    }
    return std::nullopt;
}

rizu::Task<xstd::Result<std::unique_ptr<ReplyItems>>> open_stream(ai::provider::Provider provider,
                                                                  ai::provider::LanguageRequest request)
{
    auto opening = ai::provider::stream_language_request(std::move(provider), std::move(request));
    auto stream = co_await opening;
    if (!stream)
        co_return std::unexpected(std::move(stream.error()));
    co_return std::make_unique<StreamItems>(std::move(*stream));
}

rizu::Task<xstd::Result<std::vector<rizu::SharedString>>> search(std::shared_ptr<http_client::HttpClient> client,
                                                                rizu::SharedString query)
{
    auto searching = ai::xmessage_content::compute_content_web_search_urls(std::move(client), std::move(query));
    auto found = co_await searching;
    co_return found;
}

class DefaultProviderGateway final : public ProviderGateway {
public:
    explicit DefaultProviderGateway(std::shared_ptr<http_client::HttpClient> client) : m_client(std::move(client)) {}

    rizu::Task<xstd::Result<std::unique_ptr<ReplyItems>>> stream_language_request(ai::provider::Provider provider,
                                                                                  LanguageRequest request) override
    {
        ai::provider::LanguageRequest out{
            .model = request.model_id,
            .temperature = request.temperature,
            .output_token_limit = request.output_token_limit,
            .presence_penalty = request.presence_penalty,
            .frequency_penalty = request.frequency_penalty,
            .top_p = request.top_p,
            .top_k = request.top_k,
            .system_prompt = request.system_prompt,
            .messages = std::move(request.messages),
            .web_search = request.is_web_search_enabled,
            .reasoning_effort = effort(request.reasoning_effort),
        };
        return open_stream(std::move(provider), std::move(out));
    }

    rizu::Task<xstd::Result<ai::ProviderResponse>> image_request(ai::provider::Provider provider,
                                                                ImageRequest request) override
    {
        ai::provider::ImageRequest out{
            .model_id = request.model_id,
            .content = std::move(request.content),
            .size = request.size,
            .n = static_cast<std::uint64_t>(std::max<std::int64_t>(request.n, 1)),
        };
        return ai::provider::image_request(std::move(provider), std::move(out));
    }

    rizu::Task<xstd::Result<std::vector<rizu::SharedString>>> web_search(ai::provider::Provider,
                                                                       rizu::SharedString query) override
    {
        return search(m_client, std::move(query));
    }

private:
    std::shared_ptr<http_client::HttpClient> m_client;
};

} // namespace

std::shared_ptr<ProviderGateway> default_provider_gateway(std::shared_ptr<http_client::HttpClient> client)
{
    return std::make_shared<DefaultProviderGateway>(std::move(client));
}

} // namespace vovud_ai_chat::xai
