#pragma once

// The periodic refresh of a provider's run-time model list: one second after
// the main window opens and then every hour, the provider's current settings
// are asked for their models on the runtime and the list is stored in the
// provider's entity, whose observers then recompute the selectable models.

#include <functional>
#include <string_view>
#include <vector>

#include "ai/provider/provider.hpp"
#include "rizu/app_core.hpp"
#include "scheduler/task.hpp"

namespace ai::provider {

inline constexpr rizu::Duration first_models_refresh = std::chrono::seconds(1);
inline constexpr rizu::Duration models_refresh_interval = std::chrono::seconds(3600);

// Called on the main thread with the provider's name when its server sent a
// list too large to read (is_oversized_list): only the log would say so
// otherwise, and the person would wonder where the models went.
using ListRefused = std::function<void(rizu::App& app, std::string_view provider_name)>;

// The loop of one provider, on the main thread; the caller keeps the task
// (dropping it ends the loop). The first failure is logged and ends the loop
// for good; the provider keeps the list of its last success. The runtime is
// the application's AsyncRuntime global.
[[nodiscard]] rizu::Task<void> schedule_update_models(rizu::App& app, const rizu::Entity<Provider>& provider,
                                                      ListRefused refused = {});

// One loop for each provider of the registry whose models are listed at run
// time (OpenRouter, Ollama, PublicAI.co, LM Studio), in that order.
[[nodiscard]] std::vector<rizu::Task<void>> schedule_update_models(rizu::App& app,
                                                                   const rizu::Entity<ProviderRegistry>& registry,
                                                                   ListRefused refused = {});

} // namespace ai::provider
