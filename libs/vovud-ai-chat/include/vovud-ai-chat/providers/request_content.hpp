#pragma once

#include <cstddef>
#include <vector>

#include "ai/content.hpp"
#include "ai/provider_response.hpp"
#include "vovud-ai-chat/model/message.hpp"

// Stored content as a model can read it: attached images become Base64 data,
// PDF and text files their text, web pages their text as markdown. The
// stored content never changes. Reads the attached files, so it blocks.
namespace vovud_ai_chat::xai::content {

ai::Content request_content(const ai::Content& content);

// The last `n` messages (all when fewer) as request messages, oldest first;
// messages without content are left out but count towards `n`.
std::vector<ai::RequestMessage> request_message(const std::vector<xmodels::Message>& messages, std::size_t n);

} // namespace vovud_ai_chat::xai::content
