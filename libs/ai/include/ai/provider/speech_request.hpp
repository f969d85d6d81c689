#pragma once

// Text to speech through the provider's endpoint. Only OpenAI speaks.

#include <vector>

#include "ai/provider/provider.hpp"
#include "http-client/http_body.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::provider {

struct SpeechRequest {
    SharedString model;
    SharedString input;
};

// The audio bodies, unread, in the format the endpoint chose: one for OpenAI.
// Nothing is sent for another kind or a missing key.
rizu::Task<xstd::Result<std::vector<http_client::HttpBody>>> speech_request(Provider provider, SpeechRequest request);

} // namespace ai::provider
