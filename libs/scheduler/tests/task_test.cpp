/*
 * Drives tasks, executors, channels and timers through a dispatcher that the test steps by hand,
 * so spawned work waits until the test runs it. The small coroutines are the workloads: a test
 * spawns some, runs the dispatcher until they suspend, wakes them through a oneshot sender and
 * runs it again. A FrameProbe passed as a parameter lives in the coroutine frame and records when
 * and on which thread that frame was freed, while a shared poll counter shows how far the body
 * got. Death tests cover the misuses that stop the process.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <scheduler/test_dispatcher.hpp>
#include <scheduler/channel.hpp>
#include <scheduler/executor.hpp>
#include <scheduler/oneshot.hpp>

using namespace std::chrono_literals;
using rizu::Task;

namespace {

// Members are initialised in declaration order: the scheduler needs the dispatcher, and both
// executors need the scheduler, so the order must stay.
struct Executors {
    std::shared_ptr<rizu_test::TestDispatcher> dispatcher =
        std::make_shared<rizu_test::TestDispatcher>();
    std::shared_ptr<rizu::PlatformScheduler> scheduler =
        std::make_shared<rizu::PlatformScheduler>(dispatcher);
    rizu::ForegroundExecutor foreground{scheduler};
    rizu::BackgroundExecutor background{scheduler};
};

// Records, when destroyed with a coroutine frame, on which thread that happened.
struct FrameProbe {
    // Shared between the test and the probe, so it can still be read after the frame is gone.
    struct Record {
        std::atomic<int> dropped{0};
        // Not atomic. The destructor writes it before raising dropped, so a reader that has seen
        // the new count may read it.
        std::thread::id thread;
    };
    std::shared_ptr<Record> record;

    explicit FrameProbe(std::shared_ptr<Record> r) : record(std::move(r)) {}
    // Leaves the source with a null record. A probe is moved from the argument into the frame, and
    // only the last holder counts, so one freed frame gives dropped == 1 however many moves came
    // before.
    FrameProbe(FrameProbe&& other) noexcept : record(std::move(other.record)) {}
    ~FrameProbe()
    {
        if (record) {
            record->thread = std::this_thread::get_id();
            record->dropped++;
        }
    }
};

Task<int> answer()
{
    co_return 42;
}

// inner is held by value in this frame, so dropping this task also drops the one it waits for.
Task<int> add_one(Task<int> inner)
{
    int value = co_await inner;
    co_return value + 1;
}

Task<void> set_flag(std::shared_ptr<bool> flag)
{
    *flag = true;
    co_return;
}

// polls counts the stretches of the body that ran: 0 if the frame was dropped before its first
// run, 1 while suspended at the await, 2 once resumed. The receiver lives in the frame too, so
// freeing the frame makes a later send return false.
Task<int> wait_for(rizu::oneshot::Receiver<int> receiver, [[maybe_unused]] FrameProbe probe,
                   std::shared_ptr<int> polls)
{
    ++*polls;
    auto value = co_await receiver;
    ++*polls;
    // An empty result turns into -1, which no test here sends.
    co_return value.value_or(-1);
}

// The id is read after the await, so it names the thread that resumed the coroutine, not the one
// that sent the value.
Task<std::thread::id> thread_after(rizu::oneshot::Receiver<int> receiver)
{
    co_await receiver;
    co_return std::this_thread::get_id();
}

// The executor is taken by value because the body may run after the caller's argument is gone.
Task<void> sleep_then_set(rizu::BackgroundExecutor background, rizu::Duration d,
                          std::shared_ptr<bool> flag)
{
    co_await background.timer(d);
    *flag = true;
}

// Stays suspended for as long as the test keeps the sender and sends nothing.
Task<void> never(rizu::oneshot::Receiver<int> receiver)
{
    co_await receiver;
}

Task<std::vector<int>> collect(rizu::mpsc::Receiver<int> receiver)
{
    std::vector<int> values;
    // The condition tests whether a value is present, not the number, so a received 0 would not
    // end the loop. An empty result, given once the senders are gone, does.
    while (auto value = co_await receiver.recv())
        values.push_back(*value);
    co_return values;
}

} // namespace

TEST(TaskTest, SpawnedTaskRunsWhenDispatcherRunsAndYieldsItsOutput)
{
    Executors ex;
    auto flag = std::make_shared<bool>(false);
    auto task = ex.foreground.spawn(set_flag(flag));
    // Spawning only queues the task: the body has not started, and one runnable waits for the main
    // thread.
    EXPECT_FALSE(*flag);
    EXPECT_EQ(ex.dispatcher->main_thread_queued(), 1u);
    ex.dispatcher->run_until_parked();
    EXPECT_TRUE(*flag);
    EXPECT_TRUE(task.is_complete());

    // The background task yields 42, which wakes the foreground task awaiting it, and that adds 1
    // to give 43.
    auto chained = ex.foreground.spawn(add_one(ex.background.spawn(answer())));
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(ex.scheduler->block(std::move(chained)), 43);
}

TEST(TaskTest, ReadyTaskIsCompleteWithoutDispatch)
{
    Executors ex;
    // The inner task holds its 1 from the start and needs no runnable of its own; add_one makes it
    // 2.
    auto task = ex.foreground.spawn(add_one(Task<int>::ready(1)));
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(ex.scheduler->block(std::move(task)), 2);
    EXPECT_EQ(ex.dispatcher->main_thread_queued(), 0u);
}

TEST(TaskTest, DroppingBeforeFirstPollDropsFrameUnpolledOnMainThread)
{
    Executors ex;
    auto record = std::make_shared<FrameProbe::Record>();
    auto polls = std::make_shared<int>(0);
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    {
        // The handle dies at the end of this scope while the task's runnable is still queued. That
        // cancels the task, but its frame is freed by the dispatcher's next run.
        auto task = ex.foreground.spawn(wait_for(std::move(receiver), FrameProbe(record), polls));
    }
    EXPECT_EQ(record->dropped, 0) << "the frame must not be destroyed inside the drop";
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(record->dropped, 1);
    EXPECT_EQ(*polls, 0);
    EXPECT_EQ(record->thread, std::this_thread::get_id());
    // The receiver was freed with the frame, so nobody can take the value.
    EXPECT_FALSE(sender.send(1));
}

TEST(TaskTest, DroppingSuspendedTaskDestroysFrameAtNextRunWithoutResuming)
{
    Executors ex;
    auto record = std::make_shared<FrameProbe::Record>();
    auto polls = std::make_shared<int>(0);
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    auto task = ex.background.spawn(wait_for(std::move(receiver), FrameProbe(record), polls));
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(*polls, 1);
    // Replacing the handle destroys the old one and so cancels the suspended task. The frame
    // outlives this line and goes in the next run.
    task = Task<int>();
    EXPECT_EQ(record->dropped, 0);
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(record->dropped, 1);
    // Still 1: a resumed body would have made it 2.
    EXPECT_EQ(*polls, 1);
    EXPECT_FALSE(sender.send(5));
}

TEST(TaskTest, DetachedTaskRunsToItsEnd)
{
    Executors ex;
    auto record = std::make_shared<FrameProbe::Record>();
    auto polls = std::make_shared<int>(0);
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    // Without detach the temporary handle would die at the end of this statement and cancel the
    // task.
    ex.foreground.spawn(wait_for(std::move(receiver), FrameProbe(record), polls)).detach();
    ex.dispatcher->run_until_parked();
    // The detached frame still holds the receiver, so the send is accepted.
    EXPECT_TRUE(sender.send(7));
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(*polls, 2);
    EXPECT_EQ(record->dropped, 1);
}

TEST(TaskTest, MainThreadTaskWokenFromWorkerResumesOnMainThread)
{
    Executors ex;
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    auto task = ex.foreground.spawn(thread_after(std::move(receiver)));
    ex.dispatcher->run_until_parked();
    // The sender is moved into the thread, so the wake really comes from there. Joining before the
    // next run makes sure the task is queued again by then.
    std::thread worker([s = std::move(sender)]() mutable { s.send(1); });
    worker.join();
    ex.dispatcher->run_until_parked();
    ASSERT_TRUE(task.is_complete());
    EXPECT_EQ(ex.scheduler->block(std::move(task)), std::this_thread::get_id());
}

TEST(TaskTest, TimersNeverFireEarlyOnTheSimulatedClock)
{
    Executors ex;
    // A zero delay is already over, so the timer is complete at once and none is registered.
    EXPECT_TRUE(ex.background.timer(0ns).is_complete());
    EXPECT_EQ(ex.dispatcher->pending_timers(), 0u);

    auto fired = std::make_shared<bool>(false);
    auto start = ex.dispatcher->now();
    auto task = ex.foreground.spawn(sleep_then_set(ex.background, 500ms, fired));
    // Lets the body reach its await, so that the 500 ms count from start. Without this run the
    // timer would not exist yet when the clock moves.
    ex.dispatcher->run_until_parked();
    ex.dispatcher->advance_clock(499ms);
    EXPECT_FALSE(*fired);
    // 499 ms left the timer 1 ms short. The flag is read straight afterwards, so advancing the
    // clock also runs the task that the timer woke.
    ex.dispatcher->advance_clock(1ms);
    EXPECT_TRUE(*fired);
    EXPECT_EQ(ex.dispatcher->now() - start, 500ms);
}

TEST(TaskTest, BlockReturnsWhetherFuturesFinishedWithinTheLimit)
{
    Executors ex;
    // A task that is already complete counts as finished even with a limit of zero.
    EXPECT_TRUE(ex.scheduler->block(Task<void>::ready(), 0ms));

    auto fired = std::make_shared<bool>(false);
    auto start = ex.dispatcher->now();
    // Blocking moves the simulated clock only as far as needed: the timer fires at 30 ms, and the
    // other 70 ms of the limit are not spent.
    EXPECT_TRUE(ex.scheduler->block(sleep_then_set(ex.background, 30ms, fired), 100ms));
    EXPECT_TRUE(*fired);
    EXPECT_EQ(ex.dispatcher->now() - start, 30ms);

    auto [sender, receiver] = rizu::oneshot::channel<int>();
    start = ex.dispatcher->now();
    // The sender stays alive in this test, so the future can't end through a closed channel and
    // the whole 100 ms pass.
    EXPECT_FALSE(ex.scheduler->block(never(std::move(receiver)), 100ms));
    EXPECT_EQ(ex.dispatcher->now() - start, 100ms);
    EXPECT_TRUE(sender.is_canceled()) << "the unfinished future is dropped";
}

TEST(TaskTest, MultiProducerChannelKeepsOrderAndEndsWhenSendersAreGone)
{
    Executors ex;
    auto [sender, receiver] = rizu::mpsc::unbounded<int>();
    auto task = ex.background.spawn(collect(std::move(receiver)));
    // Both senders feed one queue, so values arrive in the order of the send calls, whichever
    // sender made them.
    auto copy = sender;
    sender.send(1);
    copy.send(2);
    ex.dispatcher->run_until_parked();
    // Sent after collect has emptied the queue, so it has to wake the suspended task. Both senders
    // are then moved into short-lived locals, since the channel ends only when the last one is
    // destroyed.
    sender.send(3);
    { auto gone = std::move(sender); }
    { auto gone = std::move(copy); }
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(ex.scheduler->block(std::move(task)), (std::vector<int>{1, 2, 3}));
}

using TaskDeathTest = ::testing::Test;

TEST(TaskDeathTest, MainThreadTaskPolledOnAnotherThreadStops)
{
    // The block runs in a child process, so it builds its own executors. Taking the runnable out
    // of the queue lets a foreign thread run it, and the pattern expects the message to name the
    // place of the spawn.
    EXPECT_DEATH(
        {
            Executors ex;
            auto flag = std::make_shared<bool>(false);
            auto task = ex.foreground.spawn(set_flag(flag));
            auto runnable = ex.dispatcher->take_main_thread_runnable();
            std::thread other([&] { runnable->run(); });
            other.join();
        },
        "local task polled by a thread that didn't spawn it. Task spawned at .*task_test.cpp:[0-9]+:[0-9]+");
}

// Takes a pointer so that both awaits hit the same task, which must outlive this coroutine. The
// first await takes the output and leaves nothing for the second.
Task<int> await_twice(Task<int>* task)
{
    int first = co_await *task;
    int second = co_await *task;
    co_return first + second;
}

TEST(TaskDeathTest, AwaitingAnOutputTwiceStops)
{
    EXPECT_DEATH(
        {
            Executors ex;
            auto spawned = ex.foreground.spawn(answer());
            ex.dispatcher->run_until_parked();
            (void)ex.scheduler->block(await_twice(&spawned));
        },
        "Task polled after completion");
    // The same rule for a task that was never spawned and carried its value from the start.
    EXPECT_DEATH(
        {
            Executors ex;
            auto ready = Task<int>::ready(1);
            (void)ex.scheduler->block(await_twice(&ready));
        },
        "Task polled after completion");
}

namespace {

// Awaiting first makes the throw happen in a later run, after the awaiting task has suspended.
Task<int> throws_after(rizu::oneshot::Receiver<int> receiver)
{
    co_await receiver;
    throw std::runtime_error("disk on fire");
}

Task<std::string> catch_failure(Task<int> inner)
{
    try {
        // The await has to sit inside the try block, because the inner task's exception is thrown
        // again at this point.
        co_return std::to_string(co_await inner);
    } catch (const std::exception& e) {
        co_return std::string("caught: ") + e.what();
    }
}

} // namespace

TEST(TaskTest, AnExceptionReachesTheTaskThatAwaitsIt)
{
    Executors ex;
    // Through a spawned background task and through an inline one.
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    // Here the exception crosses from one spawned task to another.
    auto spawned = ex.foreground.spawn(catch_failure(ex.background.spawn(throws_after(std::move(receiver)))));
    auto [inline_sender, inline_receiver] = rizu::oneshot::channel<int>();
    // Here throws_after is awaited directly, without a spawn of its own.
    auto inline_task = ex.foreground.spawn(catch_failure(throws_after(std::move(inline_receiver))));
    ex.dispatcher->run_until_parked();
    sender.send(1);
    inline_sender.send(1);
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(ex.scheduler->block(std::move(spawned)), "caught: disk on fire");
    EXPECT_EQ(ex.scheduler->block(std::move(inline_task)), "caught: disk on fire");
}

// A separate function because the comma in the structured binding would split the argument of the
// EXPECT_DEATH macro. Once detached, the task has no awaiter to hand its exception to, so the
// exception stops the process.
void detach_a_failing_task()
{
    Executors ex;
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    ex.foreground.spawn(throws_after(std::move(receiver))).detach();
    ex.dispatcher->run_until_parked();
    sender.send(1);
    ex.dispatcher->run_until_parked();
}

TEST(TaskDeathTest, AnExceptionNobodyCanAwaitStops)
{
    EXPECT_DEATH(detach_a_failing_task(), "an exception escaped a task: disk on fire");
}

namespace {

Task<void> hold_probe([[maybe_unused]] FrameProbe probe)
{
    co_return;
}

} // namespace

TEST(Task, AClosedMainThreadTaskDroppedOnAnotherThreadIsLeftAlone)
{
    Executors ex;
    auto record = std::make_shared<FrameProbe::Record>();
    {
        // The frame is left behind on purpose (only its own thread may free
        // it): not a leak for the leak checker.
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler deliberate_leak;
#endif
        // Must stay inside this block: the leak checker ignores only what is allocated while the
        // disabler lives.
        ex.foreground.spawn(hold_probe(FrameProbe(record))).detach();
    }
    // Takes the runnable out of the dispatcher, so the test alone decides where it is dropped.
    auto runnable = ex.dispatcher->take_main_thread_runnable();
    ASSERT_TRUE(runnable);
    ex.foreground.close();
    // As when a worker wakes the task after the main loop has ended.
    std::thread other([&] { runnable.reset(); });
    other.join();
    // Zero shows that the foreign thread freed the runnable without touching the frame.
    EXPECT_EQ(record->dropped.load(), 0);
}

// Work a test leaves on a real thread wakes its tasks after the test's
// dispatcher has shut down: their frames are freed on the main thread, and
// the dispatcher they hold goes with them.
TEST(TestDispatcher, TasksWokenFromAnotherThreadAfterShutDownAreFreedOnTheMainThread)
{
    auto main_record = std::make_shared<FrameProbe::Record>();
    auto background_record = std::make_shared<FrameProbe::Record>();
    auto polls = std::make_shared<int>(0);
    // Weak, so the test can watch the dispatcher's lifetime without prolonging it.
    std::weak_ptr<rizu_test::TestDispatcher> gone;
    auto [main_sender, main_receiver] = rizu::oneshot::channel<int>();
    auto [background_sender, background_receiver] = rizu::oneshot::channel<int>();
    {
        Executors ex;
        gone = ex.dispatcher;
        ex.foreground.spawn(wait_for(std::move(main_receiver), FrameProbe(main_record), polls)).detach();
        ex.background.spawn(wait_for(std::move(background_receiver), FrameProbe(background_record), polls)).detach();
        ex.dispatcher->run_until_parked();
        // Both tasks share the counter, and each has run once up to its await.
        ASSERT_EQ(*polls, 2);
        ex.foreground.close();
        ex.background.close();
        ex.dispatcher->shut_down();
    }
    ASSERT_FALSE(gone.expired()) << "the suspended tasks hold their dispatcher";
    std::thread worker([&] {
        main_sender.send(1);
        background_sender.send(2);
    });
    worker.join();
    EXPECT_EQ(main_record->dropped, 0) << "a main-thread frame was touched on the worker";

    // The next test's dispatcher, shut down on this thread, frees them.
    rizu_test::TestDispatcher().shut_down();
    EXPECT_EQ(main_record->dropped, 1);
    EXPECT_EQ(main_record->thread, std::this_thread::get_id());
    EXPECT_EQ(background_record->dropped, 1);
    // A resumed body would have raised the count to 3 or 4.
    EXPECT_EQ(*polls, 2) << "nothing runs after the shut-down";
    EXPECT_TRUE(gone.expired());

    // Woken on the main thread, a task is dropped at once.
    auto record = std::make_shared<FrameProbe::Record>();
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    {
        Executors ex;
        ex.foreground.spawn(wait_for(std::move(receiver), FrameProbe(record), polls)).detach();
        ex.dispatcher->run_until_parked();
        ex.foreground.close();
        ex.dispatcher->shut_down();
    }
    // The frame is already gone when send returns; no further dispatcher run or shut-down is
    // needed.
    sender.send(3);
    EXPECT_EQ(record->dropped, 1);
}

namespace {

// A pool that keeps runnables until told to run them, and after its shut-down
// drops what it held and whatever comes later, as a stopped worker pool does.
class StoppingPool final : public rizu::TaskScheduler {
public:
    // After the stop the runnable is not queued and dies as a parameter. The lock guard, a local,
    // is destroyed before it, so the mutex is free when the drop frees a frame.
    void schedule(rizu::Runnable runnable) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopped)
            m_queue.push_back(std::move(runnable));
    }
    void run_queued()
    {
        for (;;) {
            rizu::Runnable next;
            {
                // The lock covers only the queue. Running under it would deadlock as soon as a
                // task scheduled another on this pool.
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return;
                next = std::move(m_queue.front());
                m_queue.erase(m_queue.begin());
            }
            next.run();
        }
    }
    void stop()
    {
        // Declared before the lock, so it is destroyed after the lock is released: dropping
        // runnables may wake tasks that call schedule again.
        std::vector<rizu::Runnable> left;
        std::lock_guard lock(m_mutex);
        // Set under the same lock as the swap, so a concurrent schedule either lands in left or
        // sees the flag.
        m_stopped = true;
        left.swap(m_queue);
    }

private:
    std::mutex m_mutex;
    std::vector<rizu::Runnable> m_queue;
    bool m_stopped = false;
};

// The probe shares the frame with the awaited task, so it records when this waiting task is
// dropped.
Task<int> await_holding(Task<int> inner, [[maybe_unused]] FrameProbe probe)
{
    co_return co_await inner;
}

} // namespace

// Main thread awaits a background task that awaits work on a pool; the pool
// stops and drops that work unrun. Nothing can resume the two outer tasks: they
// are dropped, each on its own executor, instead of holding each other.
TEST(TaskTest, TasksAwaitingWorkDroppedUnrunAreDroppedInTurn)
{
    Executors ex;
    auto pool = std::make_shared<StoppingPool>();
    auto outer = std::make_shared<FrameProbe::Record>();
    auto middle = std::make_shared<FrameProbe::Record>();
    auto inner = std::make_shared<FrameProbe::Record>();
    auto polls = std::make_shared<int>(0);
    auto [sender, receiver] = rizu::oneshot::channel<int>();
    auto work = rizu::spawn_on(pool, wait_for(std::move(receiver), FrameProbe(inner), polls));
    // Brings the work to its await, leaving it suspended and the pool's queue empty.
    pool->run_queued();
    auto waiting = ex.background.spawn(await_holding(std::move(work), FrameProbe(middle)));
    ex.foreground.spawn(await_holding(std::move(waiting), FrameProbe(outer))).detach();
    ex.dispatcher->run_until_parked();
    ASSERT_EQ(*polls, 1);

    // Nothing is queued now, so this only sets the flag that the later wake will meet.
    pool->stop();
    // Woken from a worker, the work's runnable is dropped by the stopped pool.
    std::thread worker([s = std::move(sender)]() mutable { s.send(1); });
    worker.join();
    EXPECT_EQ(inner->dropped, 1);
    EXPECT_EQ(outer->dropped, 0) << "a main-thread frame was touched on the worker";
    // The worker's drop left the two outer tasks to the dispatcher, which frees them in this run.
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(middle->dropped, 1);
    EXPECT_EQ(outer->dropped, 1);
    EXPECT_EQ(outer->thread, std::this_thread::get_id());
    EXPECT_EQ(*polls, 1);

    // Awaiting a task that was already dropped unrun drops the awaiting task.
    auto late = rizu::spawn_on(pool, answer());
    auto record = std::make_shared<FrameProbe::Record>();
    auto task = ex.foreground.spawn(await_holding(std::move(late), FrameProbe(record)));
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(record->dropped, 1);
    // A dropped task has no output, so it doesn't count as complete.
    EXPECT_FALSE(task.is_complete());
}
