/*
 * Lets a thread block on tasks while it keeps running them, and passes the other scheduling calls
 * on to the dispatcher. To block, each future is wrapped in a task that belongs to the calling
 * thread and to a private queue. Waking a wrapper pushes a runnable there and unparks the thread,
 * which drains the queue and parks again until all wrappers are complete or the dispatcher's park
 * returns false.
 */
#include <scheduler/platform_scheduler.hpp>

#include <deque>

namespace rizu {

void Parker::unpark()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag stays set until it is taken, so an unpark that comes before the wait is not
        // lost. Several unparks merge into one, so the woken thread has to drain its whole queue.
        m_notified = true;
    }
    m_wake.notify_all();
}

bool Parker::try_take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_notified, false);
}

bool Parker::park_until(std::optional<Instant> deadline)
{
    std::unique_lock lock(m_mutex);
    if (deadline)
        m_wake.wait_until(lock, *deadline, [&] { return m_notified; });
    else
        m_wake.wait(lock, [&] { return m_notified; });
    return std::exchange(m_notified, false);
}

namespace {

// The queue of the tasks a blocking wait drives on its own thread.
class BlockingQueue final : public TaskScheduler {
public:
    void schedule(Runnable runnable) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return; // the task is finished or closed: dropping its runnable is a no-op
            m_queue.push_back(std::move(runnable));
        }
        parker.unpark();
    }

    void run_queued()
    {
        while (true) {
            Runnable next;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return;
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Runs with the mutex free, because the task may wake itself or another task of this
            // queue, and schedule takes the same mutex.
            next.run();
        }
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }

    Parker parker;

private:
    std::mutex m_mutex;
    std::deque<Runnable> m_queue;
    bool m_closed = false;
};

Task<void> drive(Task<void> future)
{
    co_await future;
}

} // namespace

PlatformScheduler::PlatformScheduler(std::shared_ptr<PlatformDispatcher> dispatcher)
    : m_dispatcher(std::move(dispatcher))
{
}

bool PlatformScheduler::block(Task<void> future, std::optional<Duration> limit)
{
    std::vector<Task<void>> futures;
    futures.push_back(std::move(future));
    return block(std::move(futures), limit);
}

bool PlatformScheduler::block(std::vector<Task<void>> futures, std::optional<Duration> limit)
{
    std::optional<Instant> deadline;
    if (limit) {
        auto start = now();
        // Compares against the room left instead of adding first, which could overflow. If the
        // maximum were 100 and start 90, a limit of 10 would pass and 11 would panic.
        if (*limit > Instant::max() - start)
            xstd::panic("overflow when adding duration to instant");
        deadline = start + *limit;
    }

    auto queue = std::make_shared<BlockingQueue>();
    std::vector<Task<void>> driven;
    driven.reserve(futures.size());
    for (auto& future : futures) {
        driven.push_back(detail::TaskAccess::spawn(drive(std::move(future)), RunnableMeta{}, queue,
                                                   std::this_thread::get_id()));
    }
    // True for an empty list, so block then succeeds without parking.
    auto all_complete = [&] {
        for (auto& task : driven) {
            if (!task.is_complete())
                return false;
        }
        return true;
    };

    bool finished = false;
    while (true) {
        queue->run_queued();
        if (all_complete()) {
            finished = true;
            break;
        }
        if (!m_dispatcher->park(queue->parker, deadline)) {
            // Runnables queued just as the wait ended get one last run, so a future that is ready
            // by then still counts as finished.
            queue->run_queued();
            finished = all_complete();
            break;
        }
    }

    // Unfinished futures are cancelled here, on this thread.
    driven.clear();
    // Cancelling an idle wrapper queues one more runnable, and running it here destroys the frame
    // on the thread that owns it. Once the queue is closed, late wakes from other threads are
    // discarded.
    queue->run_queued();
    queue->close();
    return finished;
}

void PlatformScheduler::schedule_on_main_thread(Runnable runnable)
{
    m_dispatcher->dispatch_on_main_thread(std::move(runnable), Priority::Medium);
}

void PlatformScheduler::schedule_background(Runnable runnable, Priority priority)
{
    m_dispatcher->dispatch(std::move(runnable), priority);
}

void PlatformScheduler::spawn_realtime(std::move_only_function<void()> work)
{
    m_dispatcher->spawn_realtime(std::move(work));
}

void PlatformScheduler::schedule_after(Duration delay, Runnable runnable)
{
    m_dispatcher->dispatch_after(delay, std::move(runnable));
}

Instant PlatformScheduler::now()
{
    return m_dispatcher->now();
}

} // namespace rizu
