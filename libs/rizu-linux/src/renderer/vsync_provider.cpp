/*
 * Drives frame requests from a worker thread: it sleeps until the next tick of a TickSchedule,
 * then calls request_frame, or runs a timed recovery once the GL devices were invalidated. The
 * schedule is a local of run(), so other threads can't touch it; they change flags and
 * m_last_frame under m_mutex and notify m_wake. Callbacks run on the worker with the mutex
 * released.
 */
#include "rizu-linux/renderer/vsync_provider.hpp"

#include <pthread.h>

#include <algorithm>

#include "xlog/log.hpp"

namespace rizu_linux {

namespace {

constexpr std::chrono::nanoseconds kFallbackInterval{16'666'000};
constexpr std::chrono::nanoseconds kTooFast{1'000'000};
constexpr std::chrono::milliseconds kWaitBeforeRecovery{350};
constexpr std::chrono::milliseconds kWaitBeforeForcedFrame{200};

} // namespace

std::chrono::nanoseconds refresh_interval(int refresh_hz)
{
    if (refresh_hz <= 0)
        return kFallbackInterval;
    // 60 Hz gives 16,666,666 ns. 1000 Hz gives exactly 1 ms and is kept, while 1001 Hz gives
    // 999,000 ns and takes the fallback.
    std::chrono::nanoseconds interval{1'000'000'000LL / refresh_hz};
    return interval < kTooFast ? kFallbackInterval : interval;
}

void TickSchedule::drawn_between(Clock::time_point at)
{
    // The maximum keeps a tick that is already further away from moving closer.
    m_next = std::max(m_next, at + m_interval);
}

void TickSchedule::ticked(Clock::time_point now)
{
    // Steps from the due time, not from `now`, so late wake-ups don't add up. With a 16 ms
    // interval and a tick due at 100, waking at 103 gives 116; waking at 140 leaves 116 in the
    // past, so the next is 156.
    m_next += m_interval;
    if (m_next < now)
        m_next = now + m_interval;
}

VSyncProvider::VSyncProvider(std::chrono::nanoseconds interval, Callbacks callbacks)
    : m_interval(interval < kTooFast ? kFallbackInterval : interval), m_callbacks(std::move(callbacks))
{
    // The first frame is due at once.
    m_last_frame = std::chrono::steady_clock::now() - m_interval;
    m_thread = std::thread([this] { run(); });
}

VSyncProvider::~VSyncProvider()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, or the worker could check the flag, miss the notification and sleep
        // on. The join waits for a running callback, so a callback must not destroy the provider.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool VSyncProvider::sleep_until(std::chrono::steady_clock::time_point t)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_until(lock, t, [this] { return m_stopping; });
}

void VSyncProvider::invalidate_devices()
{
    // Stored before the pause is lifted, so a worker woken by the lift already sees it.
    m_devices_invalidated.store(true);
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_wake.notify_all();
}

void VSyncProvider::pause()
{
    std::lock_guard lock(m_mutex);
    // Needs no notification: a sleeping worker checks the flag after its sleep, before it asks for
    // a frame.
    m_paused = true;
}

void VSyncProvider::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_paused)
            return;
        m_paused = false;
    }
    m_wake.notify_all();
}

bool VSyncProvider::paused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool VSyncProvider::frame_due() const
{
    std::lock_guard lock(m_mutex);
    return std::chrono::steady_clock::now() - m_last_frame >= m_interval;
}

void VSyncProvider::frame_drawn(bool between_ticks)
{
    {
        std::lock_guard lock(m_mutex);
        m_last_frame = std::chrono::steady_clock::now();
        if (!between_ticks)
            return;
        m_drawn_between_ticks = true;
    }
    m_wake.notify_all();
}

bool VSyncProvider::sleep_until_tick(TickSchedule& schedule)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Waking without either flag means the tick's time has come. A frame drawn meanwhile
        // pushes the tick back and the wait starts again.
        m_wake.wait_until(lock, schedule.next(), [this] { return m_stopping || m_drawn_between_ticks; });
        if (m_stopping)
            return false;
        if (!m_drawn_between_ticks)
            return true;
        m_drawn_between_ticks = false;
        schedule.drawn_between(m_last_frame);
    }
}

bool VSyncProvider::sleep_for(std::chrono::nanoseconds d) { return sleep_until(std::chrono::steady_clock::now() + d); }

void VSyncProvider::run()
{
    pthread_setname_np(pthread_self(), "VSyncProvider");
    TickSchedule schedule(m_interval, std::chrono::steady_clock::now());
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_paused) {
                m_wake.wait(lock, [this] { return m_stopping || !m_paused; });
                // What resumed it waits for a frame: the first comes at once.
                schedule.resume(std::chrono::steady_clock::now());
            }
            if (m_stopping)
                return;
        }
        if (!sleep_until_tick(schedule))
            return;
        auto now = std::chrono::steady_clock::now();
        {
            // Paused while sleeping: this tick is not wanted.
            std::lock_guard lock(m_mutex);
            if (m_paused && !m_devices_invalidated.load())
                continue;
        }
        schedule.ticked(now);

        // Cleared before the recovery, so an invalidation that arrives during it causes another
        // round.
        if (m_devices_invalidated.exchange(false)) {
            XLOG_INFO("rizu_linux::vsync", "GL devices invalidated, recovering");
            if (!sleep_for(kWaitBeforeRecovery))
                return;
            if (m_callbacks.devices_lost)
                m_callbacks.devices_lost();
            if (!sleep_for(kWaitBeforeForcedFrame))
                return;
            if (m_callbacks.forced_frame)
                m_callbacks.forced_frame();
            schedule = TickSchedule(m_interval, std::chrono::steady_clock::now());
            continue;
        }
        if (m_callbacks.request_frame)
            m_callbacks.request_frame();
    }
}

} // namespace rizu_linux
