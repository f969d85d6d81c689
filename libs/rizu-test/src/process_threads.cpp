#include "rizu-test/process_threads.hpp"

#include <filesystem>
#include <fstream>

namespace rizu_test {

std::size_t threads_named(const std::string& name)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

} // namespace rizu_test
