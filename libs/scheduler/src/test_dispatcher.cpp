/*
 * Simulates a platform's queues, timers and clock under one mutex, so that tests decide what runs
 * and when. Dispatched runnables join a main-thread or background queue, and due timers move to
 * the back of the background queue before the next runnable is picked. A runnable is taken under
 * the mutex but run or dropped after it is released, because it may dispatch again. After
 * shut_down, new runnables are dropped on the main thread at once, or handed over through a
 * process-wide list when they come from another thread.
 */
#include <scheduler/test_dispatcher.hpp>

#include <algorithm>
#include <utility>
#include <vector>

#include <xstd/panic.hpp>

namespace rizu_test {

namespace {

// The indices follow the order in which tick scans m_main, so 0 is served first.
std::size_t queue_index(rizu::Priority priority)
{
    switch (priority) {
    case rizu::Priority::High:
        return 0;
    case rizu::Priority::Medium:
        return 1;
    case rizu::Priority::Low:
        return 2;
    case rizu::Priority::RealtimeAudio:
        break;
    }
    xstd::panic("RealtimeAudio priority should use spawn_realtime, not dispatch");
}

// Main-thread runnables queued from another thread after their dispatcher
// shut down, with the thread that may drop them. Never destroyed: what is
// left at exit stays reachable instead of running after other statics.
struct LateRunnables {
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, rizu::Runnable>> runnables;
};

LateRunnables& late_runnables()
{
    static auto* late = new LateRunnables;
    return *late;
}

} // namespace

TestDispatcher::TestDispatcher()
    : m_main_thread(std::this_thread::get_id()),
      // An arbitrary fixed start keeps simulated times readable and far from 0.
      m_now(rizu::Instant(std::chrono::hours(24)))
{
}

bool TestDispatcher::is_main_thread()
{
    return std::this_thread::get_id() == m_main_thread;
}

void TestDispatcher::dispatch(rizu::Runnable runnable, rizu::Priority priority)
{
    // Called just for its panic on RealtimeAudio; background work shares one first-in, first-out
    // queue whatever its priority.
    queue_index(priority);
    {
        std::lock_guard lock(m_mutex);
        if (!m_shut_down) {
            m_background.push_back(std::move(runnable));
            return;
        }
    }
    drop_after_shut_down(std::move(runnable));
}

void TestDispatcher::dispatch_on_main_thread(rizu::Runnable runnable, rizu::Priority priority)
{
    auto index = queue_index(priority);
    {
        std::lock_guard lock(m_mutex);
        if (!m_shut_down) {
            m_main[index].push_back(std::move(runnable));
            return;
        }
    }
    drop_after_shut_down(std::move(runnable));
}

void TestDispatcher::dispatch_after(rizu::Duration delay, rizu::Runnable runnable)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_shut_down) {
            // A negative delay counts as zero, so no deadline lies before the current time. Timers
            // with equal deadlines keep the order they were added in, as multimap inserts equal
            // keys at the end of their range.
            m_timers.emplace(m_now + std::max(delay, rizu::Duration::zero()), std::move(runnable));
            return;
        }
    }
    drop_after_shut_down(std::move(runnable));
}

// Call with m_mutex released: dropping a runnable can cancel the task awaiting it, whose schedule
// comes back into this dispatcher.
void TestDispatcher::drop_after_shut_down(rizu::Runnable runnable)
{
    // On the main thread it is dropped as this returns. Dropped on another
    // thread, it could free the last hold on a main-thread task, whose frame
    // that thread may not touch; kept here, it would keep this dispatcher,
    // and all it holds, for good.
    if (is_main_thread())
        return;
    auto& late = late_runnables();
    std::lock_guard lock(late.mutex);
    late.runnables.emplace_back(m_main_thread, std::move(runnable));
}

void TestDispatcher::spawn_realtime(std::move_only_function<void()> work)
{
    // No thread is started; the work waits in the background queue like any other runnable.
    dispatch(rizu::Runnable::from_fn(std::move(work)), rizu::Priority::High);
}

rizu::Instant TestDispatcher::now()
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

// The caller must hold m_mutex. A deadline equal to m_now is due: with the clock at 10 and timers
// at 8, 10 and 12, the first two move behind the background work already queued and the third
// stays.
void TestDispatcher::fire_due_timers_locked()
{
    while (!m_timers.empty() && m_timers.begin()->first <= m_now) {
        m_background.push_back(std::move(m_timers.begin()->second));
        m_timers.erase(m_timers.begin());
    }
}

bool TestDispatcher::tick()
{
    rizu::Runnable next;
    {
        std::lock_guard lock(m_mutex);
        fire_due_timers_locked();
        for (auto& queue : m_main) {
            if (!queue.empty()) {
                next = std::move(queue.front());
                queue.pop_front();
                break;
            }
        }
        if (!next && !m_background.empty()) {
            next = std::move(m_background.front());
            m_background.pop_front();
        }
    }
    if (!next)
        return false;
    // A runnable whose executor is closed is dropped instead of run, but still counts as progress,
    // so run_until_parked goes on to the next one.
    if (!next.meta().is_closed())
        next.run();
    return true;
}

