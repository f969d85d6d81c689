/*
 * Checks an arena that places values one after another in chunks of a fixed size and hands out
 * handles to them. It adds a chunk when the current one is full, and a clear drops the values,
 * makes the old handles invalid and decides how many chunks to keep. Handles may outlive a clear
 * and may be destroyed after it, but using their value then stops the program.
 */
#include <rizu/arena.hpp>

#include <array>
#include <vector>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

using rizu::arena::Arena;

namespace {

// Writes its id to a list when destroyed. A moved-from object gives up its list, so only the copy
// stored in the arena reports, and each id appears once.
struct Recorder {
    std::vector<int>* log;
    int id;
    ~Recorder()
    {
        if (log)
            log->push_back(id);
    }
    Recorder(std::vector<int>* l, int i) : log(l), id(i) {}
    Recorder(Recorder&& other) noexcept : log(std::exchange(other.log, nullptr)), id(other.id) {}
};

template <std::size_t N>
struct Bytes {
    std::array<std::byte, N> data{};
};

// Keeps only the arena's own trace messages, so that other log output cannot disturb the counts.
std::vector<std::string> capacity_lines(const xlog::LogCapture& capture)
{
    std::vector<std::string> lines;
    for (auto& record : capture.records(xlog::Level::Trace, "rizu::arena::arena"))
        lines.push_back(record.message);
    return lines;
}

} // namespace

TEST(ArenaTest, ValueEndingExactlyAtChunkEndFitsThatChunk)
{
    Arena arena(64);
    // Two values of 32 fill the 64 bytes exactly. One more byte then needs a second chunk.
    arena.alloc(Bytes<32>{});
    arena.alloc(Bytes<32>{});
    EXPECT_EQ(arena.chunk_count(), 1u);
    arena.alloc(Bytes<1>{});
    EXPECT_EQ(arena.chunk_count(), 2u);
}

TEST(ArenaTest, GrowthLogsTheCapacityOnceAndChunksAreReusedAfterClear)
{
    xlog::LogCapture capture;
    Arena arena;
    arena.alloc(Bytes<1'000'000>{});
    // The two values need 1,100,000 bytes and a default chunk holds 1,048,576, so the second value
    // opens a second chunk. Only this growth is logged, as 2048kb for both.
    arena.alloc(Bytes<100'000>{});
    EXPECT_EQ(arena.chunk_count(), 2u);
    EXPECT_EQ(capacity_lines(capture), std::vector<std::string>{"increased element arena capacity to 2048kb"});

    arena.clear();
    arena.alloc(Bytes<1'000'000>{});
    arena.alloc(Bytes<100'000>{});
    EXPECT_EQ(arena.chunk_count(), 2u);
    EXPECT_EQ(capacity_lines(capture).size(), 1u);
}

TEST(ArenaTest, AClearKeepsOnlyTheChunksThatUseNeeded)
{
    Arena arena(1024);
    // One large use, then a small one: the second clear frees what only the
    // first needed.
    for (int i = 0; i < 100; ++i)
        arena.alloc(Bytes<1000>{});
    EXPECT_EQ(arena.chunk_count(), 100u);
    arena.clear();
    EXPECT_EQ(arena.chunk_count(), 100u);
    arena.alloc(Bytes<1000>{});
    arena.clear();
    EXPECT_EQ(arena.chunk_count(), 2u) << "a few are kept";
    // Uses of a few more chunks keep theirs from clear to clear.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i)
            arena.alloc(Bytes<1000>{});
        arena.clear();
        EXPECT_EQ(arena.chunk_count(), 6u);
    }
}

TEST(ArenaTest, ClearDropsValuesInAllocationOrderAndKeepsAlignment)
{
    std::vector<int> dropped;
    Arena arena(256);
    arena.alloc(Recorder(&dropped, 1));
    // A single byte puts the next free position off an 8-byte boundary, so the integer after it is
    // aligned only if the arena adds padding.
    auto byte = arena.alloc(Bytes<1>{});
    auto wide = arena.alloc(std::uint64_t{7});
    arena.alloc(Recorder(&dropped, 2));
    arena.alloc(Recorder(&dropped, 3));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % alignof(std::uint64_t), 0u);
    EXPECT_EQ(*wide, 7u);
    arena.clear();
    EXPECT_EQ(dropped, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(byte.is_valid());
}

TEST(ArenaTest, ClearingAnEmptyArenaOnlyReplacesTheFlag)
{
    Arena arena(64);
    auto held = arena.alloc(1);
    arena.clear();
    EXPECT_FALSE(held.is_valid());
    arena.clear();
    auto fresh = arena.alloc(2);
    EXPECT_TRUE(fresh.is_valid());
    EXPECT_EQ(arena.chunk_count(), 1u);
}

TEST(ArenaDeathTest, StaleHandleAbortsOnDereferenceButDropsQuietly)
{
    EXPECT_DEATH(
        {
            Arena arena(64);
            auto box = arena.alloc(5);
            arena.clear();
            (void)*box;
        },
        "attempted to dereference an ArenaRef after its Arena was cleared");
    // Here the handle is destroyed after the clear without being used. The block must reach the
    // normal exit, so the destructor may not touch the dropped value.
    EXPECT_EXIT(
        {
            Arena arena(64);
            {
                auto box = arena.alloc(5);
                arena.clear();
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ArenaDeathTest, ValueLargerThanAChunkAborts)
{
    EXPECT_DEATH(
        {
            Arena arena(64);
            arena.alloc(Bytes<65>{});
        },
        "Arena chunk_size of 64 is too small to allocate 65 bytes");
}
