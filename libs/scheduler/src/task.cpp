/*
 * Runs a coroutine as a task that is scheduled, resumed, woken and finally closed through flags
 * guarded by one mutex. Starting or waking a task hands a Runnable to its scheduler; run then
 * resumes the innermost suspended coroutine and decides from the flags whether the task completed,
 * was cancelled, must be scheduled again or stays idle until a wake. Completion wakes the awaiting
 * task, while closing without an output cancels it. Schedulers, wakers and frame destructors are
 * called with the mutex released, because they can lead back into these methods.
 */
#include <scheduler/task.hpp>

#include <fmt/format.h>

namespace rizu::detail {

namespace {

// The task whose runnable this thread is running, so that leaf awaitables can
// take its waker.
thread_local TaskHeader* t_current_task = nullptr;

} // namespace

TaskHeader::TaskHeader(std::coroutine_handle<> root, RunnableMeta meta,
                       std::shared_ptr<TaskScheduler> scheduler,
                       std::optional<std::thread::id> owner)
    : m_root(root), m_resume(root), m_meta(std::move(meta)), m_scheduler(std::move(scheduler)),
      m_owner(owner)
{
}

TaskHeader::~TaskHeader()
{
    // Reached with a live frame only when the task was detached and every
    // waker of it went away without waking it.
    if (m_root)
        destroy_frame();
}

void TaskHeader::start()
{
    {
        std::lock_guard lock(m_mutex);
        // Set before the runnable is handed over, so a wake that arrives before the first run does
        // not queue a second one.
        m_scheduled = true;
    }
    schedule();
}

void TaskHeader::schedule()
{
    // The queued Runnable needs a reference of its own, since the handle may go away before it
    // runs.
    add_ref();
    m_scheduler->schedule(Runnable(this));
}

void TaskHeader::wake()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        if (m_running) {
            // A running task is not queued again at once, as another thread could then resume it
            // during this step. Any number of wakes during one step leave a single mark, which run
            // turns into one new schedule.
            m_woken = true;
            return;
        }
        if (m_scheduled)
            return;
        m_scheduled = true;
    }
    schedule();
}

// Does not destroy the frame itself. An idle task is scheduled once more, so that run finds
// m_cancelled and destroys the frame where the scheduler runs it; a queued or running task is left
// to the run already due. A completed task has just its output to drop.
void TaskHeader::cancel()
{
    // Declared outside the locked block so that the waker taken from m_awaiter is destroyed after
    // the mutex is released.
    Waker awaiter;
    bool completed = false;
    {
        std::lock_guard lock(m_mutex);
        m_handle_alive = false;
        std::swap(awaiter, m_awaiter);
        completed = m_completed;
        if (!completed) {
            if (m_closed)
                return;
            m_cancelled = true;
            if (m_scheduled || m_running)
                return;
            m_scheduled = true;
        }
    }
    if (completed)
        drop_output();
    else
        schedule();
}

void TaskHeader::detach()
{
    Waker awaiter;
    bool completed = false;
    {
        std::lock_guard lock(m_mutex);
        m_handle_alive = false;
        std::swap(awaiter, m_awaiter);
        completed = m_completed;
    }
    if (completed)
        drop_output();
}

bool TaskHeader::is_complete()
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

// Returns false when the output is already there and no wake will follow. A later registration
// replaces the earlier waker.
bool TaskHeader::register_awaiter(Waker waker)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_completed)
            return false;
        if (!m_closed) {
            std::swap(m_awaiter, waker);
            return true;
        }
    }
    // Closed without an output: the awaiting task would wait for good.
    abandon(std::move(waker));
    return true;
}

// Cancels a task whose awaited task closed without an output. It leaves m_awaiter in place, so
// that closing this task abandons its own awaiter in turn: if A awaits B and B awaits C, dropping
// C's runnable ends B and then A.
void TaskHeader::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_cancelled)
            return;
        m_cancelled = true;
        if (m_scheduled || m_running)
            return;
        m_scheduled = true;
    }
    schedule();
}

void TaskHeader::abandon(Waker awaiter)
{
    if (awaiter.m_task)
        awaiter.m_task->abandon();
}

