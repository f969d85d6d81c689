#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ai/provider/model_info.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider::google_ai {

// The text form is the model's API id. The three image-producing members are
// language models that also output images.
enum class GeminiModel : std::uint8_t {
    Gemini3_1ProPreview,
    Gemini3ProPreview,
    Gemini3FlashPreview,
    Gemini2_5Pro,
    Gemini2_5Flash,
    Gemini2_0Flash,
    Gemini2_0FlashLite,
    Gemini3ProImagePreview,
    Gemini2_5FlashImage,
    Gemini2_0FlashPreviewImageGeneration,
};

std::string_view id(GeminiModel model);
// Text, plus Image for the three image-producing members.
std::vector<Modality> output_modalities(GeminiModel model);
ModelInfo model_info(GeminiModel model);

} // namespace ai::provider::google_ai

template <>
struct xstd::EnumVariants<ai::provider::google_ai::GeminiModel> {
    using M = ai::provider::google_ai::GeminiModel;
    static constexpr std::array variants = {
        M::Gemini3_1ProPreview,    M::Gemini3ProPreview,   M::Gemini3FlashPreview,
        M::Gemini2_5Pro,           M::Gemini2_5Flash,      M::Gemini2_0Flash,
        M::Gemini2_0FlashLite,     M::Gemini3ProImagePreview, M::Gemini2_5FlashImage,
        M::Gemini2_0FlashPreviewImageGeneration,
    };
};
