/*
 * Tests the runtime with real threads: values travel from a runtime worker, at times by way of the
 * blocking pool, through a background task to the test thread. Tests block on the returned task or
 * poll a flag up to a deadline, since starts and cancellations happen on other threads. The thread
 * that builds Executors counts as the main thread, and run_main drains its queue.
 */
#include <gtest/gtest.h>

#include <scheduler/executor.hpp>
#include <scheduler/oneshot.hpp>

#include "thread_dispatcher.hpp"
#include "rizu-test/process_threads.hpp"
#include "xruntime/spawn_runtime.hpp"

#include <atomic>
#include <future>
#include <chrono>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using rizu::Task;

namespace {

// Declaration order matters: the scheduler is built from the dispatcher, and both executors from
// the scheduler.
struct Executors {
    std::shared_ptr<ThreadDispatcher> dispatcher = std::make_shared<ThreadDispatcher>();
    std::shared_ptr<rizu::PlatformScheduler> scheduler = std::make_shared<rizu::PlatformScheduler>(dispatcher);
    rizu::ForegroundExecutor foreground{scheduler};
    rizu::BackgroundExecutor background{scheduler};
};

Task<std::thread::id> worker_thread_id()
{
    co_return std::this_thread::get_id();
}

// The runtime comes as a plain pointer, so it must outlive this frame. While the blocking pool
// doubles `v`, the frame is suspended and its worker is free.
Task<int> doubled_after_blocking(const xruntime::Runtime* runtime, int v)
{
    int from_pool = co_await runtime->spawn_blocking([v] { return v * 2; });
    co_return from_pool;
}

// Marks its frame's destruction.
struct Probe {
    std::shared_ptr<std::atomic<bool>> dropped;
    Probe(std::shared_ptr<std::atomic<bool>> d) : dropped(std::move(d)) {}
    // Moving empties the source's pointer, so temporaries left behind on the way into a coroutine
    // frame do not set the flag; the last holder does.
    Probe(Probe&& o) noexcept : dropped(std::move(o.dropped)) {}
    ~Probe()
    {
        if (dropped)
            *dropped = true;
    }
};

Task<int> wait_forever([[maybe_unused]] Probe probe, rizu::oneshot::Receiver<int> never, std::shared_ptr<std::atomic<bool>> started)
{
    *started = true;
    // A sender that goes away yields an empty value, hence -1. Cancellation destroys the frame
    // here, and `probe` with it.
    auto v = co_await never;
    co_return v.value_or(-1);
}

// Generous: a loaded machine may take long to run the workers, and only the
// outcome matters here.
constexpr auto kPatience = 30s;

bool eventually(const std::atomic<bool>& flag)
{
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    return flag;
}

} // namespace

TEST(Runtime, RunsTasksOnItsWorkers)
{
    xruntime::AsyncRuntime async_runtime;
    EXPECT_EQ(async_runtime.runtime().workers(), 5u);
    Executors ex;
    auto id = ex.scheduler->block(xruntime::spawn_runtime(ex.background, async_runtime.runtime(), worker_thread_id()));
    ASSERT_TRUE(id);
    EXPECT_NE(*id, std::this_thread::get_id());
}

TEST(Runtime, SpawnRuntimeRoundTripsAValue)
{
    xruntime::AsyncRuntime async_runtime;
    Executors ex;
    auto v = ex.scheduler->block(
        xruntime::spawn_runtime(ex.background, async_runtime.runtime(),
                                doubled_after_blocking(&async_runtime.runtime(), 21)));
    EXPECT_EQ(v, 42);
}

TEST(Runtime, DroppingTheUiTaskCancelsTheRuntimeWork)
{
    xruntime::AsyncRuntime async_runtime;
    Executors ex;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    // Keeping `sender` alive leaves the receiver pending, so cancellation alone can end the frame.
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    {
        auto task = xruntime::spawn_runtime(ex.background, async_runtime.runtime(),
                                            wait_forever(Probe(dropped), std::move(receiver), started));
        // Without this wait the task could be dropped before its body ever ran.
        ASSERT_TRUE(eventually(*started));
        EXPECT_FALSE(*dropped);
    }
    // Dropping the background task destroys the await_runtime frame, which drops the runtime
    // handle. The runtime frame may be freed a little later on another thread, hence the polling.
    EXPECT_TRUE(eventually(*dropped)) << "the runtime future is dropped at its suspension";
    EXPECT_FALSE(sender.send(1)) << "nobody receives any more";
}

