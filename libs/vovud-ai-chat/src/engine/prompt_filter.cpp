/*
 * Walks the prompts lazily, one match per call, keeping its position in m_next.
 */
#include "vovud-ai-chat/engine/prompt_filter.hpp"

namespace vovud_ai_chat::xerod::prompt_filter {

std::optional<PromptMatch> FilterPrompts::next()
{
    while (m_next < m_prompts.size()) {
        const auto& prompt = m_prompts[m_next++];
        // An empty query lets each prompt through with score 0, without asking the matcher.
        if (m_query.view().empty())
            return PromptMatch{prompt.name, prompt.content, prompt.id, 0};
        if (auto score = m_matcher.score(prompt.name.view()))
            return PromptMatch{prompt.name, prompt.content, prompt.id, *score};
    }
    return std::nullopt;
}

} // namespace vovud_ai_chat::xerod::prompt_filter
