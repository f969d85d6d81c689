/*
 * Records task timings and reads them back, checking completion of open records, exact storage,
 * wrap-around and memory use. Records are kept per thread, so the test bodies run on threads of
 * their own and start with an empty ring, whatever ran before them. The bodies write through
 * record_task_timing, take a snapshot or a memory reading, and are joined before the test returns.
 */
#include <malloc.h>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "resident_memory.hpp"
#include "rizu-linux/dispatcher/task_timing.hpp"

namespace rizu_linux {
namespace {

// Builds an instant from a plain nanosecond count, so the tests compare exact times and never read
// a clock.
rizu::Instant at(std::int64_t ns) { return rizu::Instant(std::chrono::nanoseconds(ns)); }

TEST(TaskTiming, ATaskStartsOneRecordAndCompletesIt)
{
    std::thread([] {
        record_task_timing({"a.cpp", 1, 2, at(10), std::nullopt});
        auto running = get_current_thread_timings();
        ASSERT_EQ(running.timings.size(), 1u);
        EXPECT_FALSE(running.timings[0].end);

        // This has the same position and start as the open record, so it sets that record's end in
        // place. The four calls in this test therefore leave three records.
        record_task_timing({"a.cpp", 1, 2, at(10), at(20)});
        // Completing an older record after a newer one adds a record instead.
        record_task_timing({"b.cpp", 3, 4, at(30), std::nullopt});
        record_task_timing({"a.cpp", 1, 2, at(10), at(40)});
        auto done = get_current_thread_timings();
        ASSERT_EQ(done.timings.size(), 3u);
        EXPECT_EQ(done.timings[0].end, at(20));
        EXPECT_EQ(std::string(done.timings[1].file), "b.cpp");
        EXPECT_EQ(done.timings[2].end, at(40));
        // The total counts records, not calls: completing the first one did not raise it.
        EXPECT_EQ(done.total_pushed, 3u);
        EXPECT_EQ(done.thread_id, std::this_thread::get_id());

        bool listed = false;
        for (const auto& thread : get_all_timings())
            listed = listed || thread.thread_id == std::this_thread::get_id();
        EXPECT_TRUE(listed);
    }).join();
}

TEST(TaskTiming, RecordsReadBackAsTheyWereGiven)
{
    std::thread([] {
        // The values sit at the edges of what a record must hold: a line above the signed 32-bit
        // range, times below zero and at the 64-bit maximum, and an end before its start. The end
        // of -1 must come back as a time, distinct from the missing end in the second row.
        const TaskTiming given[] = {
            {"x.cpp", 0, 0, at(0), at(0)},
            {"y.cpp", 4'000'000'000u, 4'000'000'000u, at(-5), std::nullopt},
            {"z.cpp", 7, 9, at(std::numeric_limits<std::int64_t>::max()), at(std::numeric_limits<std::int64_t>::max())},
            {"w.cpp", 1, 1, at(100), at(-1)},
        };
        for (const auto& t : given)
            record_task_timing(t);
        auto read = get_current_thread_timings();
        ASSERT_EQ(read.timings.size(), std::size(given));
        for (std::size_t i = 0; i < std::size(given); ++i) {
            EXPECT_STREQ(read.timings[i].file, given[i].file);
            EXPECT_EQ(read.timings[i].line, given[i].line);
            EXPECT_EQ(read.timings[i].column, given[i].column);
            EXPECT_EQ(read.timings[i].start, given[i].start);
            EXPECT_EQ(read.timings[i].end, given[i].end) << i;
        }
    }).join();
}

TEST(TaskTiming, TheRingKeepsTheNewestAndKeepsCounting)
{
    std::thread([] {
        const std::size_t extra = 5;
        // With five records over capacity, starts 0 to 4 are overwritten, so the front is 5 and
        // the back is capacity + 4. The starts all differ and no record has an end, so none
        // completes another.
        for (std::size_t i = 0; i < task_timing_ring_capacity + extra; ++i)
            record_task_timing({"loop.cpp", 1, 1, at(static_cast<std::int64_t>(i)), std::nullopt});
        auto timings = get_current_thread_timings();
        ASSERT_EQ(timings.timings.size(), task_timing_ring_capacity);
        EXPECT_EQ(timings.timings.front().start, at(static_cast<std::int64_t>(extra))) << "the oldest went first";
        EXPECT_EQ(timings.timings.back().start, at(static_cast<std::int64_t>(task_timing_ring_capacity + extra - 1)));
        EXPECT_EQ(timings.total_pushed, task_timing_ring_capacity + extra);
    }).join();
}

// Every thread the dispatcher runs tasks on keeps a ring: a full one must
// stay small beside the window's own memory.
TEST(TaskTiming, AFullRingHoldsLittleMemory)
{
    // A ring of fresh pages, not the resident ones an earlier test's ring
    // left in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::thread([] {
        // Read before the first record, so the cost of the ring itself counts towards the limit of
        // 4 × 1024 KiB, or 4 MiB.
        const long before = testing::resident_kib();
        for (std::size_t i = 0; i < 1'000'000; ++i)
            record_task_timing({"loop.cpp", 1, 1, at(static_cast<std::int64_t>(i)), std::nullopt});
        EXPECT_LT(testing::resident_kib() - before, 4 * 1024);
    }).join();
}

// A long run must not look like a leak: the ring's memory is taken at the
// first record, and filling it many times over takes no more.
TEST(TaskTiming, ARingTakesItsMemoryAtOnceAndNeverGrows)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow of the ring faults in as the ring is written";
#endif
    // Requests of at least this size are served by mmap, so a ring this large gets pages of its
    // own. Heap pages that are already resident would hide any growth.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    std::thread([] {
        record_task_timing({"first.cpp", 1, 1, at(0), std::nullopt});
        // Taken after the first record, which leaves the ring's allocation out of the difference;
        // only later growth is measured.
        const long before = testing::resident_kib();
        // Together with the first record this pushes three times the capacity, so the ring is
        // written through completely and then overwritten twice.
        for (std::size_t i = 1; i < 3 * task_timing_ring_capacity; ++i)
            record_task_timing({"loop.cpp", 1, 1, at(static_cast<std::int64_t>(i)), std::nullopt});
        EXPECT_LT(testing::resident_kib() - before, 32) << "KiB taken while the ring filled";
    }).join();
}

} // namespace
} // namespace rizu_linux
