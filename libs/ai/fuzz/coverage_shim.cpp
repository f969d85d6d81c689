// Feeds g++'s -fsanitize-coverage=trace-pc callbacks to libFuzzer as inline
// 8-bit counters, so libFuzzer's runtime can steer inputs through code that
// clang cannot compile (our C++23 needs g++'s own library). Each counter
// stands for an edge: the hash of the previous and the current block. The
// runtime's own trace-pc handler only refuses to run, so the build links a
// copy of the runtime in which that symbol is weak.
// This file itself must be built without coverage instrumentation.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t counter_count = 1 << 16;
alignas(64) std::uint8_t counters[counter_count];
thread_local std::uintptr_t previous_block = 0;

struct RegisterCounters {
    RegisterCounters() { __sanitizer_cov_8bit_counters_init(counters, counters + counter_count); }
} register_counters;

} // namespace

extern "C" void __sanitizer_cov_trace_pc()
{
    auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    block = (block >> 4) ^ (block << 8);
    counters[(block ^ previous_block) & (counter_count - 1)]++;
    previous_block = block >> 1;
}
