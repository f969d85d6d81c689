/*
 * Sends a language request to the provider's HTTP API and returns the reply as a stream of decoded
 * items. dispatch picks a function by provider kind; that function builds the JSON body, checks
 * the key where one is needed, sets the headers and describes the rest in an Exchange. exchange
 * then sends the request, turns a status outside 200 to 299 into an error and otherwise joins the
 * body to the kind's decoder. Ollama has its own short version of that last step. Failures found
 * before sending come back through the same task type, so callers await one result.
 */
#include "ai/provider/provider_like.hpp"

#include <fmt/format.h>

#include "ai/google_ai/content.hpp"
#include "ai/provider/language_request_bodies.hpp"
#include "ai/provider/reply_decoders.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "provider/request_helpers.hpp"
#include "http-client/http_client.hpp"
#include "xlog/log.hpp"

namespace ai::provider {

namespace {

using xresponse::ErrorBody;
using xresponse::ReplyStream;

// Chooses the wording of the status log: for status 200, Dotted writes "http_response.status=200",
// Comma writes "http_response, status=200" and None writes nothing.
enum class StatusLog { Dotted, Comma, None };

// How one kind sends its request and reads the reply.
struct Exchange {
    std::string_view target;
    StatusLog status_log = StatusLog::None;
    // Tells the shared error reader which body form to expect; unused when gemini_errors is set,
    // since that path reads the body itself.
    ErrorBody error_body = ErrorBody::Object;
    // Has to be set by each caller, because exchange calls it for a successful reply. Being a
    // function and not a decoder object, it makes the decoder only once a good status is known.
    std::unique_ptr<xresponse::ReplyDecoder> (*decoder)() = nullptr;
    // Gemini reads its failure bodies itself.
    bool gemini_errors = false;
    // Where a failed send is logged, if anywhere.
    std::string_view send_error_target;
};

// Adds no credentials: callers append the header their provider expects, or none for Ollama and LM
// Studio.
http_client::Request json_post(std::string uri, std::string body)
{
    http_client::Request request;
    request.method = "POST";
    request.uri = std::move(uri);
    request.headers.append("Content-Type", "application/json");
    request.body = http_client::HttpBody(std::move(body));
    return request;
}

void bearer(http_client::Request& request, const SharedString& key)
{
    request.headers.append("Authorization", detail::bearer(key));
}

// Wraps an error found before sending in a task, so that the plain functions below can return it
// where they would return exchange(). The error is taken by value and thus lives in the
// coroutine's frame.
rizu::Task<xstd::Result<ReplyStream>> failed(xstd::Error error)
{
    co_return std::unexpected(std::move(error));
}

// Gemini's own reading of a failure body: its error object's message, or
// the status line.
rizu::Task<xstd::Result<ReplyStream>> gemini_failure(http_client::Response response)
{
    std::uint16_t status = response.status;
    auto body = co_await http_client::read_to_string(std::move(response.body), xresponse::max_error_body_bytes);
    if (!body)
        co_return std::unexpected(std::move(body.error()));
    std::string message;
    // Falls back to the status line when the body is not the expected error object; the body text
    // is logged either way.
    if (auto error = xstd::json::from_str<ai::google_ai::ResponseError>(*body))
        message = std::move(error->error.message);
    else
        message = fmt::format("response error, status={}", xresponse::status_line(status));
    XLOG_ERROR("ai::provider::google_ai::response_error", "response_error={}, body={}", message, *body);
    co_return xstd::err(std::move(message));
}

// Takes its arguments by value because the coroutine may suspend at the send and outlive its
// caller's locals.
rizu::Task<xstd::Result<ReplyStream>> exchange(std::shared_ptr<http_client::HttpClient> client,
                                               http_client::Request request, Exchange how)
{
    auto response = co_await detail::send(std::move(client), std::move(request));
    if (!response) {
        if (!how.send_error_target.empty())
            XLOG_ERROR(how.send_error_target, "error={}", response.error().to_string());
        co_return std::unexpected(std::move(response.error()));
    }
    if (how.status_log == StatusLog::Dotted)
        XLOG_DEBUG(how.target, "http_response.status={}", response->status);
    else if (how.status_log == StatusLog::Comma)
        XLOG_DEBUG(how.target, "http_response, status={}", response->status);
    // Both bounds matter: 204 goes on to the decoder, while 302 or 404 is a failure.
    if (response->status < 200 || response->status > 299) {
        if (how.gemini_errors)
            co_return co_await gemini_failure(std::move(*response));
        SharedString message =
            co_await xresponse::response_error_from_http_response(std::move(*response), how.error_body);
        co_return xstd::err(std::string(message.view()));
    }
    co_return ReplyStream(std::move(response->body), how.decoder());
}

rizu::Task<xstd::Result<ReplyStream>> ollama_exchange(std::shared_ptr<http_client::HttpClient> client,
                                                      http_client::Request request)
{
    auto response = co_await detail::send(std::move(client), std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    if (response->status < 200 || response->status > 299) {
        // The server's reply text is the message, whatever its form.
        auto body = co_await http_client::read_to_string(std::move(response->body), xresponse::max_error_body_bytes);
        if (!body)
            co_return xstd::err(body.error().to_string());
        co_return xstd::err(std::move(*body));
    }
    co_return ReplyStream(std::move(response->body), ollama_decoder());
}

// std::get throws std::bad_variant_access when the provider holds another record, so Settings must
// match the provider's kind. The returned reference points into the provider.
template <typename Settings>
const std::shared_ptr<http_client::HttpClient>& client_of(const Provider& provider)
{
    return std::get<Settings>(provider).client;
}

xstd::Error missing_key(std::string_view text)
{
    return xstd::Error(std::string(text));
}

// Shared by the five kinds that use the chat completions format. The switch sets what differs,
// namely log target, client, error body form, status logging and key message; kind must match the
// record held by provider.
rizu::Task<xstd::Result<ReplyStream>> chat_completions(const Provider& provider, const LanguageRequest& request,
                                                       ChatCompletionsKind kind)
{
    const auto& fields = provider.fields();
    auto key = provider.api_key();
    std::string_view target;
    std::shared_ptr<http_client::HttpClient> client;
    // Fields not set in a case keep the Exchange defaults, so xAI, Vercel and LM Studio log no
    // status.
    Exchange how{.decoder = chat_completions_decoder};
    switch (kind) {
    case ChatCompletionsKind::XAI:
        target = "ai::provider::x_ai::provider";
        client = client_of<XAIProvider>(provider);
        how.error_body = ErrorBody::String;
        if (!key)
            return failed(missing_key("provide your xAI API key in the settings to continue"));
        break;
    case ChatCompletionsKind::Vercel:
        target = "ai::provider::vercel::provider";
        client = client_of<VercelProvider>(provider);
        if (!key)
            return failed(missing_key("provide your Vercel API key in the settings to continue"));
        break;
    case ChatCompletionsKind::PublicAI:
        target = "ai::provider::publicai_co::provider";
        client = client_of<PublicAICoProvider>(provider);
        how.status_log = StatusLog::Dotted;
        if (!key)
            return failed(detail::missing_key(fields));
        break;
    // The only case without a key check; the header is left out further down for the same kind.
    case ChatCompletionsKind::LMStudio:
        target = "ai::provider::lm_studio::provider";
        client = std::get<LMStudioProvider>(provider).client;
        how.error_body = ErrorBody::String;
        break;
    case ChatCompletionsKind::HuggingFace:
        target = "ai::provider::hugging_face::provider";
        client = client_of<HuggingFaceProvider>(provider);
        how.error_body = ErrorBody::String;
        how.status_log = StatusLog::Dotted;
        if (!key)
            return failed(detail::missing_key(fields));
        break;
    }
    how.target = target;
    std::string address = detail::address(fields, "/v1/chat/completions");
    if (kind == ChatCompletionsKind::HuggingFace)
        XLOG_DEBUG(target, "api_url={}", address);
    auto body = chat_completions_body(kind, request, detail::debug_enabled());
    if (!body)
        return failed(std::move(body.error()));
    // Public AI and LM Studio log both forms, Hugging Face only the debug form, and xAI and Vercel
    // only the JSON. The JSON has to be logged before json_post, which takes it by move.
    if (kind == ChatCompletionsKind::PublicAI || kind == ChatCompletionsKind::LMStudio ||
        kind == ChatCompletionsKind::HuggingFace)
        XLOG_DEBUG(target, "request={}", body->debug);
    if (kind != ChatCompletionsKind::HuggingFace)
        XLOG_DEBUG(target, "request={}", body->json);
    auto http = json_post(std::move(address), std::move(body->json));
    // key holds a value here, because every kind but LM Studio returned above when it was unset.
    if (kind != ChatCompletionsKind::LMStudio)
        bearer(http, *key);
    return exchange(std::move(client), std::move(http), std::move(how));
}

rizu::Task<xstd::Result<ReplyStream>> open_ai(const Provider& provider, const LanguageRequest& request)
{
    constexpr std::string_view target = "ai::provider::open_ai::provider";
    constexpr std::string_view xrequest = "ai::provider::open_ai::language_model::responses_api::xrequest";
    // The body is built before the key is checked, so if both fail the body's error is the one
    // reported.
    auto body = responses_body(request, detail::debug_enabled());
    if (!body)
        return failed(std::move(body.error()));
    if (detail::debug_enabled()) {
        std::optional<SharedString> previous;
        // Walks from the newest message to the oldest and stops as soon as previous holds an id.
        // The result is used only for the log, so the walk is skipped when debug logging is off.
        for (auto it = request.messages.rbegin(); it != request.messages.rend() && !previous; ++it)
            if (const auto* a = std::get_if<AssistantMessage>(&*it))
                previous = a->provider_message_id;
        XLOG_DEBUG("ai::provider::open_ai::language_model::responses_api::request::request", "previous_response_id={}",
                   previous ? fmt::format("Some(\"{}\")", previous->view()) : std::string("None"));
        XLOG_DEBUG(target, "request={}", body->debug);
    }
    auto key = provider.api_key();
    const auto& fields = provider.fields();
    if (!key)
        return failed(detail::missing_key(fields));
    // The JSON is copied rather than moved because it is logged after this.
    auto http = json_post(detail::address(fields, "/v1/responses"), body->json);
    bearer(http, *key);
    XLOG_DEBUG(xrequest, "request={}", body->json);
    return exchange(client_of<OpenAIProvider>(provider), std::move(http),
                    Exchange{.target = target,
                             .status_log = StatusLog::Dotted,
                             .decoder = responses_decoder,
                             .send_error_target = xrequest});
}

rizu::Task<xstd::Result<ReplyStream>> anthropic(const Provider& provider, const LanguageRequest& request)
{
    constexpr std::string_view target = "ai::provider::anthropic::provider";
    auto body = anthropic_body(request, detail::debug_enabled());
    if (!body)
        return failed(std::move(body.error()));
    XLOG_DEBUG(target, "request={}", body->debug);
    auto key = provider.api_key();
    if (!key)
        return failed(missing_key("provide your Anthropic API key in the settings to continue"));
    auto http = json_post(detail::address(provider.fields(), "/v1/messages"), std::move(body->json));
    // Anthropic's API takes the key in x-api-key rather than as a bearer token here, along with a
    // version header.
    http.headers.append("anthropic-version", "2023-06-01");
    http.headers.append("x-api-key", std::string(key->view()));
    // body->json was moved into the request above, so the text is taken back from the request's
    // body bytes.
    XLOG_DEBUG("ai::provider::anthropic::language_model::xrequest", "request_body={}",
               std::string_view(reinterpret_cast<const char*>(http.body.bytes().data()), http.body.bytes().size()));
    return exchange(client_of<AnthropicProvider>(provider), std::move(http),
                    Exchange{.target = target, .status_log = StatusLog::Comma, .decoder = anthropic_decoder});
}

rizu::Task<xstd::Result<ReplyStream>> gemini(const Provider& provider, const LanguageRequest& request)
{
    constexpr std::string_view target = "ai::provider::google_ai::provider";
    const auto& fields = provider.fields();
    auto key = provider.api_key();
    // Here the key is checked first, so a missing key is reported even if the body could not be
    // built.
    if (!key)
        return failed(detail::missing_key(fields));
    auto body = gemini_body(request, detail::debug_enabled());
    if (!body)
        return failed(std::move(body.error()));
    // The model name is part of the path, and alt=sse asks for server-sent events: model "m1"
    // gives "/v1beta/models/m1:streamGenerateContent?alt=sse".
    std::string address = detail::address(fields, fmt::format("/v1beta/models/{}:streamGenerateContent?alt=sse", request.model.view()));
    XLOG_DEBUG(target, "request={}, api_url={}", body->debug, address);
    auto http = json_post(std::move(address), std::move(body->json));
    http.headers.append("x-goog-api-key", std::string(key->view()));
    return exchange(client_of<GoogleAIProvider>(provider), std::move(http),
                    Exchange{.target = target,
                             .status_log = StatusLog::Dotted,
                             .decoder = gemini_decoder,
                             .gemini_errors = true});
}

rizu::Task<xstd::Result<ReplyStream>> open_router(const Provider& provider, const LanguageRequest& request)
{
    constexpr std::string_view target = "ai::provider::open_router::provider";
    auto body = open_router_body(request, detail::debug_enabled());
    if (!body)
        return failed(std::move(body.error()));
    XLOG_DEBUG(target, "request={}", body->debug);
    auto key = provider.api_key();
    if (!key)
        return failed(missing_key("provide your Open Router API key in the settings to continue"));
    XLOG_DEBUG("ai::provider::open_router::language_model::xrequest", "request_body={}", body->json);
    auto http = json_post(detail::address(provider.fields(), "/api/v1/chat/completions"), std::move(body->json));
    bearer(http, *key);
    return exchange(client_of<OpenRouterProvider>(provider), std::move(http),
                    Exchange{.target = target, .status_log = StatusLog::Comma, .decoder = open_router_decoder});
}

rizu::Task<xstd::Result<ReplyStream>> ollama(const Provider& provider, const LanguageRequest& request)
{
    // No key is involved. The address comes from the Ollama client rather than from the common
    // fields, and building it can fail, which ends the request before a body is made.
    const auto& client = std::get<OllamaProvider>(provider).ollama;
    auto address = client.endpoint("/api/generate");
    if (!address)
        return failed(std::move(address.error()));
    auto body = ollama_body(request);
    if (!body)
        return failed(std::move(body.error()));
    return ollama_exchange(client.http(), json_post(std::move(*address), std::move(body->json)));
}

// The functions called here are not coroutines: they do their checks at once and read provider and
// request only before returning, and the task they return owns its data. The references therefore
// need to last only for this call.
rizu::Task<xstd::Result<ReplyStream>> dispatch(const Provider& provider, const LanguageRequest& request)
{
    switch (provider.kind()) {
    case ProviderKind::OpenAI: return open_ai(provider, request);
    case ProviderKind::HuggingFace: return chat_completions(provider, request, ChatCompletionsKind::HuggingFace);
    case ProviderKind::OpenRouter: return open_router(provider, request);
    case ProviderKind::Anthropic: return anthropic(provider, request);
    case ProviderKind::GoogleAI: return gemini(provider, request);
    case ProviderKind::PublicAICo: return chat_completions(provider, request, ChatCompletionsKind::PublicAI);
    case ProviderKind::XAI: return chat_completions(provider, request, ChatCompletionsKind::XAI);
    case ProviderKind::LMStudio: return chat_completions(provider, request, ChatCompletionsKind::LMStudio);
    case ProviderKind::Vercel: return chat_completions(provider, request, ChatCompletionsKind::Vercel);
    case ProviderKind::Ollama: return ollama(provider, request);
    // These kinds leave the switch and get the error below, which names the provider.
    case ProviderKind::Stability:
    case ProviderKind::GithubCopilot: break;
    }
    return failed(xstd::Error::format("{} does not support stream language request", provider.fields().name.view()));
}

} // namespace

// Provider and request are taken by value so that the coroutine's frame owns them until dispatch
// reads them.
rizu::Task<xstd::Result<ReplyStream>> stream_language_request(Provider provider, LanguageRequest request)
{
    // Building and the checks run at the first resumption, like the send.
    co_return co_await dispatch(provider, request);
}

} // namespace ai::provider
