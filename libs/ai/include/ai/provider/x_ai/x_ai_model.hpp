#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ai/provider/model_info.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider::x_ai {

// The text form, stored with a thread, is the member's own name
// ("Grok4_1FastReasoning"); requests send the API id.
enum class XAIModel : std::uint8_t {
    Grok4_1FastReasoning,
    Grok4_1Fast,
    Grok4FastReasoning,
    Grok4Fast,
    Grok4,
    GrokCodeFast1,
    Grok3,
    Grok3Fast,
    Grok3Mini,
    Grok3MiniFast,
    Grok2Vision,
};

enum class XAIImageModel : std::uint8_t { Grok2Image1212 };

std::string_view to_string(XAIModel model);
std::string_view api_id(XAIModel model);
// The member whose name is exactly the text.
std::optional<XAIModel> parse_x_ai_model(std::string_view text);
ModelInfo model_info(XAIModel model);

std::string_view id(XAIImageModel model);
ModelInfo model_info(XAIImageModel model);

} // namespace ai::provider::x_ai

template <>
struct xstd::EnumVariants<ai::provider::x_ai::XAIModel> {
    using M = ai::provider::x_ai::XAIModel;
    static constexpr std::array variants = {
        M::Grok4_1FastReasoning, M::Grok4_1Fast, M::Grok4FastReasoning, M::Grok4Fast,
        M::Grok4,                M::GrokCodeFast1, M::Grok3,            M::Grok3Fast,
        M::Grok3Mini,            M::Grok3MiniFast, M::Grok2Vision,
    };
};

template <>
struct xstd::EnumVariants<ai::provider::x_ai::XAIImageModel> {
    static constexpr std::array variants = {ai::provider::x_ai::XAIImageModel::Grok2Image1212};
};
