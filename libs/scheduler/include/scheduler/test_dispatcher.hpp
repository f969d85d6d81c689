#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <scheduler/platform_dispatcher.hpp>

namespace rizu_test {

// A deterministic dispatcher for tests. Nothing runs until the test drives it:
// main-thread and background runnables wait in queues that run_until_parked
// empties on the calling thread (main-thread queues first, high to low), and
// delayed runnables wait for the simulated clock, which moves only through
// advance_clock (or a blocking wait that has nothing else to do). Runnables
// may be queued from any thread.
class TestDispatcher final : public rizu::PlatformDispatcher {
public:
    TestDispatcher();

    // PlatformDispatcher
    bool is_main_thread() override;
    void dispatch(rizu::Runnable runnable, rizu::Priority priority) override;
    void dispatch_on_main_thread(rizu::Runnable runnable, rizu::Priority priority) override;
    void dispatch_after(rizu::Duration delay, rizu::Runnable runnable) override;
    void spawn_realtime(std::move_only_function<void()> work) override;
    rizu::Instant now() override;
    // Runs background work and fires timers (moving the clock) until the
    // parker is unparked or the deadline is reached; main-thread runnables
    // stay queued, as they would while the real main thread is blocked. With
    // nothing simulated left and no deadline it waits for a real thread, and
    // stops the process after 30 s of nothing (a deadlocked test).
    bool park(rizu::Parker& parker, std::optional<rizu::Instant> deadline) override;

    // driving
    // Runs one queued runnable; false when none is queued.
    bool tick();
    // Runs queued runnables until none is left. Timers do not fire.
    void run_until_parked();
    // Moves the clock forward, fires the timers that came due, in deadline
    // order, and runs until parked.
    void advance_clock(rizu::Duration by);
    // Moves the clock to the next timer's deadline and fires it; false when
    // there is none.
    bool advance_clock_to_next_timer();

    // queries
    std::size_t main_thread_queued();
    std::size_t background_queued();
    std::size_t pending_timers();
    // For the end of a test: drops every queued runnable and timer unrun, and
    // what dropping them queues in turn, and from then on drops what is
    // queued at once. A task waiting in a queue holds its executor, which
    // holds this dispatcher, so nothing else would free them. What another
    // thread queues later (a worker finishing after the test) is dropped on
    // the main thread, by the next shut_down there.
    void shut_down();

    // Takes the next main-thread runnable without running it.
    std::optional<rizu::Runnable> take_main_thread_runnable();

private:
    bool tick_background();
    void drop_after_shut_down(rizu::Runnable runnable);
    void fire_due_timers_locked();

    std::mutex m_mutex;
    std::thread::id m_main_thread;
    std::array<std::deque<rizu::Runnable>, 3> m_main;
    std::deque<rizu::Runnable> m_background;
    std::multimap<rizu::Instant, rizu::Runnable> m_timers;
    rizu::Instant m_now;
    bool m_shut_down = false;
};

} // namespace rizu_test
