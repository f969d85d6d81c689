#include "rizu-linux/dispatcher/linux_dispatcher.hpp"

#include "rizu-linux/dispatcher/task_timing.hpp"

#include <pthread.h>
#include <sched.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

namespace rizu_linux {

namespace {

constexpr auto linux_dispatcher_log = "rizu_linux::dispatcher";

// Runs a runnable whose executor is still open, timing it on this thread.
void run_unless_closed(rizu::Runnable runnable)
{
    if (!runnable || runnable.meta().is_closed())
        return;
    const auto& at = runnable.meta().location;
    TaskTiming timing{at.file_name(), at.line(), at.column(), std::chrono::steady_clock::now(), std::nullopt};
    record_task_timing(timing);
    runnable.run();
    timing.end = std::chrono::steady_clock::now();
    record_task_timing(timing);
}

} // namespace

// Workers start as work arrives, up to `limit`: a program that never fills
// the pool never pays for idle threads (each one costs a stack and a start).
// A worker still starting counts as one about to take work, so a burst of
// short runnables does not start a thread for each.
// Each worker holds the pool: a runnable may drop the dispatcher's last
// reference on a worker, which then cannot join itself and runs on, past
// the dispatcher, until it sees the pool stopping.
struct LinuxDispatcher::Pool : std::enable_shared_from_this<Pool> {
    std::mutex mutex;
    std::condition_variable ready;
    std::array<std::deque<rizu::Runnable>, 3> queues; // high, medium, low
    bool stopping = false;
    std::size_t limit;
    std::size_t idle = 0;
    std::size_t starting = 0;
    std::vector<std::thread> threads;

    explicit Pool(std::size_t count) : limit(std::max<std::size_t>(count, 1)) {}

    // Ends every worker but the calling one, which ends after its runnable.
    void stop()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            workers.swap(threads);
        }
        ready.notify_all();
        for (auto& thread : workers) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }

    void push(rizu::Runnable runnable, std::size_t queue)
    {
        {
            std::lock_guard lock(mutex);
            queues[queue].push_back(std::move(runnable));
            std::size_t queued = queues[0].size() + queues[1].size() + queues[2].size();
            if (queued > idle + starting && threads.size() < limit && !stopping) {
                threads.emplace_back([self = shared_from_this()] { self->work(); });
                ++starting;
            }
        }
        ready.notify_one();
    }

    void work()
    {
        pthread_setname_np(pthread_self(), "rizu-worker");
        bool started = false;
        for (;;) {
            rizu::Runnable next;
            {
                std::unique_lock lock(mutex);
                if (!started) {
                    --starting;
                    started = true;
                }
                ++idle;
                ready.wait(lock, [&] {
                    return stopping || !queues[0].empty() || !queues[1].empty() || !queues[2].empty();
                });
                --idle;
                if (stopping)
                    return;
                for (auto& queue : queues) {
                    if (!queue.empty()) {
                        next = std::move(queue.front());
                        queue.pop_front();
                        break;
                    }
                }
            }
            run_unless_closed(std::move(next));
        }
    }
};

struct LinuxDispatcher::Timers {
    std::mutex mutex;
    std::condition_variable changed;
    std::multimap<rizu::Instant, rizu::Runnable> due;
    bool stopping = false;
    Pool& pool;
    std::thread thread;

    // The timer thread starts with the first timer.
    explicit Timers(Pool& p) : pool(p) {}

    ~Timers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void add(rizu::Instant at, rizu::Runnable runnable)
    {
        bool earliest = false;
        {
            std::lock_guard lock(mutex);
            const auto added = due.emplace(at, std::move(runnable));
            earliest = added == due.begin();
            if (!thread.joinable() && !stopping)
                thread = std::thread([this] { work(); });
        }
        // The thread sleeps until the earliest timer: a later one changes
        // nothing it waits for, and waking it would cost a wake-up for each
        // timer added.
        if (earliest)
            changed.notify_one();
    }

    void work()
    {
        pthread_setname_np(pthread_self(), "rizu-timers");
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (due.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = due.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                changed.wait_until(lock, first->first);
                continue;
            }
            rizu::Runnable runnable = std::move(first->second);
            due.erase(first);
            pool.push(std::move(runnable), 1);
        }
    }
};

LinuxDispatcher::LinuxDispatcher(std::function<void()> wake, std::size_t workers)
    : m_main_thread(std::this_thread::get_id()), m_wake(std::move(wake)),
      m_queues(std::make_shared<PriorityQueueState>()),
      m_sender(std::make_unique<PriorityQueueSender>(m_queues)), m_receiver(m_queues)
{
    if (workers == 0)
        workers = std::max(2u, std::thread::hardware_concurrency());
    m_pool = std::make_shared<Pool>(workers);
    m_timers = std::make_unique<Timers>(*m_pool);
}

LinuxDispatcher::~LinuxDispatcher()
{
    m_timers.reset();
    m_pool->stop();
}

bool LinuxDispatcher::is_main_thread() { return std::this_thread::get_id() == m_main_thread; }

void LinuxDispatcher::dispatch(rizu::Runnable runnable, rizu::Priority priority)
{
    switch (priority) {
    case rizu::Priority::High:
        m_pool->push(std::move(runnable), 0);
        return;
    case rizu::Priority::Medium:
        m_pool->push(std::move(runnable), 1);
        return;
    case rizu::Priority::Low:
        m_pool->push(std::move(runnable), 2);
        return;
    case rizu::Priority::RealtimeAudio:
        break;
    }
    xstd::panic("RealtimeAudio priority should use spawn_realtime, not dispatch");
}

void LinuxDispatcher::dispatch_on_main_thread(rizu::Runnable runnable, rizu::Priority priority)
{
    if (!m_sender->send(std::move(runnable), priority))
        return;
    if (!m_wake_posted.exchange(true))
        m_wake();
}

void LinuxDispatcher::dispatch_after(rizu::Duration delay, rizu::Runnable runnable)
{
    m_timers->add(std::chrono::steady_clock::now() + std::max(delay, rizu::Duration::zero()), std::move(runnable));
}

void LinuxDispatcher::spawn_realtime(std::move_only_function<void()> work)
{
    std::thread([work = std::move(work)]() mutable {
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        // Without the right to real-time scheduling the work still runs.
        if (int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); error != 0)
            XLOG_ERROR(linux_dispatcher_log, "thread priority: error {}", error);
        work();
    }).detach();
}

bool LinuxDispatcher::run_task_turn()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    for (;;) {
        if (duration_cast<milliseconds>(steady_clock::now() - start).count() > 9) {
            XLOG_DEBUG(linux_dispatcher_log, "foreground task timeout reached");
            return true;
        }
        PriorityQueueReceiver receiver(m_receiver);
        auto popped = receiver.pop();
        if (!popped.runnable) {
            m_wake_posted.store(false);
            // A runnable queued between the pop and the store found the flag
            // still set and posted nothing: look once more.
            PriorityQueueReceiver again(m_receiver);
            popped = again.pop();
            if (!popped.runnable)
                return false;
            m_wake_posted.store(true);
        }
        run_unless_closed(std::move(*popped.runnable));
    }
}

void LinuxDispatcher::wake_again() { m_wake(); }

} // namespace rizu_linux
