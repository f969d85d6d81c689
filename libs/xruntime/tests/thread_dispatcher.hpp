#pragma once

#include <scheduler/platform_dispatcher.hpp>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// A dispatcher with a real worker thread, for tests where other threads wake
// background tasks. Main-thread runnables wait until the test drains them.
class ThreadDispatcher final : public rizu::PlatformDispatcher {
public:
    ThreadDispatcher()
        : m_main(std::this_thread::get_id())
        , m_worker([state = m_state] { work(*state); })
    {
    }
    ~ThreadDispatcher() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
            m_state->ready.notify_all();
        }
        // The last reference may go away inside a runnable on the worker
        // itself: it then goes on alone, on the state it shares.
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
        std::deque<rizu::Runnable> background;
        std::deque<rizu::Runnable> main_queue;
        {
            std::lock_guard lock(m_state->mutex);
            background.swap(m_state->background);
            main_queue.swap(m_state->main_queue);
        }
        // Dropped outside the lock: that may destroy tasks.
    }

    bool is_main_thread() override { return std::this_thread::get_id() == m_main; }
    void dispatch(rizu::Runnable runnable, rizu::Priority) override { push(*m_state, std::move(runnable)); }
    void dispatch_on_main_thread(rizu::Runnable runnable, rizu::Priority) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->main_queue.push_back(std::move(runnable));
    }
    void dispatch_after(rizu::Duration delay, rizu::Runnable runnable) override
    {
        // The timer thread may outlive this dispatcher: it holds the state.
        std::thread([state = m_state, delay, r = std::move(runnable)]() mutable {
            std::this_thread::sleep_for(delay);
            push(*state, std::move(r));
        }).detach();
    }
    void spawn_realtime(std::move_only_function<void()> work) override { std::thread(std::move(work)).detach(); }

    // Runs the main-thread runnables queued so far.
    void run_main()
    {
        for (;;) {
            rizu::Runnable r;
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->main_queue.empty())
                    return;
                r = std::move(m_state->main_queue.front());
                m_state->main_queue.pop_front();
            }
            r.run();
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<rizu::Runnable> background;
        std::deque<rizu::Runnable> main_queue;
        bool stop = false;
    };

    static void push(State& state, rizu::Runnable runnable)
    {
        {
            std::lock_guard lock(state.mutex);
            if (!state.stop) {
                state.background.push_back(std::move(runnable));
                state.ready.notify_all();
                return;
            }
        }
        // Stopped: dropped unrun, outside the lock.
    }

    static void work(State& state)
    {
        std::unique_lock lock(state.mutex);
        for (;;) {
            state.ready.wait(lock, [&] { return state.stop || !state.background.empty(); });
            if (state.stop)
                return;
            auto r = std::move(state.background.front());
            state.background.pop_front();
            lock.unlock();
            r.run();
            lock.lock();
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread::id m_main;
    std::thread m_worker;
};
