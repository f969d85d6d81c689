#pragma once

#include <memory>

#include "vovud-ai-chat/providers/provider_gateway.hpp"

namespace vovud_ai_chat::xai {

// The gateway of the running application: the provider clients of libs/ai
// for language and image requests, and the search engine's results page for
// web search, all through the application's HTTP client.
std::shared_ptr<ProviderGateway> default_provider_gateway(std::shared_ptr<http_client::HttpClient> client);

} // namespace vovud_ai_chat::xai
