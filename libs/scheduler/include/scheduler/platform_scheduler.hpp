#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <scheduler/platform_dispatcher.hpp>
#include <scheduler/task.hpp>

namespace rizu {

// The one adapter through which both executors reach the PlatformDispatcher:
// main-thread and background scheduling, timers' delayed dispatch, blocking
// waits and the clock. Shared by every executor of an application.
class PlatformScheduler {
public:
    explicit PlatformScheduler(std::shared_ptr<PlatformDispatcher> dispatcher);

    // Runs `futures` together on the calling thread until all have finished
    // (true) or `limit` has passed on the dispatcher's clock (false; the
    // unfinished ones are dropped). Futures driven here run on this thread only.
    bool block(std::vector<Task<void>> futures, std::optional<Duration> limit = std::nullopt);
    bool block(Task<void> future, std::optional<Duration> limit = std::nullopt);
    // The output of `future`, or none when `limit` passed first.
    template <typename T>
        requires(!std::is_void_v<T>)
    std::optional<T> block(Task<T> future, std::optional<Duration> limit = std::nullopt)
    {
        std::optional<T> output;
        block(store_output(std::move(future), &output), limit);
        return output;
    }

    void schedule_on_main_thread(Runnable runnable);
    void schedule_background(Runnable runnable, Priority priority = Priority::Medium);
    void spawn_realtime(std::move_only_function<void()> work);
    // Runs `runnable` on the worker pool once `delay` has passed.
    void schedule_after(Duration delay, Runnable runnable);

    Instant now();
    const std::shared_ptr<PlatformDispatcher>& dispatcher() const { return m_dispatcher; }

private:
    template <typename T>
    static Task<void> store_output(Task<T> future, std::optional<T>* output)
    {
        // `output` outlives this frame: block() returns only after dropping it.
        *output = co_await future;
    }

    std::shared_ptr<PlatformDispatcher> m_dispatcher;
};

} // namespace rizu
