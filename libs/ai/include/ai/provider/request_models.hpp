#pragma once

// Asking a provider for its current models. OpenRouter, PublicAI.co, LM
// Studio and Ollama are asked over the network; every other kind answers
// with its catalogue at once.

#include <vector>

#include "ai/provider/model_info.hpp"
#include "ai/provider/models_response.hpp"
#include "ai/provider/provider.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::provider {

namespace lists = ai::models_response;

// One GET request at most; changes nothing in the provider (storing the list
// is the caller's). Runs on the runtime and touches no entity.
rizu::Task<xstd::Result<std::vector<ModelInfo>>> request_models(Provider provider);

// True for the failure of a list larger than any real catalogue
// (xresponse::max_model_list_bytes): the server answered, but nothing of it
// was taken.
bool is_oversized_list(const xstd::Error& error);

// True when asking would fail only because the provider has no key (a
// provider the user has not set up yet, not a failure).
bool lacks_models_key(const Provider& provider);

// The mappings of the listed models, exposed for the settings form.
std::vector<ModelInfo> open_router_models(const lists::ModelsResponse<lists::open_router::Model>& reply);
std::vector<ModelInfo> publicai_co_models(const lists::ModelsResponse<lists::publicai_co::Model>& reply);
std::vector<ModelInfo> lm_studio_models(const lists::ModelsResponse<lists::lm_studio::Model>& reply);
std::vector<ModelInfo> ollama_models(const lists::ollama::LocalModels& reply);

} // namespace ai::provider
