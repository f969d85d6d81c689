#pragma once

#include <array>
#include <string_view>

namespace palette::detail {

// Four scales per hue in palette order (light, dark, light alpha, dark
// alpha), then black alpha and white alpha; generated at build time.
extern const std::array<std::array<std::string_view, 12>, 126> radix_palette_hex;

} // namespace palette::detail
