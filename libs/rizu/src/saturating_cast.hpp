#pragma once

// Float-to-integer casts that saturate at the target's range and send NaN to
// 0, so out-of-range values never reach undefined behaviour.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rizu {

inline std::uint8_t saturating_u8(float v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

inline std::int32_t saturating_i32(float v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

} // namespace rizu
