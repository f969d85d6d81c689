/*
 * Plain structs for the model-list replies, with Record specialisations that bind JSON keys to
 * members. ModelsResponse is generic over the entry type, so one envelope with a "data" array
 * serves three providers. Ollama has its own wrapper, whose array sits under "models".
 */
#pragma once

// The model lists that OpenRouter, PublicAI.co and LM Studio send in one
// OpenAI-style envelope, and the local model list of an Ollama server. Read
// only; every field is type-checked, used or not.

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/json.hpp"

namespace ai::models_response {

using rizu::SharedString;

template <typename Model>
struct ModelsResponse {
    std::vector<Model> data;
};

namespace open_router {
struct ModelArchitecture {
    std::vector<SharedString> input_modalities;
};
struct Model {
    SharedString id;
    SharedString name;
    std::int64_t created = 0;
    SharedString description;
    // Optional, so an absent length stays distinct from a sent 0. LanguageModel::max_token_count
    // instead uses 0 for no recorded limit.
    std::optional<std::uint64_t> context_length;
    std::vector<SharedString> supported_parameters;
    std::optional<ModelArchitecture> architecture;
};
} // namespace open_router

namespace publicai_co {
struct Model {
    SharedString id;
    SharedString object;
    std::int64_t created = 0;
    SharedString owned_by;
};
} // namespace publicai_co

namespace lm_studio {
struct Model {
    SharedString id;
    SharedString object;
    SharedString type;
    SharedString publisher;
    SharedString arch;
    SharedString compatibility_type;
    SharedString quantization;
    SharedString state;
    // Signed, whereas LanguageModel::max_token_count is unsigned 64-bit; a plain conversion would
    // turn -1 into 18446744073709551615.
    std::int64_t max_context_length = 0;
};
} // namespace lm_studio

namespace ollama {
struct LocalModel {
    SharedString name;
    SharedString modified_at;
    std::uint64_t size = 0;
};
struct LocalModels {
    std::vector<LocalModel> models;
};
} // namespace ollama

} // namespace ai::models_response

// A partial specialisation, so this single definition covers the envelope for every Model. The
// entry type needs its own Record, and the name stays "ModelsResponse" whichever entry type is
// used.
template <typename Model>
struct xstd::json::Record<ai::models_response::ModelsResponse<Model>> {
    static constexpr std::string_view name = "ModelsResponse";
    static constexpr auto fields = std::tuple{field("data", &ai::models_response::ModelsResponse<Model>::data)};
};

// A missing "input_modalities" leaves an empty vector. An "architecture" of {} therefore gives a
// present ModelArchitecture with no modalities, while a reply without "architecture" leaves the
// outer optional empty. "supported_parameters" in the Model record below is defaulted in the same
// way.
AI_JSON_RECORD(ai::models_response::open_router::ModelArchitecture, "ModelArchitecture",
               field("input_modalities", &R::input_modalities).default_if_missing())
AI_JSON_RECORD(ai::models_response::open_router::Model, "Model", field("id", &R::id), field("name", &R::name),
               field("created", &R::created), field("description", &R::description),
               field("context_length", &R::context_length),
               field("supported_parameters", &R::supported_parameters).default_if_missing(),
               field("architecture", &R::architecture))
AI_JSON_RECORD(ai::models_response::publicai_co::Model, "Model", field("id", &R::id), field("object", &R::object),
               field("created", &R::created), field("owned_by", &R::owned_by))
AI_JSON_RECORD(ai::models_response::lm_studio::Model, "Model", field("id", &R::id), field("object", &R::object),
               field("type", &R::type), field("publisher", &R::publisher), field("arch", &R::arch),
               field("compatibility_type", &R::compatibility_type), field("quantization", &R::quantization),
               field("state", &R::state), field("max_context_length", &R::max_context_length))
AI_JSON_RECORD(ai::models_response::ollama::LocalModel, "LocalModel", field("name", &R::name),
               field("modified_at", &R::modified_at), field("size", &R::size))
AI_JSON_RECORD(ai::models_response::ollama::LocalModels, "LocalModels", field("models", &R::models))
