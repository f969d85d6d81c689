#pragma once

// The one list of models every picker offers: an entry per model of every
// provider of the registry, with its provider, its enabled flag decided and,
// where the provider still lacks its key, a description that says so.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/provider/model_info.hpp"
#include "ai/provider/provider.hpp"
#include "rizu/app_core.hpp"

namespace ai::provider {

struct ProviderModel {
    ModelInfo model;
    // A full copy, key included.
    Provider provider;
    // Owned by the pickers; 0 when built here.
    std::uint64_t picker_value = 0;
};

// The list entity's value: entries in provider order, then model order.
struct ProviderModelList {
    std::vector<rizu::Entity<ProviderModel>> entries;
};

// Emitted by the list entity: every entry was removed, or one was added.
struct ProviderModelListEvent {
    enum class Kind { Reset, Added };
    Kind kind = Kind::Reset;
    // The new entry's position (Added only).
    std::size_t index = 0;
};

// The entries of one pass, before they become entities.
std::vector<ProviderModel> selectable_models(const std::vector<std::reference_wrapper<const Provider>>& providers);

// Replaces the list's entries with new entities: one reset event, then one
// added event per entry. Observers of the list are not notified. Main thread.
void compute_provider_models(rizu::App& app, const rizu::Entity<ProviderModelList>& list,
                             const rizu::Entity<ProviderRegistry>& registry);

// Recomputes the list after every notification of any provider of the
// registry, for as long as the returned guards live.
std::vector<rizu::Subscription> observe_provider_models(rizu::App& app, rizu::Entity<ProviderModelList> list,
                                                        rizu::Entity<ProviderRegistry> registry);

} // namespace ai::provider
