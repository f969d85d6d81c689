#pragma once

// How long tasks ran, per thread, for profiling. Each thread that records a
// timing gets a fixed ring of the newest 4,096 records on first use, its
// memory taken whole at once (so recording never allocates or grows the
// process afterwards), and registers it weakly in a process-wide list. A task
// occupies one record: its start is added with no end, and completing it
// fills in the end of that newest record.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <rizu/runnable.hpp>

namespace rizu_linux {

// 128 KiB of records per thread, a few seconds of a busy thread: the main
// thread and every pool worker record. A ring filling page by page over
// hours showed as memory that only grew; one sized for hours of history
// (16 MiB each) came to more than the whole window holds.
inline constexpr std::size_t task_timing_ring_capacity = 4'096;

// Where the task was spawned, and when it ran.
struct TaskTiming {
    const char* file = "";
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    rizu::Instant start;
    std::optional<rizu::Instant> end;
};

struct ThreadTaskTimings {
    std::optional<std::string> thread_name;
    std::thread::id thread_id;
    // Oldest first.
    std::vector<TaskTiming> timings;
    // Every record ever added on the thread, also those the ring dropped.
    std::uint64_t total_pushed = 0;
};

// Adds `timing` on the calling thread, or completes the newest record when it
// has the same location and start.
void record_task_timing(const TaskTiming& timing);
ThreadTaskTimings get_current_thread_timings();
// One snapshot per live thread that recorded, in registration order.
std::vector<ThreadTaskTimings> get_all_timings();

} // namespace rizu_linux
