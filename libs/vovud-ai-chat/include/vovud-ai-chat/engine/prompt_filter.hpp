#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "xstd/fuzzy_matcher.hpp"

namespace vovud_ai_chat::xerod::prompt_filter {

struct PromptMatch {
    rizu::SharedString name;
    rizu::SharedString content;
    std::int64_t id = 0;
    std::int64_t score = 0;
};

// The prompts whose name matches the query (xstd::FuzzyMatcher), in list order, one at a time:
// each prompt is matched only when the next record is asked for. The empty
// query keeps every prompt with score 0; only names are searched.
class FilterPrompts {
public:
    FilterPrompts(std::span<const xdb::prompt::Prompt> prompts, rizu::SharedString query)
        : m_prompts(prompts), m_query(std::move(query)), m_matcher(m_query.view())
    {
    }

    std::optional<PromptMatch> next();

private:
    std::span<const xdb::prompt::Prompt> m_prompts;
    std::size_t m_next = 0;
    rizu::SharedString m_query;
    xstd::FuzzyMatcher m_matcher;
};

inline FilterPrompts filter_prompts(std::span<const xdb::prompt::Prompt> prompts, rizu::SharedString query)
{
    return FilterPrompts(prompts, std::move(query));
}

} // namespace vovud_ai_chat::xerod::prompt_filter
