/*
 * Stresses tasks on a pool of real threads, where wakes, completions and cancellations overlap. In
 * each round four echo tasks wait on channels of their own and a sum task awaits them; one thread
 * drops the odd rounds while another sends to every channel. The surviving sums are then added up
 * and compared with the expected total. The pool is shut down before the live frames are counted,
 * because workers may still be freeing some.
 */
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <scheduler/oneshot.hpp>
#include <scheduler/task.hpp>

using rizu::Task;

namespace {

// A real pool, to exercise wakes, completion and cancellation racing across threads.
class ThreadPool final : public rizu::TaskScheduler {
public:
    explicit ThreadPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~ThreadPool() override { shutdown(); }

    // Runs what is queued, joins the workers and drops what is left unrun.
    void shutdown()
    {
        // A second call, such as the destructor's after an explicit shutdown, finds no threads and
        // returns.
        if (m_threads.empty())
            return;
        {
            // Setting the flag under the mutex keeps a worker from missing the notification
            // between testing its condition and going to sleep.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
        // Outlives the lock below, so the leftover runnables are destroyed with the mutex free;
        // dropping one may call schedule.
        std::deque<rizu::Runnable> left;
        {
            std::lock_guard lock(m_mutex);
            left.swap(m_queue);
        }
    }
    void schedule(rizu::Runnable runnable) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(runnable));
        }
        m_ready.notify_one();
    }

private:
    void work()
    {
        while (true) {
            rizu::Runnable next;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                // An empty queue here means the pool is stopping. While runnables remain, workers
                // go on taking them even after the flag is set.
                if (m_queue.empty())
                    return;
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next.run();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<rizu::Runnable> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

struct Tally {
    std::atomic<int> finished{0};
    std::atomic<int> frames{0};
};

struct FrameCount {
    std::shared_ptr<Tally> tally;
    explicit FrameCount(std::shared_ptr<Tally> t) : tally(std::move(t)) { tally->frames++; }
    // Hands the count over without raising it, so a frame counts once however often its parameter
    // is moved.
    FrameCount(FrameCount&& other) noexcept : tally(std::move(other.tally)) {}
    ~FrameCount()
    {
        if (tally)
            tally->frames--;
    }
};

Task<int> echo(rizu::oneshot::Receiver<int> receiver, FrameCount count)
{
    auto value = co_await receiver;
    count.tally->finished++;
    co_return value.value_or(-1);
}

// Owns its parts, so freeing this frame cancels them. They are awaited in order but run
// independently.
Task<int> sum(std::vector<Task<int>> parts, FrameCount count)
{
    int total = 0;
    for (auto& part : parts)
        total += co_await part;
    (void)count;
    co_return total;
}

} // namespace

TEST(TaskThreadsTest, WakesCompletionAndCancellationRaceSafelyAcrossThreads)
{
    ThreadPool workers(4);
    // Tasks refer to the pool; it is shut down below before it goes.
    std::shared_ptr<ThreadPool> pool(&workers, [](ThreadPool*) {});
    auto tally = std::make_shared<Tally>();
    constexpr int rounds = 200;
    int expected_sum = 0;
    std::vector<Task<int>> sums;
    std::vector<Task<int>> cancelled;
    std::vector<rizu::oneshot::Sender<int>> senders;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Task<int>> parts;
        for (int i = 0; i < 4; ++i) {
            auto [sender, receiver] = rizu::oneshot::channel<int>();
            parts.push_back(rizu::spawn_on(pool, echo(std::move(receiver), FrameCount(tally))));
            senders.push_back(std::move(sender));
            // Part i is sent the value i, so each even round adds 0 + 1 + 2 + 3 = 6, and the 100
            // even rounds make 600.
            expected_sum += round % 2 == 0 ? i : 0;
        }
        auto total = rizu::spawn_on(pool, sum(std::move(parts), FrameCount(tally)));
        // Every odd round is dropped while its parts wait: cancelling the sum
        // cancels the parts it holds.
        if (round % 2 == 0)
            sums.push_back(std::move(total));
        else
            cancelled.push_back(std::move(total));
    }
    std::thread dropper([&] { cancelled.clear(); });
    std::thread sender_thread([&] {
        // Senders were stored four per round, so i % 4 gives back the part's index.
        for (std::size_t i = 0; i < senders.size(); ++i)
            senders[i].send(static_cast<int>(i % 4));
    });
    dropper.join();
    sender_thread.join();

    int total = 0;
    for (auto& task : sums) {
        auto [done_tx, done_rx] = rizu::oneshot::channel<int>();
        struct Await {
            static Task<void> run(Task<int>* task, rizu::oneshot::Sender<int> out)
            {
                out.send(co_await *task);
            }
        };
        // The waiter keeps a pointer to the task, which stays in sums until after this loop.
        auto waiter = rizu::spawn_on(pool, Await::run(&task, std::move(done_tx)));
        // Polls until a value is present; the lambda then adds it once and returns a filled
        // optional, which ends the loop even for 0.
        while (!done_rx.try_recv().and_then([&](int v) {
            total += v;
            return std::optional<int>(v);
        }))
            std::this_thread::yield();
    }
    EXPECT_EQ(total, expected_sum);
    sums.clear();
    workers.shutdown();
    EXPECT_EQ(tally->frames.load(), 0) << "every frame was destroyed";
}
