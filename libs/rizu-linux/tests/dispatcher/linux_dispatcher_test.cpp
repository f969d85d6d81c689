#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "rizu-linux/dispatcher/linux_dispatcher.hpp"
#include "rizu-test/process_threads.hpp"

namespace rizu_linux {
namespace {

using namespace std::chrono_literals;

struct WakeCounter {
    std::atomic<int> wakes{0};
    std::function<void()> fn() { return [this] { ++wakes; }; }
};

TEST(LinuxDispatcher, MainThreadRunsHighBeforeLowAndWakesOnce)
{
    WakeCounter counter;
    LinuxDispatcher dispatcher(counter.fn(), 2);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        dispatcher.dispatch_on_main_thread(rizu::Runnable::from_fn([&, i] { order.push_back(10 + i); }),
                                           rizu::Priority::Low);
        dispatcher.dispatch_on_main_thread(rizu::Runnable::from_fn([&, i] { order.push_back(i); }),
                                           rizu::Priority::High);
    }
    EXPECT_EQ(counter.wakes, 1) << "one wake-up while one is outstanding";
    EXPECT_FALSE(dispatcher.run_task_turn());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 10, 11, 12}));

    // The turn found the queues empty and cleared the flag: the next task wakes again.
    dispatcher.dispatch_on_main_thread(rizu::Runnable::from_fn([] {}), rizu::Priority::Medium);
    EXPECT_EQ(counter.wakes, 2);
}

