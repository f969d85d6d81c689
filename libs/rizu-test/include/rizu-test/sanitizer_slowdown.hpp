#pragma once

namespace rizu_test {

// Sanitized builds run several times slower, ThreadSanitizer the most: a
// test's wait for a condition stretches its limit by this much, so that a
// sanitized run fails on a fault and not on time alone.
#if defined(__SANITIZE_THREAD__)
inline constexpr int sanitizer_slowdown = 4;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int sanitizer_slowdown = 2;
#else
inline constexpr int sanitizer_slowdown = 1;
#endif

} // namespace rizu_test
