#pragma once

// Image generation: OpenAI, xAI, Hugging Face and Stability turn a prompt
// (and, for OpenAI's GPT image models, input images) into generated images,
// handed back as the parts of one reply item.

#include <cstdint>
#include <optional>

#include "ai/content.hpp"
#include "ai/provider/provider.hpp"
#include "ai/provider_response.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::provider {

struct ImageRequest {
    SharedString model_id;
    // Its text is the prompt; OpenAI also sends its Base64File parts as input images.
    Content content;
    // Left out of the request when absent.
    std::optional<SharedString> size;
    std::uint64_t n = 1;
};

// Sends exactly one request through the provider's client. The reply's images
// come back in order, each after its revised prompt when there is one:
// Base64 data (GPT image models), addresses (DALL-E, xAI) or the unread body
// (Hugging Face, Stability). Nothing is sent for another kind, a missing key
// or an unknown model.
rizu::Task<xstd::Result<ProviderResponse>> image_request(Provider provider, ImageRequest request);

} // namespace ai::provider