TEST(Runtime, SpawnRuntimeTaskContinuesOnTheMainThread)
{
    xruntime::AsyncRuntime async_runtime;
    Executors ex;
    auto main_thread = std::this_thread::get_id();
    auto seen = std::make_shared<std::pair<int, std::thread::id>>();
    auto task = xruntime::spawn_runtime_task(ex.foreground, ex.background, async_runtime.runtime(),
                                             doubled_after_blocking(&async_runtime.runtime(), 5),
                                             [seen](int v) { *seen = {v, std::this_thread::get_id()}; });
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The continuation runs inside run_main on this thread, so `seen` needs no lock. 5 doubles to
    // 10, and the nonzero value ends the loop.
    while (seen->first == 0 && std::chrono::steady_clock::now() < deadline) {
        ex.dispatcher->run_main();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(seen->first, 10);
    EXPECT_EQ(seen->second, main_thread);
}

TEST(Runtime, BlockingPoolGrowsForConcurrentCalls)
{
    xruntime::Runtime runtime(1);
    Executors ex;
    // Four calls that only finish together: they need four threads at once.
    auto arrived = std::make_shared<std::atomic<int>>(0);
    std::vector<Task<int>> calls;
    for (int i = 0; i < 4; ++i) {
        // spawn_blocking posts the call at once, not when its task is awaited. No call can finish
        // before the fourth arrives, so each post finds no idle thread and starts one: four posts,
        // four threads.
        calls.push_back(runtime.spawn_blocking([arrived, i] {
            ++*arrived;
            while (*arrived < 4)
                std::this_thread::sleep_for(1ms);
            return i;
        }));
    }
    std::set<int> results;
    for (auto& c : calls)
        results.insert(*ex.scheduler->block(std::move(c)));
    EXPECT_EQ(results, (std::set<int>{0, 1, 2, 3}));
}

namespace {

Task<void> hold_worker(std::shared_future<void> released, std::shared_ptr<std::atomic<int>> running)
{
    ++*running;
    // Blocks the thread instead of suspending, so this worker can take no other task until the
    // release.
    released.wait();
    co_return;
}

} // namespace

TEST(Runtime, WorkersStartAsWorkArrivesUpToItsSize)
{
    xruntime::Runtime runtime(3);
    EXPECT_EQ(runtime.workers(), 3u);
    EXPECT_EQ(rizu_test::threads_named("xruntime-worker"), 0u) << "no work yet, no workers";

    Executors ex;
    std::promise<void> release;
    auto released = release.get_future().share();
    auto running = std::make_shared<std::atomic<int>>(0);
    std::vector<Task<void>> held;
    // The first three spawns each find more queued runnables than idle or starting workers, so
    // each starts a thread. The fourth and fifth meet the limit of 3 and only queue.
    for (int i = 0; i < 5; ++i)
        held.push_back(runtime.spawn(hold_worker(released, running)));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (*running < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(*running, 3) << "three workers run while two tasks wait";
    EXPECT_EQ(rizu_test::threads_named("xruntime-worker"), 3u);

    // The freed workers take the two waiting tasks, whose wait returns at once, bringing `running`
    // to 5. Workers then idle instead of ending, so the thread count stays 3.
    release.set_value();
    for (auto& task : held)
        ex.scheduler->block(std::move(task));
    EXPECT_EQ(*running, 5);
    EXPECT_EQ(rizu_test::threads_named("xruntime-worker"), 3u);
}

namespace {

Task<int> fails_on_the_runtime()
{
    // The co_return below is never reached but makes this a coroutine: the exception surfaces
    // where the task is awaited, not at the call.
    throw std::runtime_error("lost the database");
    co_return 0;
}

} // namespace

TEST(RuntimeDeathTest, AnExceptionInRuntimeWorkStopsWithTheRuntimesText)
{
    EXPECT_DEATH(
        {
            xruntime::AsyncRuntime async_runtime;
            Executors ex;
            (void)ex.scheduler->block(
                xruntime::spawn_runtime(ex.background, async_runtime.runtime(), fails_on_the_runtime()));
        },
        "the runtime reported an error: lost the database");
}

namespace {

Task<int> blocked_call(const xruntime::Runtime* runtime, std::shared_future<void> released,
                       std::shared_ptr<std::atomic<bool>> started)
{
    // Named: GCC destroys a lambda temporary of a co_await expression twice
    // when the frame is dropped while suspended in it.
    auto call = [released, started] {
        *started = true;
        // Dropping the awaiting task does not interrupt this wait, and the pool's destructor waits
        // for the thread held here.
        released.wait();
        return 1;
    };
    co_return co_await runtime->spawn_blocking(std::move(call));
}

// `probe` lives in the frame, so its flag tells when this main-thread task is freed, whether
// finished or dropped.
Task<void> hold_until(Task<int> work, [[maybe_unused]] Probe probe)
{
    co_await work;
}

} // namespace

// A blocking call still running when the runtime goes ends after its workers
// stopped, so the runtime task waiting on it is dropped unrun. The background
// and main-thread tasks waiting on that are dropped too, not left holding each
// other (with the dispatcher and all they hold).
TEST(Runtime, TasksWaitingOnWorkTheRuntimesEndCutShortAreFreed)
{
    Executors ex;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> release;
    auto released = release.get_future().share();
    auto runtime = std::make_unique<xruntime::Runtime>(1);
    ex.foreground
        .spawn(hold_until(xruntime::spawn_runtime(ex.background, *runtime,
                                                  blocked_call(runtime.get(), released, started)),
                          Probe(dropped)))
        .detach();
    ex.dispatcher->run_main();
    ASSERT_TRUE(eventually(*started));

    // The call ends only once the runtime's end has stopped its workers.
    std::thread releaser([&] {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (rizu_test::threads_named("xruntime-worker") > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        release.set_value();
    });
    // The destructor first joins the worker, then destroys the blocking pool, which waits for the
    // running call. The release must therefore come from another thread. The call's result then
    // wakes the runtime task, whose runnable the stopped worker pool drops.
    runtime.reset();
    releaser.join();

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Main-thread runnables wait until drained, so the loop keeps draining while the drop passes
    // from the runtime task to the tasks waiting on it.
    while (!*dropped && std::chrono::steady_clock::now() < deadline) {
        ex.dispatcher->run_main();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(*dropped);
}
