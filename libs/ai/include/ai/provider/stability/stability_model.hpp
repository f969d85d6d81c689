#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ai/provider/model_info.hpp"
#include "xstd/enum_iter.hpp"

namespace ai::provider::stability {

// The text form is the model id, also the last path segment of a generation
// request.
enum class StabilityModel : std::uint8_t { Ultra, Core, Sd3 };

std::string_view id(StabilityModel model);
ModelInfo model_info(StabilityModel model);

} // namespace ai::provider::stability

template <>
struct xstd::EnumVariants<ai::provider::stability::StabilityModel> {
    using M = ai::provider::stability::StabilityModel;
    static constexpr std::array variants = {M::Ultra, M::Core, M::Sd3};
};
