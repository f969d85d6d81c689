#pragma once

#include <scheduler/platform_dispatcher.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A dispatcher with a real worker thread, for tests where other threads wake
// background tasks. Main-thread runnables wait until the test drains them.
class ThreadDispatcher final : public rizu::PlatformDispatcher {
public:
    ThreadDispatcher()
        : m_main(std::this_thread::get_id())
        , m_worker([this] { work(); })
    {
    }
    ~ThreadDispatcher() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_ready.notify_all();
        }
        // The last reference may go away inside a runnable on the worker itself.
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
        std::lock_guard lock(m_mutex);
        m_background.clear();
        m_main_queue.clear();
    }

    bool is_main_thread() override { return std::this_thread::get_id() == m_main; }
    void dispatch(rizu::Runnable runnable, rizu::Priority) override
    {
        std::lock_guard lock(m_mutex);
        m_background.push_back(std::move(runnable));
        m_ready.notify_all();
    }
    void dispatch_on_main_thread(rizu::Runnable runnable, rizu::Priority) override
    {
        std::lock_guard lock(m_mutex);
        m_main_queue.push_back(std::move(runnable));
    }
    void dispatch_after(rizu::Duration delay, rizu::Runnable runnable) override
    {
        std::thread([this, delay, r = std::move(runnable)]() mutable {
            std::this_thread::sleep_for(delay);
            dispatch(std::move(r), rizu::Priority::Medium);
        }).detach();
    }
    void spawn_realtime(std::move_only_function<void()> work) override { std::thread(std::move(work)).detach(); }

    // Runs the main-thread runnables queued so far.
    void run_main()
    {
        for (;;) {
            rizu::Runnable r;
            {
                std::lock_guard lock(m_mutex);
                if (m_main_queue.empty())
                    return;
                r = std::move(m_main_queue.front());
                m_main_queue.pop_front();
            }
            r.run();
        }
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [&] { return m_stop || !m_background.empty(); });
            if (m_stop)
                return;
            auto r = std::move(m_background.front());
            m_background.pop_front();
            lock.unlock();
            r.run();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<rizu::Runnable> m_background;
    std::deque<rizu::Runnable> m_main_queue;
    bool m_stop = false;
    std::thread::id m_main;
    std::thread m_worker;
};
