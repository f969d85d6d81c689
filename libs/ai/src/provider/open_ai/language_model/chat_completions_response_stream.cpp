/*
 * Reads one data line of a chat completions stream as an error item, a piece of text or nothing.
 * The last choice's delta is the one used.
 */
#include "ai/chat_completions/stream.hpp"
#include "ai/provider/reply_decoders.hpp"

namespace ai::provider {

namespace {

namespace cc = ai::chat_completions::stream;

class ChatCompletionsDecoder final : public xresponse::DataLineDecoder {
    xstd::Result<std::optional<xresponse::ReplyResult>> read_payload(std::string_view payload) override
    {
        auto record = XSTD_TRY(cc::ResponseStream::deserialize(payload));
        if (auto* error = std::get_if<cc::Err>(&record))
            return xresponse::ReplyResult(xstd::err(std::move(error->error.message)));
        auto& chunk = std::get<cc::Ok>(record);
        // A chunk with no choices or no content, such as one that only sets a role, gives no item
        // rather than an empty one.
        if (chunk.choices.empty() || !chunk.choices.back().delta.content)
            return std::nullopt;
        return xresponse::ReplyResult(
            ProviderResponse{std::nullopt, Content::text(std::move(*chunk.choices.back().delta.content))});
    }
};

} // namespace

std::unique_ptr<xresponse::ReplyDecoder> chat_completions_decoder()
{
    return std::make_unique<ChatCompletionsDecoder>();
}

} // namespace ai::provider
