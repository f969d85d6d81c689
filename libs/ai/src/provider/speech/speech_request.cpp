/*
 * Turns a speech request into one POST to OpenAI's speech endpoint and returns the audio as a list
 * holding a single HTTP body. speech_request is a plain function that picks a coroutine by
 * provider kind and returns its task. A missing key, a failed send or an unreadable reply ends the
 * operation with that error.
 */
#include "ai/provider/speech_request.hpp"

#include "../request_helpers.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "xstd/json/value.hpp"

namespace ai::provider {

namespace {

using Bodies = std::vector<http_client::HttpBody>;

// Both parameters are taken by value so that the coroutine frame owns them across each co_await;
// fields refers into that provider copy.
rizu::Task<xstd::Result<Bodies>> open_ai_speech(Provider provider, SpeechRequest speech)
{
    const auto& fields = provider.fields();
    auto key = provider.api_key();
    if (!key)
        co_return std::unexpected(detail::missing_key(fields));
    if (detail::debug_enabled()) {
        std::string model, input;
        xstd::json::debug_quoted(model, speech.model.view());
        xstd::json::debug_quoted(input, speech.input.view());
        XLOG_DEBUG("ai::provider::open_ai::provider", "request=Request {{ model: {}, input: {}, voice: \"alloy\" }}",
                   model, input);
    }
    xstd::json::Value body = xstd::json::Value::object();
    body.insert("model", speech.model.view());
    body.insert("input", speech.input.view());
    body.insert("voice", "alloy");
    auto request = detail::request("POST", detail::address(fields, "/v1/audio/speech"));
    request.headers.append("Content-Type", "application/json");
    request.headers.append("Authorization", detail::bearer(*key));
    request.body = http_client::HttpBody(std::move(body).dump());
    auto response = co_await detail::send(detail::client_of(provider), std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    // Goes through bytes_response before anything is returned, so its error takes the place of the
    // audio.
    auto audio = co_await xresponse::bytes_response(std::move(*response));
    if (!audio)
        co_return std::unexpected(std::move(audio.error()));
    Bodies out;
    out.push_back(std::move(*audio));
    co_return out;
}

// A coroutine too, so the refusal arrives as a failed result when awaited, like the other errors.
rizu::Task<xstd::Result<Bodies>> unsupported(SharedString name)
{
    co_return xstd::errf("{} does not support speech request", name.view());
}

} // namespace

rizu::Task<xstd::Result<std::vector<http_client::HttpBody>>> speech_request(Provider provider, SpeechRequest request)
{
    if (provider.kind() != ProviderKind::OpenAI)
        return unsupported(provider.fields().name);
    return open_ai_speech(std::move(provider), std::move(request));
}

} // namespace ai::provider
