/*
 * Decodes the event stream of the OpenAI Responses API, one JSON payload at a time, into reply
 * items. An event can yield the response id, text, an image or an error, and other events yield
 * nothing. The id and the content travel in separate items, so a reader has to combine them. A
 * payload that cannot be read is returned as the outer error, whereas a failure told by the
 * provider is an item holding an error.
 */
#include <fmt/format.h>

#include "ai/provider/reply_decoders.hpp"
#include "ai/responses/response_stream.hpp"
#include "xlog/log.hpp"
#include "xstd/json/parse.hpp"

namespace ai::provider {

namespace {

constexpr std::string_view responses_response_stream_log = "ai::provider::open_ai::language_model::responses_api::response::response_stream";

namespace r = ai::responses;

// The id stays empty because only the created event supplies it.
xresponse::ReplyResult text_item(SharedString text)
{
    return ProviderResponse{std::nullopt, Content(std::move(text))};
}

// The reason a failed response gives under "response"."error"."message"; the
// response record does not hold it, so it is taken from the event's JSON.
std::optional<std::string> failure_message(std::string_view payload)
{
    auto json = xstd::json::parse(payload);
    if (!json)
        return std::nullopt;
    // Each step passes null on, so a missing level ends in nullopt instead of a null dereference.
    const auto* response = json->find("response");
    const auto* error = response ? response->find("error") : nullptr;
    const auto* message = error ? error->find("message") : nullptr;
    // An empty message counts as none, which lets the caller use its fixed text.
    if (!message || !message->is_string() || message->as_string().empty())
        return std::nullopt;
    return message->as_string();
}

class ResponsesDecoder final : public xresponse::DataLineDecoder {
    xstd::Result<std::optional<xresponse::ReplyResult>> read_payload(std::string_view payload) override
    {
        auto read = r::ResponseStream::deserialize(payload);
        if (!read) {
            // An error event the strict record refuses still carries the
            // provider's message.
            if (auto message = xresponse::loose_error_event_message(payload))
                return xresponse::ReplyResult(xstd::err(std::move(*message)));
            return std::unexpected(std::move(read.error()));
        }
        auto& event = *read;
        using Kind = r::ResponseStreamKind;
        // Checked ahead of the debug log, so error events that parse are not logged here.
        if (auto* error = event.get_if<r::Error>(Kind::Error))
            return xresponse::ReplyResult(xstd::err(std::string(error->message.view())));
        XLOG_DEBUG(responses_response_stream_log, "response_stream={}", event.debug_string());

        if (auto* created = event.get_if<r::response_stream::Lifecycle>(Kind::ResponseCreated)) {
            XLOG_DEBUG(responses_response_stream_log, "response.id={}", created->response.id.view());
            return xresponse::ReplyResult(ProviderResponse{created->response.id, std::nullopt});
        }
        if (auto* done = event.get_if<r::response_stream::OutputItemEvent>(Kind::ResponseOutputItemDone)) {
            // Only an image call with a result counts here. The text of finished items is not
            // sent, as text is taken from the part and delta events below.
            auto* call = std::get_if<r::ImageGenerationCall>(&done->item);
            if (!call || !call->result)
                return std::nullopt;
            std::vector<Part> parts;
            parts.emplace_back(Base64File{*call->result});
            return xresponse::ReplyResult(ProviderResponse{std::nullopt, Content(std::move(parts))});
        }
        // A part may open with some text, so it is sent as a piece just like a delta, even when
        // empty.
        if (auto* added = event.get_if<r::response_stream::ContentPartEvent>(Kind::ResponseContentPartAdded)) {
            auto* text = std::get_if<r::OutputText>(&added->part);
            if (!text)
                return std::nullopt;
            XLOG_DEBUG(responses_response_stream_log, "item_id={}, text={}", added->item_id.view(), text->text.view());
            return text_item(text->text);
        }
        if (auto* delta = event.get_if<r::response_stream::OutputTextDelta>(Kind::ResponseOutputTextDelta)) {
            XLOG_DEBUG(responses_response_stream_log, "item_id={}, delta={}", delta->item_id.view(), delta->delta.view());
            return text_item(delta->delta);
        }
        // A response that ends unfinished is not a success, whatever text
        // came before.
        if (event.kind == Kind::ResponseFailed) {
            // The payload is parsed a second time, but only for this kind of event.
            auto reason = failure_message(payload);
            return xresponse::ReplyResult(
                xstd::err(reason ? *reason : std::string("The response failed without a reason")));
        }
        if (auto* incomplete = event.get_if<r::response_stream::Lifecycle>(Kind::ResponseIncomplete)) {
            // With the reason max_output_tokens the message reads "The response is incomplete:
            // max_output_tokens".
            const auto& details = incomplete->response.incomplete_details;
            if (details)
                return xresponse::ReplyResult(xstd::errf("The response is incomplete: {}", details->reason.view()));
            return xresponse::ReplyResult(xstd::err("The response is incomplete"));
        }
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<xresponse::ReplyDecoder> responses_decoder()
{
    return std::make_unique<ResponsesDecoder>();
}

} // namespace ai::provider
