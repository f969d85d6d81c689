#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ai/provider/model_info.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider::vercel {

// The text form, stored with a thread, is the member's own name; requests
// send the API id.
enum class VercelModel : std::uint8_t { VZeroOnePointFiveLarge, VZeroOnePointFiveMedium };

std::string_view to_string(VercelModel model);
std::string_view api_id(VercelModel model);
std::optional<VercelModel> parse_vercel_model(std::string_view text);
ModelInfo model_info(VercelModel model);

} // namespace ai::provider::vercel

template <>
struct xstd::EnumVariants<ai::provider::vercel::VercelModel> {
    using M = ai::provider::vercel::VercelModel;
    static constexpr std::array variants = {M::VZeroOnePointFiveLarge, M::VZeroOnePointFiveMedium};
};
