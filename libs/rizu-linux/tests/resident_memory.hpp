#pragma once

// The test process's resident memory, for tests that show memory handed
// back or not taken.

#include <cstdlib>
#include <fstream>
#include <string>

namespace rizu_linux::testing {

inline long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace rizu_linux::testing