void TaskHeader::run()
{
    Waker abandoned;
    {
        std::lock_guard lock(m_mutex);
        m_scheduled = false;
        if (m_closed)
            return;
        if (!m_cancelled) {
            m_running = true;
        } else {
            m_closed = true;
            std::swap(abandoned, m_awaiter);
        }
    }
    // Still false only when the task was cancelled before this step, so the frame is destroyed
    // without being resumed.
    if (!m_running) {
        destroy_frame();
        abandon(std::move(abandoned));
        return;
    }

    check_thread("polled");
    // The previous task is put back afterwards because runs can nest: a task that blocks in
    // PlatformScheduler::block runs other tasks on the same thread.
    TaskHeader* previous = std::exchange(t_current_task, this);
    m_resume.resume();
    t_current_task = previous;

    Waker awaiter;
    bool completed = false;
    bool drop_frame = false;
    bool reschedule = false;
    bool drop_unobserved_output = false;
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        // Tested before m_cancelled, so a task that finishes in the very step in which it was
        // cancelled still counts as completed. Its output is then dropped if the handle is gone.
        if (m_root.done()) {
            store_output();
            completed = m_completed = m_closed = true;
            drop_unobserved_output = !m_handle_alive;
            std::swap(awaiter, m_awaiter);
            drop_frame = true;
        } else if (m_cancelled) {
            m_closed = true;
            drop_frame = true;
            std::swap(awaiter, m_awaiter);
        } else if (m_woken) {
            m_woken = false;
            m_scheduled = true;
            reschedule = true;
        }
    }
    // The frame goes before the awaiter is woken, so its locals are destroyed by the time the
    // awaiting task continues.
    if (drop_frame)
        destroy_frame();
    if (drop_unobserved_output)
        drop_output();
    if (completed)
        awaiter.wake();
    else if (drop_frame)
        abandon(std::move(awaiter));
    if (reschedule)
        schedule();
}

void TaskHeader::dropped_unrun()
{
    // The dispatcher gave up this runnable: the task can never run again, nor
    // can whoever awaits it.
    Waker awaiter;
    {
        std::lock_guard lock(m_mutex);
        m_scheduled = false;
        if (m_closed)
            return;
        m_closed = true;
        std::swap(awaiter, m_awaiter);
    }
    destroy_frame();
    abandon(std::move(awaiter));
}

void TaskHeader::destroy_frame()
{
    if (!m_root)
        return;
    // Once its executor is closed (the application is going), a local task
    // whose last runnable is dropped on another thread is left as it is: its
    // frame holds state of the owning thread that only that thread may touch.
    if (m_meta.is_closed() && m_owner && *m_owner != std::this_thread::get_id()) {
        m_root = nullptr;
        m_resume = nullptr;
        return;
    }
    check_thread("dropped");
    // m_root is cleared before the destroy call, so a destructor in the frame that leads back here
    // finds nothing left to destroy.
    std::exchange(m_root, nullptr).destroy();
    m_resume = nullptr;
}

void TaskHeader::check_thread(const char* verb) const
{
    if (m_owner && *m_owner != std::this_thread::get_id()) {
        const auto& at = m_meta.location;
        xstd::panic(fmt::format(
            "local task {} by a thread that didn't spawn it. Task spawned at {}:{}:{}", verb,
            at.file_name(), at.line(), at.column()));
    }
}

// Also records which coroutine suspended. With nested coroutines that is the innermost one, so the
// next run continues there, while m_root still serves to test for completion and to destroy the
// frame.
Waker TaskHeader::current_waker(std::coroutine_handle<> suspended)
{
    if (!t_current_task)
        xstd::panic("a spawned task was awaited outside of any task");
    t_current_task->m_resume = suspended;
    return Waker(t_current_task);
}

void panic_unobserved_failure(const std::exception_ptr& failure)
{
    xstd::panic(fmt::format("an exception escaped a task: {}", task_failure_text(failure)));
}

void panic_polled_after_completion()
{
    xstd::panic("Task polled after completion");
}

void panic_empty_task()
{
    xstd::panic("awaited an empty Task");
}

} // namespace rizu::detail

namespace rizu {

namespace {

class FnRunnable final : public detail::RunnableTarget {
public:
    FnRunnable(std::move_only_function<void()> fn, RunnableMeta meta)
        : m_fn(std::move(fn)), m_meta(std::move(meta))
    {
    }
    // Moves the function out first, so its captures are destroyed as soon as the call ends, even
    // if the runnable lives on. It can run once.
    void run() override { std::exchange(m_fn, nullptr)(); }
    const RunnableMeta& meta() const override { return m_meta; }

private:
    std::move_only_function<void()> m_fn;
    RunnableMeta m_meta;
};

} // namespace

Runnable Runnable::from_fn(std::move_only_function<void()> fn, RunnableMeta meta)
{
    return Runnable(new FnRunnable(std::move(fn), std::move(meta)));
}

// The failure must not be null, as rethrow_exception requires one. The text is copied out before
// the exception is released.
std::string task_failure_text(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

} // namespace rizu
