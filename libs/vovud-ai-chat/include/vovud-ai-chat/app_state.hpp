#pragma once

#include <vector>

#include "ai/provider/model_info.hpp"
#include "ai/provider/provider.hpp"

namespace vovud_ai_chat {

// A model the user can pick, with the provider that serves it.
struct ProviderModel {
    ai::provider::Provider provider;
    ai::provider::ModelInfo model;
};

// The application state the engine reads: the selectable models, in the
// order the pickers show them.
struct AppState {
    std::vector<ProviderModel> provider_models;
};

} // namespace vovud_ai_chat
