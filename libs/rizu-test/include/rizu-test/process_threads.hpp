#pragma once

#include <cstddef>
#include <string>

namespace rizu_test {

// How many threads of this process carry the name (as /proc shows it).
std::size_t threads_named(const std::string& name);

} // namespace rizu_test
