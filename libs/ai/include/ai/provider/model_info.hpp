#pragma once

// A model a provider offers: a language model or an image model, with its
// limits, what it takes and produces, and what it supports. Built from the
// catalogue at start or from a provider's model-list reply; the selectable
// model list decides `is_enabled`.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rizu/shared_string.hpp"

namespace ai::provider {

using rizu::SharedString;

enum class Modality : std::uint8_t { Text = 0, Image = 1, Audio = 2 };

struct LanguageModel {
    SharedString id;
    SharedString name;
    std::optional<SharedString> description;
    // 0 means no limit is recorded.
    std::uint64_t max_token_count = 0;
    std::uint64_t max_output_token_count = 0;
    std::vector<Modality> input_modalities;
    std::vector<Modality> output_modalities;
    bool is_reasoning_supported = false;
    bool is_web_search_supported = false;
    bool is_top_k_supported = false;
    bool is_enabled = false;

    LanguageModel() = default;
    // No description, no limits, no modalities, every flag false.
    LanguageModel(std::string_view id, SharedString name) : id(id), name(std::move(name)) {}

    bool operator==(const LanguageModel&) const = default;
};

struct ImageModel {
    SharedString id;
    SharedString name;
    std::optional<SharedString> description;
    bool is_enabled = false;
    std::vector<Modality> input_modalities;
    std::vector<Modality> output_modalities;

    bool operator==(const ImageModel&) const = default;
};

struct ModelInfo : std::variant<LanguageModel, ImageModel> {
    using variant::variant;

    const LanguageModel* as_language() const { return std::get_if<LanguageModel>(this); }
    const ImageModel* as_image() const { return std::get_if<ImageModel>(this); }
    LanguageModel* as_language() { return std::get_if<LanguageModel>(this); }
    ImageModel* as_image() { return std::get_if<ImageModel>(this); }

    const SharedString& id() const;
    const SharedString& name() const;
    const std::optional<SharedString>& description() const;
    bool is_enabled() const;
    const std::vector<Modality>& input_modalities() const;
    const std::vector<Modality>& output_modalities() const;
};

// "LanguageModel { id: \"o3\", name: \"o3\", ... }", fields in declared order.
std::string debug_string(const LanguageModel& model);
std::string debug_string(const ImageModel& model);
std::string debug_string(const ModelInfo& model);

} // namespace ai::provider
