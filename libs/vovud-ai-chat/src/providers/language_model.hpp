#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vovud-ai-chat/model/provider_model.hpp"
#include "vovud-ai-chat/model/thread.hpp"
#include "vovud-ai-chat/providers/provider_gateway.hpp"

namespace vovud_ai_chat::xai::language_model {

// The request of a thread: its last (context limit + 1) messages with
// content, converted for the provider, and its settings. A context limit
// below 1 counts as 1, so the newest message is always sent. Reasoning
// effort and top-k go only to models that reason.
LanguageRequest request_from_message(const std::vector<xmodels::Message>& messages,
                                     const xmodels::TransientThread& settings, const ProviderModel& model,
                                     bool is_web_search_enabled);

} // namespace vovud_ai_chat::xai::language_model
