#pragma once

#include <string_view>

namespace xstd {

// Stops the process for a broken invariant: writes the fixed message to
// standard error and aborts without unwinding.
[[noreturn]] void panic(std::string_view message);

// Aborts with `message` when `condition` is false.
inline void check(bool condition, std::string_view message)
{
    if (!condition) [[unlikely]]
        panic(message);
}

} // namespace xstd
