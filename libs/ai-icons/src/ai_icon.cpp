/*
 * Maps icons to names and file paths, and provider kinds to icons. The enum value indexes one name
 * table, and the asset path is derived from the name found there, so changing a name also changes
 * the file that is looked up. Names already in kebab case pass through the conversion untouched,
 * which lets both spellings share the table.
 */
#include <ai-icons/ai_icon.hpp>

#include <array>

namespace ai_icons {

namespace {

// Looked up by position, so the order must be that of the enumerators. A list that is too short
// still compiles and leaves empty names at its end.
constexpr std::array<std::string_view, ai_icon_count> ai_icon_display_names = {
    "Ai",     "Anthropic",   "Claude",   "open-ai", "Ollama",    "google-ai",     "HuggingFace",        "Stability",
    "Gemini", "publicai-co", "x-ai",     "lm-studio", "V0",      "OpenRouter",    "Arrow",              "Text",
    "Image",  "Reasoning",   "ReasoningNone", "ReasoningEffortOne", "ReasoningEffortTwo", "ReasoningEffortThree",
};

bool is_lower_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

std::string_view display_name(AiIcon icon)
{
    return ai_icon_display_names[static_cast<std::size_t>(icon)];
}

std::string to_kebab_case(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool upper = c >= 'A' && c <= 'Z';
        // In "Model3Turbo" the T follows a digit and gives "model3-turbo"; in "ABC" no capital
        // follows a lower-case letter, so the result is "abc".
        if (upper && i > 0 && is_lower_or_digit(name[i - 1]))
            out.push_back('-');
        out.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

std::string asset_path(AiIcon icon)
{
    return "ai-icons/" + to_kebab_case(display_name(icon)) + ".svg";
}

AiIcon provider_icon(ai::provider::ProviderKind kind)
{
    using K = ai::provider::ProviderKind;
    switch (kind) {
    case K::OpenAI: return AiIcon::OpenAI;
    case K::HuggingFace: return AiIcon::HuggingFace;
    case K::Stability: return AiIcon::Stability;
    case K::OpenRouter: return AiIcon::OpenRouter;
    case K::Anthropic: return AiIcon::Anthropic;
    case K::GoogleAI: return AiIcon::GoogleAI;
    case K::PublicAICo: return AiIcon::PublicAICo;
    case K::XAI: return AiIcon::XAI;
    case K::LMStudio: return AiIcon::LMStudio;
    case K::Vercel: return AiIcon::V0;
    // Copilot has no mark of its own; its models are served by Anthropic's.
    case K::GithubCopilot: return AiIcon::Anthropic;
    case K::Ollama: return AiIcon::Ollama;
    }
    // Reached only by a value outside the cases above. Leaving out a default label lets compilers
    // warn when a new kind is not handled.
    return AiIcon::Ai;
}

} // namespace ai_icons
