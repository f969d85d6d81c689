/*
 * Names OpenAI's language and image models in two separate enums, with overloads of id and
 * model_info chosen by the enum's type. Only language models can be parsed back from an id. The
 * EnumVariants specialisations list the members of each enum so that generic code can walk them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ai/provider/model_info.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider::open_ai {

// The OpenAI language models a request can name. The text form is the
// model's API id.
enum class OpenAIModel : std::uint8_t {
    Gpt5_4Pro,
    Gpt5_4,
    Gpt5_3Codex,
    Gpt5_2Pro,
    Gpt5_2Codex,
    Gpt5_2,
    Gpt5_2ChatLatest,
    Gpt5_1CodexMax,
    Gpt5_1Codex,
    Gpt5_1CodexMini,
    Gpt5_1,
    Gpt5_1ChatLatest,
    Gpt5Pro,
    Gpt5Codex,
    Gpt5,
    Gpt5ChatLatest,
    Gpt5Mini,
    Gpt5Nano,
    Gpt4_1,
    Gpt4_1Mini,
    Gpt4_1Nano,
    Gpt4o,
    Gpt4oMini,
    Gpt3_5Turbo,
    O4Mini,
    O3Mini,
    O3,
    O1,
};

// Kept apart from OpenAIModel, so parse_open_ai_model cannot return an image model.
enum class OpenAIImageModel : std::uint8_t { GptImage1_5, GptImage1, DallE3, DallE2 };

std::string_view id(OpenAIModel model);
std::string_view id(OpenAIImageModel model);

// Exact, case-sensitive match of the whole text with the 28 ids.
std::optional<OpenAIModel> parse_open_ai_model(std::string_view text);

// Both overloads return the ModelInfo variant, so language and image entries can share one vector.
ModelInfo model_info(OpenAIModel model);
ModelInfo model_info(OpenAIImageModel model);

} // namespace ai::provider::open_ai

template <>
struct xstd::EnumVariants<ai::provider::open_ai::OpenAIModel> {
    using M = ai::provider::open_ai::OpenAIModel;
    // Lists all 28 members in declaration order. Nothing here checks the list against the enum, so
    // a new member must be added in both places.
    static constexpr std::array variants = {
        M::Gpt5_4Pro,      M::Gpt5_4,       M::Gpt5_3Codex,     M::Gpt5_2Pro,     M::Gpt5_2Codex,
        M::Gpt5_2,         M::Gpt5_2ChatLatest, M::Gpt5_1CodexMax, M::Gpt5_1Codex, M::Gpt5_1CodexMini,
        M::Gpt5_1,         M::Gpt5_1ChatLatest, M::Gpt5Pro,     M::Gpt5Codex,     M::Gpt5,
        M::Gpt5ChatLatest, M::Gpt5Mini,     M::Gpt5Nano,        M::Gpt4_1,        M::Gpt4_1Mini,
        M::Gpt4_1Nano,     M::Gpt4o,        M::Gpt4oMini,       M::Gpt3_5Turbo,   M::O4Mini,
        M::O3Mini,         M::O3,           M::O1,
    };
};

template <>
struct xstd::EnumVariants<ai::provider::open_ai::OpenAIImageModel> {
    using M = ai::provider::open_ai::OpenAIImageModel;
    static constexpr std::array variants = {M::GptImage1_5, M::GptImage1, M::DallE3, M::DallE2};
};
