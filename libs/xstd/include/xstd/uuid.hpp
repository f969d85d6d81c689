#pragma once

// Random version-4 UUIDs from the operating system's random source.

#include <array>
#include <cstdint>
#include <string>

namespace xstd {

using UuidBytes = std::array<std::uint8_t, 16>;

// Stops the process when the random source fails.
UuidBytes random_uuid_v4();
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case.
std::string uuid_text(const UuidBytes& bytes);

} // namespace xstd
