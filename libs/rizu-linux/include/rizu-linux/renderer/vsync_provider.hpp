#pragma once

// Paces frames. A thread named "VSyncProvider" wakes once per display refresh
// and asks for a frame; renderers never wait for vertical blank themselves.
// While nothing waits for a frame the owner pauses it, and it sleeps without
// waking anyone until resumed.
// The same thread handles recovery: when a window reports a lost GL context
// or a failed resize (`invalidate_devices`, from any thread), it waits 350 ms,
// asks the windows to rebuild their renderers, and 200 ms later asks for a
// forced frame. GL contexts belong to the main thread, so the callbacks only
// signal it (for instance by pushing an event); they run on the pacing thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rizu_linux {

// One refresh period for a display rate in Hz; unknown or absurd rates give
// 16,666,000 ns.
std::chrono::nanoseconds refresh_interval(int refresh_hz);

// When the pacer ticks next: one refresh after the last tick, never behind
// the present (ticks missed while the machine was busy are dropped, not
// caught up in a burst), and a refresh after a frame drawn between ticks for
// input (typing gets its frames without ticks in between). Plain arithmetic
// on the instants it is given.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;

    TickSchedule(std::chrono::nanoseconds interval, Clock::time_point start)
        : m_interval(interval), m_next(start + interval)
    {
    }

    Clock::time_point next() const { return m_next; }
    // Resumed after a pause: something waits for a frame, so at once.
    void resume(Clock::time_point now) { m_next = now; }
    // A frame drawn between ticks at `at`.
    void drawn_between(Clock::time_point at);
    // The tick due was given at `now`.
    void ticked(Clock::time_point now);

private:
    std::chrono::nanoseconds m_interval;
    Clock::time_point m_next;
};

class VSyncProvider {
public:
    struct Callbacks {
        std::function<void()> request_frame;
        std::function<void()> devices_lost;
        std::function<void()> forced_frame;
    };

    VSyncProvider(std::chrono::nanoseconds interval, Callbacks callbacks);
    // Stops the thread and waits for it.
    ~VSyncProvider();
    VSyncProvider(const VSyncProvider&) = delete;
    VSyncProvider& operator=(const VSyncProvider&) = delete;

    // Any thread. Wakes a paused pacer for the recovery.
    void invalidate_devices();

    // Main thread. Stops asking for frames until `resume`: no window is dirty.
    void pause();
    // Main thread. Asks for a frame at once and then at every refresh again;
    // nothing when not paused.
    void resume();
    bool paused() const;

    // Main thread. Whether a refresh has passed since the last frame drawn:
    // a frame drawn now keeps within the display's rate.
    bool frame_due() const;
    // Main thread. A frame was drawn; one drawn between ticks (for input)
    // moves the next tick to a refresh after it.
    void frame_drawn(bool between_ticks);

private:
    void run();
    // False when stopping.
    bool sleep_for(std::chrono::nanoseconds d);
    bool sleep_until(std::chrono::steady_clock::time_point t);
    // Sleeps until the schedule's next tick, moved by frames drawn
    // meanwhile. False when stopping.
    bool sleep_until_tick(TickSchedule& schedule);

    std::chrono::nanoseconds m_interval;
    Callbacks m_callbacks;
    std::atomic<bool> m_devices_invalidated{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_paused = false;
    bool m_drawn_between_ticks = false;
    std::chrono::steady_clock::time_point m_last_frame{};
    std::thread m_thread;
};

} // namespace rizu_linux
