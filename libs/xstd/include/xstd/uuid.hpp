#pragma once

#include <string>

namespace xstd {

// A random version-4 UUID from the operating system's random source: 36
// lower-case hexadecimal characters in groups of 8-4-4-4-12. Stops the
// process when the random source fails.
std::string random_uuid_v4();

} // namespace xstd
