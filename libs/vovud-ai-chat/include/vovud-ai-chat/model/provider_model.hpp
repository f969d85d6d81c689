#pragma once

#include "ai/provider/model_info.hpp"
#include "ai/provider/provider.hpp"

namespace vovud_ai_chat {

// A model the user can pick, with the provider that serves it.
struct ProviderModel {
    ai::provider::Provider provider;
    ai::provider::ModelInfo model;
};

} // namespace vovud_ai_chat