// Like tick, but leaves m_main untouched, so park can make progress without running main-thread
// work inside a blocking wait.
bool TestDispatcher::tick_background()
{
    rizu::Runnable next;
    {
        std::lock_guard lock(m_mutex);
        fire_due_timers_locked();
        if (m_background.empty())
            return false;
        next = std::move(m_background.front());
        m_background.pop_front();
    }
    if (!next.meta().is_closed())
        next.run();
    return true;
}

void TestDispatcher::shut_down()
{
    // Repeats until a pass finds nothing, since dropping one batch can queue more. Each batch is
    // destroyed at the end of its pass.
    for (;;) {
        std::array<std::deque<rizu::Runnable>, 3> main;
        std::deque<rizu::Runnable> background;
        std::multimap<rizu::Instant, rizu::Runnable> timers;
        std::vector<rizu::Runnable> late;
        {
            std::lock_guard lock(m_mutex);
            m_shut_down = true;
            main.swap(m_main);
            background.swap(m_background);
            timers.swap(m_timers);
        }
        if (is_main_thread()) {
            auto& all = late_runnables();
            std::lock_guard lock(all.mutex);
            std::erase_if(all.runnables, [&](auto& entry) {
                // Entries are matched by thread and not by dispatcher, so this also takes what was
                // left for another TestDispatcher created on the same thread.
                if (entry.first != m_main_thread)
                    return false;
                late.push_back(std::move(entry.second));
                return true;
            });
        }
        if (background.empty() && timers.empty() && late.empty() &&
            std::all_of(main.begin(), main.end(), [](const auto& queue) { return queue.empty(); }))
            return;
        // Dropped outside the locks: a dropped task may wake another.
    }
}

void TestDispatcher::run_until_parked()
{
    while (tick()) {
    }
}

void TestDispatcher::advance_clock(rizu::Duration by)
{
    {
        std::lock_guard lock(m_mutex);
        // The clock jumps straight to its final value before anything runs. From 10, advancing by
        // 5 runs timers due at 12 and 14 with now() at 15 for both, and a delay of 2 requested by
        // either ends at 17, beyond this call.
        m_now += by;
    }
    run_until_parked();
}

bool TestDispatcher::advance_clock_to_next_timer()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_timers.empty())
            return false;
        // The next timer may already be due, for example after a zero delay, and the clock must
        // not go back.
        m_now = std::max(m_now, m_timers.begin()->first);
    }
    run_until_parked();
    return true;
}

bool TestDispatcher::park(rizu::Parker& parker, std::optional<rizu::Instant> deadline)
{
    while (true) {
        // Checked again after each single background runnable, so the wait ends as soon as one of
        // them unparks it and the rest stay queued.
        if (parker.try_take())
            return true;
        if (tick_background())
            continue;
        {
            std::lock_guard lock(m_mutex);
            // With a deadline of 20, a timer at 15 or 20 moves the clock to its own time and is
            // fired in the next round. A timer at 25 stays pending: the clock stops at 20 and the
            // wait ends.
            bool timer_due = !m_timers.empty() && (!deadline || m_timers.begin()->first <= *deadline);
            if (timer_due) {
                m_now = std::max(m_now, m_timers.begin()->first);
                continue;
            }
            if (deadline) {
                m_now = std::max(m_now, *deadline);
                break;
            }
        }
        // Nothing simulated is left; only a real thread can wake us now. A
        // wait that nothing ends is a deadlock in the test: stop it loudly.
        if (parker.park_until(std::chrono::steady_clock::now() + std::chrono::seconds(30)))
            return true;
        xstd::panic("TestDispatcher: a blocking wait has nothing left that could end it");
    }
    return parker.try_take();
}

std::size_t TestDispatcher::main_thread_queued()
{
    std::lock_guard lock(m_mutex);
    return m_main[0].size() + m_main[1].size() + m_main[2].size();
}

// Due timers are not counted here until a tick or a park moves them over; until then they show up
// in pending_timers.
std::size_t TestDispatcher::background_queued()
{
    std::lock_guard lock(m_mutex);
    return m_background.size();
}

std::size_t TestDispatcher::pending_timers()
{
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

// Picks in the same order as tick, but fires no timers and does not look at whether the executor
// is closed. The caller decides whether and when to run the result.
std::optional<rizu::Runnable> TestDispatcher::take_main_thread_runnable()
{
    std::lock_guard lock(m_mutex);
    for (auto& queue : m_main) {
        if (!queue.empty()) {
            auto next = std::move(queue.front());
            queue.pop_front();
            return next;
        }
    }
    return std::nullopt;
}

} // namespace rizu_test
