#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rizu-linux/renderer/vsync_provider.hpp"

namespace rizu_linux {
namespace {

using namespace std::chrono_literals;

TEST(VSyncProvider, RefreshIntervalFallsBackForUnknownRates)
{
    EXPECT_EQ(refresh_interval(60), 16'666'666ns);
    EXPECT_EQ(refresh_interval(0), 16'666'000ns);
    EXPECT_EQ(refresh_interval(-5), 16'666'000ns);
    EXPECT_EQ(refresh_interval(5000), 16'666'000ns);
}

// The pacer's schedule on a clock of the test's own, stepped a millisecond
// at a time: it ticks whenever a tick is due, and keys typed are drawn at
// once, between ticks.
struct PacedClock {
    static constexpr auto refresh = 16'666'667ns;
    TickSchedule::Clock::time_point now{};
    TickSchedule schedule{refresh, now};
    int ticks = 0;
    int typed = 0;

    // Runs `length`, with a key every `key_every` when given.
    void run(std::chrono::milliseconds length, std::optional<std::chrono::milliseconds> key_every = std::nullopt)
    {
        for (auto ms = 1ms; ms <= length; ms += 1ms) {
            now += 1ms;
            if (now >= schedule.next()) {
                ++ticks;
                schedule.ticked(now);
            }
            if (key_every && ms % *key_every == 0ms) {
                ++typed;
                schedule.drawn_between(now);
            }
        }
    }
};

TEST(TickSchedule, AStallIsNotCaughtUpInABurstOfTicks)
{
    PacedClock clock;
    clock.run(1000ms);
    EXPECT_NEAR(clock.ticks, 60, 1);
    // Half a second in which the pacer could not run (a busy machine).
    clock.now += 500ms;
    clock.ticks = 0;
    clock.run(100ms);
    // One tick at once, then one a refresh: not thirty to catch up.
    EXPECT_LE(clock.ticks, 7);
    EXPECT_GE(clock.ticks, 6);
}

TEST(TickSchedule, TypingFasterThanTheRefreshGetsItsOwnFramesAndNoTicksBetween)
{
    PacedClock clock;
    clock.run(1000ms, 12ms);
    // Each key's frame moves the next tick a refresh past it: the window
    // draws once per key, not once per key and once per refresh besides.
    EXPECT_EQ(clock.typed, 83);
    EXPECT_LE(clock.ticks, 1);
    // Once typing stops the ticks come at the refresh rate again.
    clock.ticks = 0;
    clock.run(1000ms);
    EXPECT_NEAR(clock.ticks, 60, 1);
}

struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;

    void push(std::string e)
    {
        std::lock_guard lock(mutex);
        log.push_back(std::move(e));
        changed.notify_all();
    }
    template <typename P>
    bool wait(P predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return predicate(log); });
    }
};

TEST(VSyncProvider, TicksRequestFramesAndInvalidationRebuildsThenForcesAFrame)
{
    Events events;
    VSyncProvider provider(2ms, {[&] { events.push("frame"); }, [&] { events.push("lost"); },
                                 [&] { events.push("forced"); }});
    ASSERT_TRUE(events.wait([](const auto& log) { return log.size() >= 3; }));
    provider.invalidate_devices();
    // Frames resume 2 ms after the forced one, so a busy machine may wake us
    // only after more frames: look for "forced" anywhere, not just last.
    ASSERT_TRUE(events.wait([](const auto& log) { return std::find(log.begin(), log.end(), "forced") != log.end(); }));
    std::lock_guard lock(events.mutex);
    auto lost = std::find(events.log.begin(), events.log.end(), "lost");
    ASSERT_NE(lost, events.log.end());
    ASSERT_NE(lost + 1, events.log.end());
    EXPECT_EQ(*(lost + 1), "forced");
}


TEST(VSyncProvider, PausedPacerAsksForNothingUntilResumed)
{
    Events events;
    VSyncProvider provider(1ms, {[&] { events.push("frame"); }, {}, {}});
    ASSERT_TRUE(events.wait([](const auto& log) { return log.size() >= 3; }));
    provider.pause();
    EXPECT_TRUE(provider.paused());
    // A tick already under way may still land; after it, silence.
    std::this_thread::sleep_for(20ms);
    std::size_t before = 0;
    {
        std::lock_guard lock(events.mutex);
        before = events.log.size();
    }
    std::this_thread::sleep_for(100ms);
    {
        std::lock_guard lock(events.mutex);
        EXPECT_EQ(events.log.size(), before);
    }
    provider.resume();
    EXPECT_FALSE(provider.paused());
    ASSERT_TRUE(events.wait([&](const auto& log) { return log.size() >= before + 2; }));
}

TEST(VSyncProvider, AFrameIsDueOnlyARefreshAfterTheLastOneDrawn)
{
    VSyncProvider provider(1h, {{}, {}, {}});
    EXPECT_TRUE(provider.frame_due()) << "nothing drawn yet";
    provider.frame_drawn(false);
    EXPECT_FALSE(provider.frame_due()) << "drawn at a tick";
    VSyncProvider other(1h, {{}, {}, {}});
    other.frame_drawn(true);
    EXPECT_FALSE(other.frame_due()) << "drawn for input";
}

TEST(VSyncProvider, InvalidationWakesAPausedPacer)
{
    Events events;
    VSyncProvider provider(1ms, {{}, [&] { events.push("lost"); }, [&] { events.push("forced"); }});
    provider.pause();
    provider.invalidate_devices();
    ASSERT_TRUE(events.wait([](const auto& log) { return std::find(log.begin(), log.end(), "forced") != log.end(); }));
}

} // namespace
} // namespace rizu_linux
