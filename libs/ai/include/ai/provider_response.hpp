#pragma once

#include <optional>

#include "ai/content.hpp"

namespace ai {

// One item of a streamed reply, as the provider clients hand it to the
// conversation engine.
struct ProviderResponse {
    std::optional<SharedString> provider_message_id;
    std::optional<Content> content;
};

// One message of a provider-independent language request.
struct UserMessage {
    Content content;
};
struct AssistantMessage {
    Content content;
    // The provider's id of that earlier reply.
    std::optional<SharedString> provider_message_id;
};
struct RequestMessage : std::variant<UserMessage, AssistantMessage> {
    using variant::variant;
};

// The reply item of a provider that answers an image request with the image
// bytes themselves: one BytesFile part holding the body.
ProviderResponse image_reply_item(http_client::HttpBody body);

} // namespace ai
