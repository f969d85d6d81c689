/*
 * Decodes Anthropic stream events into pieces of reply text or the provider's error. Each payload
 * has one of three outcomes: a reply result, nothing for events that carry neither text nor an
 * error, or a failure when the payload cannot be read.
 */
#include "ai/anthropic/response_stream.hpp"
#include "ai/provider/reply_decoders.hpp"

namespace ai::provider {

namespace {

xresponse::ReplyResult text_item(std::string text)
{
    return ProviderResponse{std::nullopt, Content::text(std::move(text))};
}

class AnthropicDecoder final : public xresponse::DataLineDecoder {
    // An error sent by the provider is a ReplyResult holding that error inside a successful outer
    // result; the outer error is kept for payloads that could not be read.
    xstd::Result<std::optional<xresponse::ReplyResult>> read_payload(std::string_view payload) override
    {
        auto read = anthropic::ResponseStream::deserialize(payload);
        if (!read) {
            // An error event the strict record refuses (no "request_id")
            // still carries the provider's message.
            if (auto message = xresponse::loose_error_event_message(payload))
                return xresponse::ReplyResult(xstd::err(std::move(*message)));
            return std::unexpected(std::move(read.error()));
        }
        auto& event = *read;
        if (auto* start = std::get_if<anthropic::MessageStart>(&event)) {
            // Text that already came with the message is the reply's start,
            // so it is handed on like any other text.
            std::string text;
            // Text blocks are joined without a separator, and a start without text still yields an
            // item with empty text.
            for (const auto& block : start->message.content)
                if (auto* t = std::get_if<anthropic::TextContent>(&block))
                    text += t->text;
            return text_item(std::move(text));
        }
        if (auto* block = std::get_if<anthropic::ContentBlockStart>(&event)) {
            if (auto* t = std::get_if<anthropic::TextContent>(&block->content_block))
                return text_item(std::move(t->text));
            // A block that is not text is accepted but yields no item.
            return std::nullopt;
        }
        if (auto* delta = std::get_if<anthropic::ContentBlockDelta>(&event)) {
            if (auto* t = std::get_if<anthropic::TextDelta>(&delta->delta))
                return text_item(std::move(t->text));
            return std::nullopt;
        }
        if (auto* error = std::get_if<anthropic::ResponseError>(&event))
            return xresponse::ReplyResult(xstd::err(std::string(error->error.message.view())));
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<xresponse::ReplyDecoder> anthropic_decoder()
{
    return std::make_unique<AnthropicDecoder>();
}

} // namespace ai::provider
