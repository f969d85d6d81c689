#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include <scheduler/runnable.hpp>

namespace rizu {

// What a blocking wait sleeps on. Unparking before the wait is remembered, so
// a wake-up is never lost. Any thread may unpark.
class Parker {
public:
    void unpark();
    // Takes a pending wake-up without waiting.
    bool try_take();
    // Waits for a wake-up until `deadline` (none: forever); false on timeout.
    bool park_until(std::optional<Instant> deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_notified = false;
};

// The platform's queues and threads, through which every task runs. The
// framework reaches it only through PlatformScheduler. Runnables whose
// executor is closed (RunnableMeta::is_closed) are dropped unrun.
class PlatformDispatcher {
public:
    virtual ~PlatformDispatcher() = default;

    virtual bool is_main_thread() = 0;
    // Runs the runnable once on the worker pool. RealtimeAudio stops the process.
    virtual void dispatch(Runnable runnable, Priority priority) = 0;
    // Appends the runnable to the main thread's queue of that priority. Any thread.
    virtual void dispatch_on_main_thread(Runnable runnable, Priority priority) = 0;
    // Runs the runnable on the worker pool once `delay` has passed, never earlier.
    virtual void dispatch_after(Duration delay, Runnable runnable) = 0;
    // Runs `work` on a thread of its own at real-time priority.
    virtual void spawn_realtime(std::move_only_function<void()> work) = 0;

    // The dispatcher's monotonic clock; timers and time limits are measured on it.
    virtual Instant now() { return std::chrono::steady_clock::now(); }
    // Sleeps the calling thread until `parker` is unparked (true) or the
    // deadline on this dispatcher's clock has passed (false).
    virtual bool park(Parker& parker, std::optional<Instant> deadline)
    {
        return parker.park_until(deadline);
    }
};

} // namespace rizu
