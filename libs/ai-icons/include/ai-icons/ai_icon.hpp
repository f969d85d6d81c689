#pragma once

// The icons of the AI side of the interface: provider marks, generic marks
// for text and image modalities, an arrow and the reasoning-effort glyphs,
// compiled into the program as 22 SVG files under "ai-icons/".

#include <cstdint>
#include <string>
#include <string_view>

#include <ai/provider/provider_kind.hpp>
#include <embedded-assets/embedded_set.hpp>
#include <fmt/format.h>

namespace ai_icons {

enum class AiIcon : std::uint8_t {
    Ai,
    Anthropic,
    Claude,
    OpenAI,
    Ollama,
    GoogleAI,
    HuggingFace,
    Stability,
    Gemini,
    PublicAICo,
    XAI,
    LMStudio,
    V0,
    OpenRouter,
    Arrow,
    Text,
    Image,
    Reasoning,
    ReasoningNone,
    ReasoningEffortOne,
    ReasoningEffortTwo,
    ReasoningEffortThree,
};

inline constexpr std::size_t ai_icon_count = 22;

// "Ai", "open-ai", "HuggingFace", ...: the name an icon formats to.
std::string_view display_name(AiIcon icon);
// "ai-icons/" + the display name in kebab case + ".svg".
std::string asset_path(AiIcon icon);
// The icon of a provider kind; GitHub Copilot shows the Anthropic mark.
AiIcon provider_icon(ai::provider::ProviderKind kind);

// Lower case with "-" between words, a word starting at each upper-case
// letter after a lower-case letter or a digit: "HuggingFace" gives
// "hugging-face"; kebab-case text stays as it is.
std::string to_kebab_case(std::string_view name);

// Every file of the folder, sorted by path.
embedded_assets::EmbeddedSet ai_icon_files();

} // namespace ai_icons

template <>
struct fmt::formatter<ai_icons::AiIcon> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(ai_icons::AiIcon icon, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(ai_icons::display_name(icon), ctx);
    }
};
