#include "vovud-ai-chat/model/transient_thread.hpp"

namespace vovud_ai_chat::xmodels {

std::string_view to_string(ReasoningEffort effort)
{
    switch (effort) {
    case ReasoningEffort::One:
        return "ONE";
    case ReasoningEffort::Two:
        return "TWO";
    case ReasoningEffort::Three:
        return "THREE";
    }
    return "";
}

std::optional<ReasoningEffort> parse_reasoning_effort(std::string_view text)
{
    if (text == "ONE")
        return ReasoningEffort::One;
    if (text == "TWO")
        return ReasoningEffort::Two;
    if (text == "THREE")
        return ReasoningEffort::Three;
    return std::nullopt;
}

std::optional<ReasoningEffort> next_reasoning_effort(std::optional<ReasoningEffort> effort)
{
    if (!effort)
        return ReasoningEffort::One;
    switch (*effort) {
    case ReasoningEffort::One:
        return ReasoningEffort::Two;
    case ReasoningEffort::Two:
        return ReasoningEffort::Three;
    case ReasoningEffort::Three:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vovud_ai_chat::xmodels
