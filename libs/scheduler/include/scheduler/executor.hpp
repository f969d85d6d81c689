#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <source_location>
#include <thread>

#include <scheduler/platform_scheduler.hpp>
#include <scheduler/task.hpp>

namespace rizu {

namespace detail {

class MainThreadSchedule;
class BackgroundSchedule;

} // namespace detail

// Runs futures on the main thread, from the dispatcher's priority queues in
// turns of at most 10 ms. A task spawned here is bound to the spawning thread:
// it never resumes on another thread (a task woken from a worker is queued
// here again), and running or dropping it elsewhere stops the process.
// Dropping the returned Task cancels it. Copies share the scheduler.
class ForegroundExecutor {
public:
    explicit ForegroundExecutor(std::shared_ptr<PlatformScheduler> scheduler);

    template <typename T>
    Task<T> spawn(Task<T> future, std::source_location at = std::source_location::current()) const
    {
        return detail::TaskAccess::spawn(std::move(future), RunnableMeta{at, m_closed}, m_schedule,
                                         std::this_thread::get_id());
    }

    // After close, the dispatcher drops this executor's runnables unrun.
    void close() const { m_closed->store(true, std::memory_order_release); }
    const std::shared_ptr<PlatformScheduler>& scheduler() const { return m_scheduler; }

private:
    std::shared_ptr<PlatformScheduler> m_scheduler;
    std::shared_ptr<std::atomic<bool>> m_closed;
    std::shared_ptr<TaskScheduler> m_schedule;
    // Handed along with main-thread runnables; the scheduler ignores it.
    std::uint16_t m_tag = 0;
};

// Runs futures on the platform's worker pool, one poll at a time per task, and
// makes timers. Dropping the returned Task cancels it. Copies share the scheduler.
class BackgroundExecutor {
public:
    explicit BackgroundExecutor(std::shared_ptr<PlatformScheduler> scheduler);

    template <typename T>
    Task<T> spawn(Task<T> future, std::source_location at = std::source_location::current()) const
    {
        return detail::TaskAccess::spawn(std::move(future), RunnableMeta{at, m_closed}, m_schedule,
                                         std::nullopt);
    }

    // Completes once `duration` has passed on the dispatcher's clock, never
    // earlier; a zero duration is complete at once and dispatches nothing.
    Task<void> timer(Duration duration,
                     std::source_location at = std::source_location::current()) const;

    // See PlatformScheduler::block.
    bool block(Task<void> future, std::optional<Duration> limit = std::nullopt) const
    {
        return m_scheduler->block(std::move(future), limit);
    }
    template <typename T>
        requires(!std::is_void_v<T>)
    std::optional<T> block(Task<T> future, std::optional<Duration> limit = std::nullopt) const
    {
        return m_scheduler->block(std::move(future), limit);
    }

    Instant now() const { return m_scheduler->now(); }
    void close() const { m_closed->store(true, std::memory_order_release); }
    const std::shared_ptr<PlatformScheduler>& scheduler() const { return m_scheduler; }

private:
    std::shared_ptr<PlatformScheduler> m_scheduler;
    std::shared_ptr<std::atomic<bool>> m_closed;
    std::shared_ptr<TaskScheduler> m_schedule;
};

} // namespace rizu
