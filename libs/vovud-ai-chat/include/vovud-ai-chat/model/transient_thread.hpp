#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "rizu/shared_string.hpp"

namespace vovud_ai_chat::xmodels {

enum class ReasoningEffort { One, Two, Three };

// "ONE", "TWO", "THREE": the stored form.
std::string_view to_string(ReasoningEffort effort);
// Any other text, lower case included, is no effort.
std::optional<ReasoningEffort> parse_reasoning_effort(std::string_view text);
// The reasoning button's cycle: none, One, Two, Three, none.
std::optional<ReasoningEffort> next_reasoning_effort(std::optional<ReasoningEffort> effort);

// The settings of a thread, stored or not yet stored.
struct TransientThread {
    std::optional<rizu::SharedString> provider_id;
    std::optional<rizu::SharedString> model_id;
    std::optional<ReasoningEffort> reasoning_effort;
    std::optional<std::int64_t> message_context_limit;
    std::optional<rizu::SharedString> system_prompt;
    std::optional<std::int64_t> output_token_limit;
    std::optional<double> temperature;
    std::optional<double> presence_penalty;
    std::optional<double> frequency_penalty;
    std::optional<double> top_p;
    std::optional<std::int64_t> top_k;

    bool operator==(const TransientThread&) const = default;
};

} // namespace vovud_ai_chat::xmodels
