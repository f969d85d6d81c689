#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.hpp"

// Byte encodings of text: Base64 (standard alphabet, padded) and percent
// coding.
namespace xstd {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Only the canonical form: length a multiple of four, padding only at the
// end, and the bits a padded group leaves unused zero.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// Every byte but the unreserved ones (letters, digits, "-._~") and those in
// `keep` becomes %XX with upper-case hex.
std::string percent_encode(std::string_view text, std::string_view keep = {});
// %XX with two hex digits becomes its byte; anything else, a lone or short
// "%" included, stays as it is.
std::string percent_decode(std::string_view text);
// The same, but none when a "%" is not followed by two hex digits.
std::optional<std::string> percent_decode_checked(std::string_view text);

} // namespace xstd
