#pragma once

// The built-in knowledge of which models each provider offers: the provider
// table the registry is built from at start, each provider's fixed model
// list, and the placeholders that stand in for the lists only known after
// asking a provider (OpenRouter, PublicAI, Ollama, LM Studio).

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "ai/provider/model_info.hpp"
#include "ai/provider/provider_kind.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider {

// One ModelInfo per member of a model choice, in the choice's order.
template <typename Choice>
std::vector<ModelInfo> model_infos()
{
    std::vector<ModelInfo> out;
    out.reserve(xstd::EnumIter<Choice>::count);
    for (Choice c : xstd::enum_iter<Choice>())
        out.push_back(model_info(c));
    return out;
}

// The Hugging Face list, which has no choice behind it.
std::vector<ModelInfo> hugging_face_models();

// One registry entry. Every provider starts without an API key.
struct CatalogueProvider {
    ProviderKind kind;
    std::string_view id;
    // The display name, also used in error messages.
    std::string_view name;
    // Markdown help text for the settings form.
    std::string_view instructions;
    std::string_view api_url;
};

// The eleven providers of the registry, in registry order (also the order of
// the selectable model list). GitHub Copilot has no entry.
std::span<const CatalogueProvider> catalogue_providers();

// The registry entry of a kind; null for GitHub Copilot.
const CatalogueProvider* catalogue_provider(ProviderKind kind);

// The model list a provider starts with: its fixed list, or an empty list for
// the four providers whose models are listed at run time.
std::vector<ModelInfo> catalogue_models(ProviderKind kind);

// The placeholders, built once on first use and then shared.
const ModelInfo& open_router_placeholder();
const ModelInfo& public_ai_co_placeholder();
const ModelInfo& ollama_placeholder();
const ModelInfo& lm_studio_placeholder();

} // namespace ai::provider
