#pragma once

// The picture limits under the names the library and its decoder modules use.

#include "rizu/pixel_limits.hpp"

namespace rizu_image::codecs {

inline constexpr std::uint64_t max_side = rizu::max_image_side;
inline constexpr std::uint64_t max_pixels = rizu::max_image_pixels;
using rizu::max_animation_pixels;
using rizu::pixel_limit_error;

} // namespace rizu_image::codecs
