#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/xdb/prompt.hpp"

namespace vovud_ai_chat::xerod::prompt_filter {

struct PromptMatch {
    rizu::SharedString name;
    rizu::SharedString content;
    std::int64_t id = 0;
    std::int64_t score = 0;
};

// A fuzzy matcher of the terminal file-finder kind: the pattern's characters
// must appear in the text in order; matches score higher for consecutive
// characters and word starts and lower for gaps. Smart case: a pattern with
// an ASCII capital matches case exactly, otherwise ASCII letters match
// either case; other characters always match exactly.
class FuzzyMatcher {
public:
    std::optional<std::int64_t> fuzzy_match(std::string_view text, std::string_view pattern) const;
};

// The prompts whose name matches the query, in list order, one at a time:
// each prompt is matched only when the next record is asked for. The empty
// query keeps every prompt with score 0; only names are searched.
class FilterPrompts {
public:
    FilterPrompts(std::span<const xdb::prompt::Prompt> prompts, rizu::SharedString query, const FuzzyMatcher& matcher)
        : m_prompts(prompts), m_query(std::move(query)), m_matcher(matcher)
    {
    }

    std::optional<PromptMatch> next();

private:
    std::span<const xdb::prompt::Prompt> m_prompts;
    std::size_t m_next = 0;
    rizu::SharedString m_query;
    const FuzzyMatcher& m_matcher;
};

inline FilterPrompts filter_prompts(std::span<const xdb::prompt::Prompt> prompts, rizu::SharedString query,
                                    const FuzzyMatcher& matcher)
{
    return FilterPrompts(prompts, std::move(query), matcher);
}

} // namespace vovud_ai_chat::xerod::prompt_filter
