#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <utility>

namespace rizu {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;

// The priority of a dispatched runnable. RealtimeAudio work goes through
// spawn_realtime, never through dispatch.
enum class Priority : std::uint8_t { RealtimeAudio, High, Medium, Low };

// What a dispatcher knows of a runnable: where its task was spawned, and the
// closed flag of the executor that spawned it (a closed executor's runnables
// are dropped unrun).
struct RunnableMeta {
    std::source_location location;
    std::shared_ptr<const std::atomic<bool>> closed;

    bool is_closed() const { return closed && closed->load(std::memory_order_acquire); }
};

namespace detail {

// Something a runnable runs: a spawned task or a plain callback. Counted
// intrusively so that runnables and wakers share one allocation with the task.
class RunnableTarget {
public:
    RunnableTarget() = default;
    RunnableTarget(const RunnableTarget&) = delete;
    RunnableTarget& operator=(const RunnableTarget&) = delete;

    virtual void run() = 0;
    // The runnable was destroyed without running (a dispatcher shut down or
    // dropped it for a closed executor).
    virtual void dropped_unrun() {}
    virtual const RunnableMeta& meta() const = 0;

    void add_ref() noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    virtual ~RunnableTarget() = default;

private:
    std::atomic<std::uint32_t> m_refs{1};
};

} // namespace detail

// One schedulable unit of work, handed to a PlatformDispatcher. Runs at most
// once; destroying it unrun tells its task, which then drops its future.
class Runnable {
public:
    Runnable() = default;
    // Takes over one reference of `target`.
    explicit Runnable(detail::RunnableTarget* target) : m_target(target) {}
    Runnable(Runnable&& other) noexcept : m_target(std::exchange(other.m_target, nullptr)) {}
    Runnable& operator=(Runnable&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_target = std::exchange(other.m_target, nullptr);
        }
        return *this;
    }
    Runnable(const Runnable&) = delete;
    Runnable& operator=(const Runnable&) = delete;
    ~Runnable() { reset(); }

    // A runnable that calls `fn` once.
    static Runnable from_fn(std::move_only_function<void()> fn, RunnableMeta meta = {});

    explicit operator bool() const { return m_target != nullptr; }
    const RunnableMeta& meta() const { return m_target->meta(); }

    void run()
    {
        auto* target = std::exchange(m_target, nullptr);
        target->run();
        target->release();
    }

private:
    void reset()
    {
        if (auto* target = std::exchange(m_target, nullptr)) {
            target->dropped_unrun();
            target->release();
        }
    }

    detail::RunnableTarget* m_target = nullptr;
};

} // namespace rizu
