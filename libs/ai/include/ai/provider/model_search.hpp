#pragma once

// The search of every model picker: the selectable models whose provider
// name, one blank and model name match the search text with the shared fuzzy
// matcher, best first, equal scores in list order.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "ai/provider/provider_model.hpp"

namespace ai::provider {

// Every entry, in list order, when the search is empty. Main thread.
std::vector<rizu::Entity<ProviderModel>> search_provider_models(rizu::App& app,
                                                                const rizu::Entity<ProviderModelList>& list,
                                                                std::string_view search);

// The position of the first entry with both ids; an absent id matches
// nothing.
std::optional<std::size_t> selected_model_index(rizu::App& app, const std::vector<rizu::Entity<ProviderModel>>& models,
                                                const std::optional<SharedString>& provider_id,
                                                const std::optional<SharedString>& model_id);

} // namespace ai::provider
