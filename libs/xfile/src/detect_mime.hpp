#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace xfile::detail {

// The content-based detector's verdict as a MIME type; "application/octet-stream"
// when it cannot classify the bytes.
std::string detect_mime(std::span<const std::uint8_t> bytes);

// The content's usual file extension as the detector knows it; "bin" when it
// knows none.
std::string detect_extension(std::span<const std::uint8_t> bytes);

} // namespace xfile::detail
