#pragma once

// The operations every configured provider answers. Language requests are
// streamed: the reply comes back as a stream of reply items.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/provider/provider.hpp"
#include "ai/provider_response.hpp"
#include "ai/xresponse/reply_stream.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::provider {

// The thread's reasoning effort.
enum class ReasoningEffort { ONE, TWO, THREE };

// A language request as the conversation engine builds it from a thread.
// Sampling values are stored unscaled; each provider scales or clamps them.
struct LanguageRequest {
    SharedString model;
    std::optional<double> temperature;
    std::optional<std::int64_t> output_token_limit;
    std::optional<double> presence_penalty;
    std::optional<double> frequency_penalty;
    std::optional<double> top_p;
    std::optional<std::int64_t> top_k;
    std::optional<SharedString> system_prompt;
    // Oldest first, already cut to the thread's context limit.
    std::vector<RequestMessage> messages;
    bool web_search = false;
    std::optional<ReasoningEffort> reasoning_effort;
};

// Sends the request through the provider's client and returns the live reply
// stream, or the provider's error: a missing key, an unknown model, a failed
// exchange, or the provider's own message for a failure status. Nothing is
// sent for a kind without language requests, a missing key or an unknown
// model. The task owns its copy of the provider.
rizu::Task<xstd::Result<xresponse::ReplyStream>> stream_language_request(Provider provider, LanguageRequest request);

} // namespace ai::provider
