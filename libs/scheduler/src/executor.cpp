/*
 * Connects executors to a platform scheduler. A task hands its runnables to the TaskScheduler it
 * was spawned with, and the two kinds here forward them to the main thread or, at medium priority,
 * to the background. A background timer joins two pieces through a oneshot channel: a delayed
 * runnable that sends, and a spawned task that waits on the receiver and completes once it is
 * signalled.
 */
#include <scheduler/executor.hpp>

#include <scheduler/oneshot.hpp>

namespace rizu {

namespace detail {

class MainThreadSchedule final : public TaskScheduler {
public:
    explicit MainThreadSchedule(std::shared_ptr<PlatformScheduler> scheduler)
        : m_scheduler(std::move(scheduler))
    {
    }
    void schedule(Runnable runnable) override
    {
        m_scheduler->schedule_on_main_thread(std::move(runnable));
    }

private:
    std::shared_ptr<PlatformScheduler> m_scheduler;
};

class BackgroundSchedule final : public TaskScheduler {
public:
    explicit BackgroundSchedule(std::shared_ptr<PlatformScheduler> scheduler)
        : m_scheduler(std::move(scheduler))
    {
    }
    void schedule(Runnable runnable) override
    {
        m_scheduler->schedule_background(std::move(runnable), Priority::Medium);
    }

private:
    std::shared_ptr<PlatformScheduler> m_scheduler;
};

} // namespace detail

namespace {

// Takes the receiver by value so that the coroutine frame owns it, since timer returns while this
// may still be suspended.
Task<void> wait_for_signal(oneshot::Receiver<Unit> signal)
{
    co_await signal;
}

} // namespace

// The copy into m_scheduler has to come before the move into m_schedule; members are initialised
// in the order the class declares them.
ForegroundExecutor::ForegroundExecutor(std::shared_ptr<PlatformScheduler> scheduler)
    : m_scheduler(scheduler), m_closed(std::make_shared<std::atomic<bool>>(false)),
      m_schedule(std::make_shared<detail::MainThreadSchedule>(std::move(scheduler)))
{
}

BackgroundExecutor::BackgroundExecutor(std::shared_ptr<PlatformScheduler> scheduler)
    : m_scheduler(scheduler), m_closed(std::make_shared<std::atomic<bool>>(false)),
      m_schedule(std::make_shared<detail::BackgroundSchedule>(std::move(scheduler)))
{
}

Task<void> BackgroundExecutor::timer(Duration duration, std::source_location at) const
{
    if (duration <= Duration::zero())
        return Task<void>::ready();
    auto [sender, receiver] = oneshot::channel<Unit>();
    // The signal fires when the delayed runnable runs, or when it is dropped
    // unrun; either way never before the delay.
    auto fire = [sender = std::move(sender)]() mutable { sender.send(Unit{}); };
    // The delayed runnable gets a fresh flag of its own instead of sharing m_closed.
    m_scheduler->schedule_after(
        duration,
        Runnable::from_fn(std::move(fire),
                          RunnableMeta{at, std::make_shared<std::atomic<bool>>(false)}));
    return spawn(wait_for_signal(std::move(receiver)), at);
}

} // namespace rizu
