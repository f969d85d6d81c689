#include "ai/open_router/stream.hpp"
#include "ai/provider/reply_decoders.hpp"
#include "ai/xresponse/response_error.hpp"

namespace ai::provider {

namespace {

class OpenRouterDecoder final : public xresponse::DataLineDecoder {
    xstd::Result<std::optional<xresponse::ReplyResult>> read_payload(std::string_view payload) override
    {
        auto chunk = open_router::stream::ResponseStream::deserialize(payload);
        if (!chunk) {
            // OpenRouter reports a failure mid-stream as an error object on a
            // data line; its message is the one to show.
            if (auto error = xstd::json::from_str<xresponse::ResponseError>(payload))
                return xresponse::ReplyResult(xstd::err(std::string(error->error.message.view())));
            return std::unexpected(std::move(chunk.error()));
        }
        if (chunk->choices.empty() || !chunk->choices.back().delta.content)
            return std::nullopt;
        return xresponse::ReplyResult(
            ProviderResponse{std::nullopt, Content::text(std::move(*chunk->choices.back().delta.content))});
    }
};

} // namespace

std::unique_ptr<xresponse::ReplyDecoder> open_router_decoder()
{
    return std::make_unique<OpenRouterDecoder>();
}

} // namespace ai::provider
