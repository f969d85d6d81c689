/*
 * Turns a thread's messages and settings into a provider request: it works out how many trailing
 * messages to take, has request_message cut and convert them, then copies the settings across,
 * holding back two of them depending on the model.
 */
#include "language_model.hpp"

#include <algorithm>

#include "vovud-ai-chat/providers/request_content.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xai::language_model {

LanguageRequest request_from_message(const std::vector<xmodels::Message>& messages,
                                     const xmodels::TransientThread& settings, const ProviderModel& model,
                                     bool is_web_search_enabled)
{
    // A limit of 10 gives n = 11, while 0 or -3 is raised to 1 and gives 2. The raise comes before
    // the addition and on the signed value, because a negative number cast to size_t would become
    // huge.
    const std::size_t n = settings.message_context_limit
                              ? static_cast<std::size_t>(std::max<std::int64_t>(*settings.message_context_limit, 1)) + 1
                              : messages.size() + 1;
    auto request_messages = content::request_message(messages, n);
    XLOG_DEBUG("vovud_ai_chat::xai::language_model::request_from_message", "messages.len={}",
               request_messages.size());
    const auto* language = model.model.as_language();
    // A null language pointer, as well as a language model without the flag, counts as not
    // reasoning.
    const bool reasons = language && language->is_reasoning_supported;
    return LanguageRequest{
        .model_id = model.model.id(),
        .messages = std::move(request_messages),
        .is_web_search_enabled = is_web_search_enabled,
        .reasoning_effort = reasons ? settings.reasoning_effort : std::nullopt,
        .system_prompt = settings.system_prompt,
        .temperature = settings.temperature,
        .output_token_limit = settings.output_token_limit,
        .presence_penalty = settings.presence_penalty,
        .frequency_penalty = settings.frequency_penalty,
        .top_p = settings.top_p,
        .top_k = reasons ? settings.top_k : std::nullopt,
    };
}

} // namespace vovud_ai_chat::xai::language_model
