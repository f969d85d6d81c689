#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/provider/provider.hpp"
#include "ai/provider_response.hpp"
#include "http-client/http_client.hpp"
#include "rizu/task.hpp"
#include "vovud-ai-chat/model/transient_thread.hpp"
#include "xstd/error.hpp"

// What the engine asks of the configured providers, and the application's
// HTTP client. The engine talks to providers only through the `Providers`
// global, so the launch sequence decides which clients serve it.
namespace vovud_ai_chat::xai {

// A language request built from a thread.
struct LanguageRequest {
    rizu::SharedString model_id;
    // Oldest first, already cut to the thread's context limit.
    std::vector<ai::RequestMessage> messages;
    bool is_web_search_enabled = false;
    std::optional<xmodels::ReasoningEffort> reasoning_effort;
    std::optional<rizu::SharedString> system_prompt;
    std::optional<double> temperature;
    std::optional<std::int64_t> output_token_limit;
    std::optional<double> presence_penalty;
    std::optional<double> frequency_penalty;
    std::optional<double> top_p;
    std::optional<std::int64_t> top_k;
};

// An image request: the prompt content and one image of a fixed size.
struct ImageRequest {
    rizu::SharedString model_id;
    ai::Content content;
    std::int64_t n = 1;
    rizu::SharedString size = "1024x1024";
};

std::string debug_string(const LanguageRequest& request);
std::string debug_string(const ImageRequest& request);
// The provider as logs show it: its kind and id, never its key.
std::string log_form(const ai::provider::Provider& provider);

// The items of one streamed reply, in order. Provider errors are error items;
// none once the stream has ended.
class ReplyItems {
public:
    virtual ~ReplyItems() = default;
    virtual rizu::Task<std::optional<xstd::Result<ai::ProviderResponse>>> next() = 0;
    // Records of the reply that could not be read and were left out.
    virtual std::size_t records_skipped() const { return 0; }
};

class ProviderGateway {
public:
    virtual ~ProviderGateway() = default;

    // Opens the reply stream; an error when the provider refuses or cannot be
    // reached.
    virtual rizu::Task<xstd::Result<std::unique_ptr<ReplyItems>>> stream_language_request(
        ai::provider::Provider provider, LanguageRequest request) = 0;
    virtual rizu::Task<xstd::Result<ai::ProviderResponse>> image_request(ai::provider::Provider provider,
                                                                        ImageRequest request) = 0;
    // The page addresses a web search finds for the text.
    virtual rizu::Task<xstd::Result<std::vector<rizu::SharedString>>> web_search(ai::provider::Provider provider,
                                                                               rizu::SharedString query) = 0;
};

// The application global the engine reaches providers and pages through.
struct Providers {
    std::shared_ptr<ProviderGateway> gateway;
    std::shared_ptr<http_client::HttpClient> http_client;
};

} // namespace vovud_ai_chat::xai
