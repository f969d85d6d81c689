#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "xstd/enum_iter.hpp"

namespace ai::provider {

// The twelve provider kinds, in their fixed order (the order of every
// per-kind table and of the provider value's alternatives).
enum class ProviderKind : std::uint8_t {
    OpenAI,
    HuggingFace,
    Stability,
    OpenRouter,
    Anthropic,
    GoogleAI,
    PublicAICo,
    XAI,
    LMStudio,
    Vercel,
    GithubCopilot,
    Ollama,
};

// "OpenAI", "HuggingFace", ... as the kind's debug form names it.
std::string_view kind_name(ProviderKind kind);

} // namespace ai::provider

template <>
struct xstd::EnumVariants<ai::provider::ProviderKind> {
    using K = ai::provider::ProviderKind;
    static constexpr std::array variants = {
        K::OpenAI, K::HuggingFace, K::Stability, K::OpenRouter, K::Anthropic, K::GoogleAI,
        K::PublicAICo, K::XAI, K::LMStudio, K::Vercel, K::GithubCopilot, K::Ollama,
    };
};
