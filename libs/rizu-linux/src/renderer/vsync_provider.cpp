#include "rizu-linux/renderer/vsync_provider.hpp"

#include <pthread.h>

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
    std::chrono::nanoseconds interval{1'000'000'000LL / refresh_hz};
    return interval < kTooFast ? kFallbackInterval : interval;
}

VSyncProvider::VSyncProvider(std::chrono::nanoseconds interval, Callbacks callbacks)
    : m_interval(interval < kTooFast ? kFallbackInterval : interval), m_callbacks(std::move(callbacks))
{
    m_thread = std::thread([this] { run(); });
}

VSyncProvider::~VSyncProvider()
{
    {
        std::lock_guard lock(m_mutex);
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

bool VSyncProvider::sleep_for(std::chrono::nanoseconds d) { return sleep_until(std::chrono::steady_clock::now() + d); }

void VSyncProvider::run()
{
    pthread_setname_np(pthread_self(), "VSyncProvider");
    auto next = std::chrono::steady_clock::now() + m_interval;
    while (sleep_until(next)) {
        // Ticks missed while the machine was busy are dropped, not caught up.
        auto now = std::chrono::steady_clock::now();
        next += m_interval;
        if (next < now)
            next = now + m_interval;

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
            next = std::chrono::steady_clock::now() + m_interval;
            continue;
        }
        if (m_callbacks.request_frame)
            m_callbacks.request_frame();
    }
}

} // namespace rizu_linux