TEST(LinuxDispatcher, LongQueuesRunInTurnsOfAboutTenMilliseconds)
{
    WakeCounter counter;
    LinuxDispatcher dispatcher(counter.fn(), 2);
    std::atomic<int> ran{0};
    for (int i = 0; i < 2'000; ++i) {
        dispatcher.dispatch_on_main_thread(rizu::Runnable::from_fn([&] {
                                               std::this_thread::sleep_for(1ms);
                                               ++ran;
                                           }),
                                           rizu::Priority::Medium);
    }
    int turns = 0;
    int largest_turn = 0;
    while (ran < 2'000) {
        const int before = ran;
        const bool more = dispatcher.run_task_turn();
        largest_turn = std::max(largest_turn, ran - before);
        ++turns;
        if (!more)
            break;
    }
    EXPECT_EQ(ran, 2'000);
    // A turn ends once 10 ms have passed, so it never runs more than ten 1 ms tasks.
    EXPECT_LE(largest_turn, 10);
    EXPECT_GE(turns, 200);
}

TEST(LinuxDispatcher, BackgroundAndDelayedWorkRunsOnThePool)
{
    LinuxDispatcher dispatcher([] {}, 2);
    std::promise<std::thread::id> background;
    dispatcher.dispatch(rizu::Runnable::from_fn([&] { background.set_value(std::this_thread::get_id()); }),
                        rizu::Priority::Low);
    auto id = background.get_future();
    ASSERT_EQ(id.wait_for(30s), std::future_status::ready);
    EXPECT_NE(id.get(), std::this_thread::get_id());
    EXPECT_TRUE(dispatcher.is_main_thread());

    std::promise<std::chrono::steady_clock::time_point> fired;
    const auto start = std::chrono::steady_clock::now();
    dispatcher.dispatch_after(30ms, rizu::Runnable::from_fn([&] { fired.set_value(std::chrono::steady_clock::now()); }));
    auto at = fired.get_future();
    ASSERT_EQ(at.wait_for(30s), std::future_status::ready);
    EXPECT_GE(at.get() - start, 30ms) << "never earlier than the delay";
}

// Workers start with the work that needs them and never beyond the limit;
// a dispatcher nobody uses starts none, and the timer thread waits for a timer.
// A runnable on the pool may hold the dispatcher's last reference: dropped
// there, the dispatcher ends its other threads and the worker it ends on
// finishes its runnable instead of joining itself.
TEST(LinuxDispatcher, TheLastReferenceMayBeDroppedOnAWorker)
{
    auto dispatcher = std::make_shared<LinuxDispatcher>([] {}, 3);
    std::promise<void> go;
    // Held by the runnable too: the test may end while it still returns.
    auto ended = std::make_shared<std::promise<std::thread::id>>();
    auto after = std::make_shared<std::atomic<bool>>(false);
    // Busy workers besides, for the dispatcher to end.
    for (int i = 0; i < 2; ++i)
        dispatcher->dispatch(rizu::Runnable::from_fn([] { std::this_thread::sleep_for(20ms); }),
                             rizu::Priority::High);
    dispatcher->dispatch(rizu::Runnable::from_fn([held = dispatcher, wait = go.get_future().share(), ended,
                                                  after]() mutable {
                             wait.wait();
                             held.reset();
                             *after = true;
                             ended->set_value(std::this_thread::get_id());
                         }),
                         rizu::Priority::Low);
    dispatcher.reset();
    go.set_value();
    auto id = ended->get_future();
    ASSERT_EQ(id.wait_for(30s), std::future_status::ready);
    EXPECT_NE(id.get(), std::this_thread::get_id());
    EXPECT_TRUE(*after) << "the runnable ran on past the dispatcher's end";
    // The worker it ended on stops once its task is done; later tests count
    // the workers left.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (rizu_test::threads_named("rizu-worker") != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(rizu_test::threads_named("rizu-worker"), 0u);
}

TEST(LinuxDispatcher, WorkersStartAsWorkArrivesUpToTheLimit)
{
    WakeCounter counter;
    LinuxDispatcher dispatcher(counter.fn(), 3);
    EXPECT_EQ(rizu_test::threads_named("rizu-worker"), 0u);
    EXPECT_EQ(rizu_test::threads_named("rizu-timers"), 0u);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    for (int i = 0; i < 5; ++i)
        dispatcher.dispatch(rizu::Runnable::from_fn([&, released] {
                                ++started;
                                released.wait();
                            }),
                            rizu::Priority::Medium);
    for (int i = 0; i < 500 && started < 3; ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(started, 3) << "three workers run while two tasks wait";
    EXPECT_EQ(rizu_test::threads_named("rizu-worker"), 3u);
    release.set_value();

    std::promise<void> fired;
    dispatcher.dispatch_after(1ms, rizu::Runnable::from_fn([&] { fired.set_value(); }));
    EXPECT_EQ(fired.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(rizu_test::threads_named("rizu-worker"), 3u);
    EXPECT_EQ(rizu_test::threads_named("rizu-timers"), 1u);
}

// Voluntary context switches (wake-ups after a wait) of this process's
// threads with the name.
long dispatcher_test_wakeups(const std::string& name)
{
    long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name)
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string field; std::getline(status, field);)
            if (field.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(field.substr(field.find(':') + 1));
    }
    return total;
}

// The timer thread sleeps until its earliest timer: timers due later do not
// wake it, and every timer still fires in order.
TEST(LinuxDispatcher, TimersDueLaterDoNotWakeTheTimerThread)
{
    LinuxDispatcher dispatcher([] {}, 2);
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> first_fired;
    dispatcher.dispatch_after(2s, rizu::Runnable::from_fn([&] {
                                  std::lock_guard lock(mutex);
                                  order.push_back(0);
                                  first_fired.set_value();
                              }));
    // The thread has started and waits for the first timer.
    for (int i = 0; i < 500 && rizu_test::threads_named("rizu-timers") == 0; ++i)
        std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    const long before = dispatcher_test_wakeups("rizu-timers");
    std::promise<void> all_fired;
    for (int i = 1; i <= 20; ++i) {
        dispatcher.dispatch_after(2s + i * 5ms, rizu::Runnable::from_fn([&, i] {
                                      std::lock_guard lock(mutex);
                                      order.push_back(i);
                                      if (i == 20)
                                          all_fired.set_value();
                                  }));
        // Spaced, so that each add finds the thread asleep.
        std::this_thread::sleep_for(1ms);
    }
    // A woken thread counts once it sleeps again.
    std::this_thread::sleep_for(50ms);
    const long after = dispatcher_test_wakeups("rizu-timers");
    EXPECT_LE(after - before, 1) << "twenty later timers, at most one stray wake-up";
    EXPECT_EQ(first_fired.get_future().wait_for(30s), std::future_status::ready);
    ASSERT_EQ(all_fired.get_future().wait_for(30s), std::future_status::ready);
    // The pool runs them in parallel: each after its time, in no fixed order.
    std::lock_guard lock(mutex);
    EXPECT_EQ(order.size(), 21u);

    // An earlier timer than the one waited for still wakes it at once.
    std::promise<void> later, sooner;
    dispatcher.dispatch_after(60s, rizu::Runnable::from_fn([&] { later.set_value(); }));
    dispatcher.dispatch_after(10ms, rizu::Runnable::from_fn([&] { sooner.set_value(); }));
    EXPECT_EQ(sooner.get_future().wait_for(5s), std::future_status::ready);
}

TEST(LinuxDispatcher, RunnablesOfAClosedExecutorAreDroppedUnrun)
{
    LinuxDispatcher dispatcher([] {}, 1);
    auto closed = std::make_shared<std::atomic<bool>>(true);
    bool ran = false;
    dispatcher.dispatch_on_main_thread(
        rizu::Runnable::from_fn([&] { ran = true; }, rizu::RunnableMeta{std::source_location::current(), closed}),
        rizu::Priority::High);
    dispatcher.run_task_turn();
    EXPECT_FALSE(ran);
}

// A program may end with a main-thread task still queued, run by the owner
// of its dispatcher as that owner goes at exit: by then the main thread's own
// storage, its task timings among it, has gone, and the task still runs and
// the program still ends cleanly.
TEST(LinuxDispatcherDeathTest, ATaskLeftForTheExitRunsAfterTheThreadsStorageWent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct RunsWhatIsLeft {
                std::shared_ptr<LinuxDispatcher> dispatcher = std::make_shared<LinuxDispatcher>([] {}, 1);
                ~RunsWhatIsLeft() { dispatcher->run_task_turn(); }
            };
            static RunsWhatIsLeft owner;
            // One task timed on this thread first, as a running program has.
            owner.dispatcher->dispatch_on_main_thread(rizu::Runnable::from_fn([] {}), rizu::Priority::High);
            owner.dispatcher->run_task_turn();
            owner.dispatcher->dispatch_on_main_thread(
                rizu::Runnable::from_fn([] { std::fputs("the last task ran\n", stderr); }), rizu::Priority::Low);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the last task ran");
}

TEST(LinuxDispatcherDeathTest, RealtimeAudioCannotBeDispatched)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LinuxDispatcher dispatcher([] {}, 1);
    EXPECT_DEATH(dispatcher.dispatch(rizu::Runnable::from_fn([] {}), rizu::Priority::RealtimeAudio),
                 "RealtimeAudio priority should use spawn_realtime, not dispatch");
}

} // namespace
} // namespace rizu_linux
