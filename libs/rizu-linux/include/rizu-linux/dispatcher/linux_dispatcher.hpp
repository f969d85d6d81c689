#pragma once

// The Linux dispatcher: main-thread runnables go into the three priority
// queues and wake the main loop once (`wake` is called only when no wake-up is
// outstanding); background runnables run on a pool of worker threads, highest
// priority first and FIFO within one priority; delayed runnables wait on one
// timer thread and then go to the pool. Any thread may dispatch.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <rizu/platform_dispatcher.hpp>

#include "rizu-linux/dispatcher/priority_queue.hpp"

namespace rizu_linux {

class LinuxDispatcher final : public rizu::PlatformDispatcher {
public:
    // The calling thread is the main thread. `wake` asks the main loop for a
    // task turn; it may be called from any thread.
    LinuxDispatcher(std::function<void()> wake, std::size_t workers = 0);
    ~LinuxDispatcher() override;
    LinuxDispatcher(const LinuxDispatcher&) = delete;
    LinuxDispatcher& operator=(const LinuxDispatcher&) = delete;

    bool is_main_thread() override;
    void dispatch(rizu::Runnable runnable, rizu::Priority priority) override;
    void dispatch_on_main_thread(rizu::Runnable runnable, rizu::Priority priority) override;
    void dispatch_after(rizu::Duration delay, rizu::Runnable runnable) override;
    void spawn_realtime(std::move_only_function<void()> work) override;

    // main loop
    // Runs main-thread runnables for one turn: until the queues are empty or
    // 10 ms have passed. True when runnables are left (the caller lets
    // pending input run, then calls `wake_again`).
    bool run_task_turn();
    // Re-arms the wake-up after a turn that left runnables behind.
    void wake_again();
    // The receiving end of the main-thread queues (copies start a fresh generator).
    const PriorityQueueReceiver& main_receiver() const { return m_receiver; }

private:
    struct Pool;
    struct Timers;

    std::thread::id m_main_thread;
    std::function<void()> m_wake;
    std::atomic<bool> m_wake_posted{false};
    std::shared_ptr<PriorityQueueState> m_queues;
    std::unique_ptr<PriorityQueueSender> m_sender;
    PriorityQueueReceiver m_receiver;
    std::shared_ptr<Pool> m_pool;
    std::unique_ptr<Timers> m_timers;
};

} // namespace rizu_linux
