#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace rizu_test {

// How many threads of this process carry the name (as /proc shows it).
std::size_t threads_named(const std::string& name);

// What another process is doing, for a test that gave up waiting on it: each
// thread's name, state, kernel wait channel and kernel stack, then every
// thread's backtrace from gdb when gdb is there. Reading it stops the process
// for a moment; it goes on afterwards.
std::string process_report(pid_t pid);

} // namespace rizu_test
