/*
 * Names the Anthropic models and declares the lookups from a member to its API id and its
 * ModelInfo. The catalogue's model_infos template finds model_info through the enum's namespace,
 * so both must stay in the same one.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ai/provider/model_info.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider::anthropic {

// The text form is the model's API id.
enum class AnthropicModel : std::uint8_t {
    ClaudeOpus4_6,
    ClaudeOpus4_5,
    ClaudeSonnet4_5,
    ClaudeHaiku4_5,
    ClaudeOpus4_1,
    ClaudeOpus4_0,
    ClaudeSonnet4_0,
    Claude3_7SonnetLatest,
    Claude3_5HaikuLatest,
    Claude3Haiku20240307,
};

std::string_view id(AnthropicModel model);
ModelInfo model_info(AnthropicModel model);

} // namespace ai::provider::anthropic

template <>
struct xstd::EnumVariants<ai::provider::anthropic::AnthropicModel> {
    using M = ai::provider::anthropic::AnthropicModel;
    // The array's size is deduced from its entries, so a member left out here still compiles.
    static constexpr std::array variants = {
        M::ClaudeOpus4_6,   M::ClaudeOpus4_5,         M::ClaudeSonnet4_5,      M::ClaudeHaiku4_5,
        M::ClaudeOpus4_1,   M::ClaudeOpus4_0,         M::ClaudeSonnet4_0,      M::Claude3_7SonnetLatest,
        M::Claude3_5HaikuLatest, M::Claude3Haiku20240307,
    };
};
