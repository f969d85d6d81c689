#pragma once

#include <chrono>
#include <string>

namespace rizu {

// The debug notation of a duration: the largest unit that keeps a whole part.
std::string debug_duration(std::chrono::nanoseconds d);

} // namespace rizu
