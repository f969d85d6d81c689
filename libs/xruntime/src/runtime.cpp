#include "xruntime/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

#include <fmt/format.h>

#include "xruntime/spawn_runtime.hpp"

namespace xruntime {

namespace detail {

// Threads that run the runtime's runnables in the order they were scheduled.
// They start as work arrives, up to the pool's size: a runtime that never has
// that much work at once never pays for the idle threads. A worker still
// starting counts as one about to take work.
class WorkerPool final : public rizu::TaskScheduler {
public:
    explicit WorkerPool(std::size_t count) : m_limit(count) {}
    ~WorkerPool() override { stop(); }

    void schedule(rizu::Runnable runnable) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping) {
                m_queue.push_back(std::move(runnable));
                start_worker_if_needed();
                m_ready.notify_one();
                return;
            }
        }
        // Dropped unrun outside the lock: that may destroy a task.
    }

    void stop()
    {
        std::deque<rizu::Runnable> left;
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            threads.swap(m_threads);
            m_ready.notify_all();
        }
        for (auto& t : threads) {
            if (t.joinable() && t.get_id() != std::this_thread::get_id())
                t.join();
            else if (t.joinable())
                t.detach();
        }
        std::lock_guard lock(m_mutex);
        left.swap(m_queue);
    }

    std::size_t size() const { return m_limit; }

private:
    // Called under the lock, with the new runnable queued.
    void start_worker_if_needed()
    {
        if (m_queue.size() <= m_idle + m_starting || m_threads.size() >= m_limit)
            return;
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // The running workers take the runnable; with none, nothing would.
            if (m_threads.empty())
                xstd::panic("runtime should be initialized");
            return;
        }
        pthread_setname_np(m_threads.back().native_handle(), "xruntime-worker");
        ++m_starting;
    }

    void work()
    {
        bool started = false;
        for (;;) {
            rizu::Runnable runnable;
            {
                std::unique_lock lock(m_mutex);
                if (!started) {
                    --m_starting;
                    started = true;
                }
                ++m_idle;
                m_ready.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                --m_idle;
                if (m_stopping)
                    return;
                runnable = std::move(m_queue.front());
                m_queue.pop_front();
            }
            runnable.run();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<rizu::Runnable> m_queue;
    std::vector<std::thread> m_threads;
    const std::size_t m_limit;
    std::size_t m_idle = 0;
    std::size_t m_starting = 0;
    bool m_stopping = false;
};

// Threads for blocking calls: one more is started whenever every thread is
// busy, up to a cap; a thread idle for a while ends.
class BlockingPool {
public:
    ~BlockingPool()
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_ready.notify_all();
        m_done.wait(lock, [&] { return m_threads == 0; });
    }

    void post(std::move_only_function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        if (m_idle == 0 && m_threads < max_threads) {
            ++m_threads;
            std::thread([this] { run(); }).detach();
        } else {
            m_ready.notify_one();
        }
    }

private:
    static constexpr std::size_t max_threads = 64;
    static constexpr auto keep_alive = std::chrono::seconds(10);

    void run()
    {
        pthread_setname_np(pthread_self(), "xruntime-block");
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_queue.empty()) {
                ++m_idle;
                bool woke = m_ready.wait_for(lock, keep_alive, [&] { return m_stopping || !m_queue.empty(); });
                --m_idle;
                if (!woke || (m_stopping && m_queue.empty()))
                    break;
            }
            auto work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            // The call's captures die here, outside the lock.
            work = nullptr;
            lock.lock();
        }
        --m_threads;
        m_done.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_done;
    std::deque<std::move_only_function<void()>> m_queue;
    std::size_t m_threads = 0;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

void panic_runtime_failure(const std::exception_ptr& failure)
{
    xstd::panic(fmt::format("the runtime reported an error: {}", rizu::task_failure_text(failure)));
}

} // namespace detail

Runtime::Runtime(std::size_t workers)
    : m_workers(std::make_shared<detail::WorkerPool>(workers))
    , m_schedule(m_workers)
    , m_blocking(std::make_unique<detail::BlockingPool>())
{
}

Runtime::~Runtime()
{
    m_workers->stop();
}

std::size_t Runtime::workers() const
{
    return m_workers->size();
}

void Runtime::post_blocking(std::move_only_function<void()> work) const
{
    m_blocking->post(std::move(work));
}

} // namespace xruntime
