#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include <scheduler/runnable.hpp>
#include <xstd/panic.hpp>

namespace rizu {

// The value of a task that produces nothing.
struct Unit {
    bool operator==(const Unit&) const = default;
};

template <typename T>
class Task;

// Where the runnables of spawned tasks go: the main-thread queue, a worker
// pool, or the queue of a blocking wait. Implement it to run tasks on a pool of
// your own and spawn onto it with spawn_on.
class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;
    virtual void schedule(Runnable runnable) = 0;
};

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

class TaskHeader;

// A counted reference to a spawned task that schedules it again when woken.
// Leaf awaitables (timers, channels, task handles) store one while pending.
class Waker {
public:
    Waker() = default;
    explicit Waker(TaskHeader* task);
    Waker(const Waker& other) : Waker(other.m_task) {}
    Waker(Waker&& other) noexcept : m_task(std::exchange(other.m_task, nullptr)) {}
    Waker& operator=(Waker other) noexcept
    {
        std::swap(m_task, other.m_task);
        return *this;
    }
    ~Waker();

    explicit operator bool() const { return m_task != nullptr; }
    void wake() const;
    bool same_task(const Waker& other) const { return m_task == other.m_task; }

private:
    friend class TaskHeader;
    TaskHeader* m_task = nullptr;
};

// The shared block of one spawned task: its coroutine frame, its state and the
// waker of whoever awaits it. Runnables, wakers and the Task handle each hold a
// reference. The frame is only ever resumed or destroyed by a runnable run on
// the task's own scheduler (or, for a local task, checked to be its thread).
class TaskHeader : public RunnableTarget {
public:
    TaskHeader(std::coroutine_handle<> root, RunnableMeta meta,
               std::shared_ptr<TaskScheduler> scheduler,
               std::optional<std::thread::id> owner);

    // Hands the first runnable to the scheduler.
    void start();
    // Schedules the task again unless it is scheduled, finished or cancelled;
    // a wake while it runs reschedules it after the current poll. Any thread.
    void wake();
    // The Task handle was dropped: the future is dropped unpolled at its next
    // run, on the task's own scheduler. A finished task's output is dropped.
    void cancel();
    // The Task handle was given up without cancelling.
    void detach();
    // A task this one awaits can never end (its runnable was dropped unrun):
    // this one can never resume either, so it is dropped at its next run, on
    // its own scheduler, as if cancelled. Any thread.
    void abandon();

    bool is_complete();
    // Registers the waker of the awaiting task; false when already complete.
    bool register_awaiter(Waker waker);

    void run() override;
    void dropped_unrun() override;
    const RunnableMeta& meta() const override { return m_meta; }

    // Records where the running task is suspended and returns its waker.
    static Waker current_waker(std::coroutine_handle<> suspended);

protected:
    ~TaskHeader() override;
    // Moves the output out of the finished frame (called with m_mutex held).
    virtual void store_output() = 0;
    virtual void drop_output() = 0;

    std::coroutine_handle<> m_root;
    std::mutex m_mutex;

private:
    void schedule();
    void destroy_frame();
    static void abandon(Waker awaiter);
    void check_thread(const char* verb) const;

    std::coroutine_handle<> m_resume;
    RunnableMeta m_meta;
    std::shared_ptr<TaskScheduler> m_scheduler;
    std::optional<std::thread::id> m_owner;
    Waker m_awaiter;
    bool m_scheduled = false;
    bool m_running = false;
    bool m_woken = false;
    bool m_completed = false;
    bool m_closed = false;
    bool m_cancelled = false;
    bool m_handle_alive = true;
};

inline Waker::Waker(TaskHeader* task) : m_task(task)
{
    if (m_task)
        m_task->add_ref();
}
inline Waker::~Waker()
{
    if (m_task)
        m_task->release();
}
inline void Waker::wake() const
{
    if (m_task)
        m_task->wake();
}

struct PromiseBase {
    std::coroutine_handle<> m_continuation;
    // What escaped the body; it is rethrown to whoever awaits the task.
    std::exception_ptr m_failure;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
        {
            if (auto next = h.promise().m_continuation)
                return next;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { m_failure = std::current_exception(); }
};

[[noreturn]] void panic_unobserved_failure(const std::exception_ptr& failure);

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> m_value;
    Task<T> get_return_object();
    void return_value(T value) { m_value.emplace(std::move(value)); }
};

template <>
struct Promise<void> : PromiseBase {
    std::optional<Unit> m_value;
    Task<void> get_return_object();
    void return_void() { m_value.emplace(); }
};

template <typename T>
class SpawnedTask final : public TaskHeader {
public:
    using TaskHeader::TaskHeader;

    // The output, once; none when not complete or already taken. Rethrows
    // what escaped the task's body.
    std::optional<Stored<T>> take_output()
    {
        std::exception_ptr failure;
        std::optional<Stored<T>> output;
        {
            std::lock_guard lock(m_mutex);
            failure = std::exchange(m_failure, nullptr);
            output = std::exchange(m_output, std::nullopt);
        }
        if (failure)
            std::rethrow_exception(failure);
        return output;
    }

private:
    void store_output() override
    {
        auto frame = std::coroutine_handle<Promise<T>>::from_address(m_root.address());
        m_failure = std::exchange(frame.promise().m_failure, nullptr);
        m_output = std::move(frame.promise().m_value);
    }
    void drop_output() override
    {
        std::exception_ptr failure;
        std::optional<Stored<T>> output;
        {
            std::lock_guard lock(m_mutex);
            failure = std::exchange(m_failure, nullptr);
            output = std::exchange(m_output, std::nullopt);
        }
        // Nobody will see it: a fault must not vanish with the task.
        if (failure)
            panic_unobserved_failure(failure);
    }

    std::optional<Stored<T>> m_output;
    std::exception_ptr m_failure;
};

[[noreturn]] void panic_polled_after_completion();
[[noreturn]] void panic_empty_task();

struct TaskAccess;

} // namespace detail

// A counted handle that schedules a pending task again. A leaf awaitable takes
// one from current_waker in await_suspend, stores it, and wakes it from any
// thread when its value arrives; it never resumes the coroutine itself.
using Waker = detail::Waker;

// The waker of the task being run on this thread; `suspended` is where it will
// resume. Stops the process outside of a spawned task.
inline Waker current_waker(std::coroutine_handle<> suspended)
{
    return detail::TaskHeader::current_waker(suspended);
}

// The handle of a future: a coroutine that has not started yet, a spawned
// task, or a value that is already there (`Task::ready`). One type serves every
// asynchronous operation of the program.
//
// A coroutine returning Task<T> starts suspended. Awaiting it runs it inline as
// part of the awaiting task; spawning it on an executor starts it as a task of
// its own. Dropping the handle of a spawned task cancels it: its frame is
// destroyed at its next suspension, never while it runs, and on its own
// executor's thread. `detach()` lets it run to its end unobserved. A task that
// can never end, because its executor dropped it unrun (at shut-down), takes
// the task awaiting it along, and so on up the chain, each dropped on its own
// executor: otherwise the two would hold each other for good. Awaiting
// yields the output once; awaiting again stops the process. An exception that
// escapes a task's body is rethrown to the task that awaits it; when nobody
// can await it any more (detached or dropped), the process stops with
// "an exception escaped a task: " and its text.
//
// Never write a capturing lambda as a coroutine: its captures die with the
// lambda object. Pass state as parameters of a coroutine function instead.
template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using value_type = T;

    Task() = default;
    // A task that is complete with `value`; awaiting it dispatches nothing.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    static Task ready(U value)
    {
        Task task;
        task.m_ready.emplace(std::move(value));
        task.m_kind = Kind::Ready;
        return task;
    }
    static Task ready()
        requires std::is_void_v<T>
    {
        Task task;
        task.m_ready.emplace();
        task.m_kind = Kind::Ready;
        return task;
    }

    Task(Task&& other) noexcept { take(std::move(other)); }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            take(std::move(other));
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Lets a spawned task run to its end; its output is dropped. A task that
    // was never spawned is dropped.
    void detach()
    {
        if (m_kind == Kind::Spawned) {
            m_spawned->detach();
            m_spawned->release();
            m_spawned = nullptr;
            m_kind = Kind::Empty;
            return;
        }
        reset();
    }

    bool is_spawned() const { return m_kind == Kind::Spawned; }
    bool is_ready() const { return m_kind == Kind::Ready; }
    bool is_empty() const { return m_kind == Kind::Empty; }
    // True once the output can be taken without suspending.
    bool is_complete() const
    {
        switch (m_kind) {
        case Kind::Ready:
            return true;
        case Kind::Spawned:
            return m_spawned->is_complete();
        case Kind::Lazy:
            return m_lazy.done();
        case Kind::Empty:
            return false;
        }
        return false;
    }

    struct Awaiter {
        Task& task;

        bool await_ready() { return task.is_complete(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting)
        {
            if (task.m_kind == Kind::Lazy) {
                task.m_lazy.promise().m_continuation = awaiting;
                return task.m_lazy;
            }
            if (task.m_kind != Kind::Spawned)
                detail::panic_empty_task();
            auto waker = detail::TaskHeader::current_waker(awaiting);
            if (!task.m_spawned->register_awaiter(std::move(waker)))
                return awaiting;
            return std::noop_coroutine();
        }
        T await_resume() { return task.take_output(); }
    };
    Awaiter operator co_await() & { return Awaiter{*this}; }
    Awaiter operator co_await() && { return Awaiter{*this}; }

private:
    friend struct detail::Promise<T>;
    friend struct detail::TaskAccess;
    enum class Kind : std::uint8_t { Empty, Ready, Lazy, Spawned };

    explicit Task(std::coroutine_handle<promise_type> lazy) : m_kind(Kind::Lazy), m_lazy(lazy) {}
    explicit Task(detail::SpawnedTask<T>* spawned) : m_kind(Kind::Spawned), m_spawned(spawned) {}

    T take_output()
    {
        std::optional<detail::Stored<T>> value;
        switch (m_kind) {
        case Kind::Ready:
            value = std::exchange(m_ready, std::nullopt);
            break;
        case Kind::Lazy:
            if (auto failure = std::exchange(m_lazy.promise().m_failure, nullptr))
                std::rethrow_exception(failure);
            value = std::exchange(m_lazy.promise().m_value, std::nullopt);
            break;
        case Kind::Spawned:
            value = m_spawned->take_output();
            break;
        case Kind::Empty:
            detail::panic_empty_task();
        }
        if (!value)
            detail::panic_polled_after_completion();
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }

    void take(Task&& other)
    {
        m_kind = std::exchange(other.m_kind, Kind::Empty);
        m_ready = std::exchange(other.m_ready, std::nullopt);
        m_lazy = std::exchange(other.m_lazy, nullptr);
        m_spawned = std::exchange(other.m_spawned, nullptr);
    }

    void reset()
    {
        switch (std::exchange(m_kind, Kind::Empty)) {
        case Kind::Ready:
            m_ready.reset();
            break;
        case Kind::Lazy:
            std::exchange(m_lazy, nullptr).destroy();
            break;
        case Kind::Spawned:
            m_spawned->cancel();
            std::exchange(m_spawned, nullptr)->release();
            break;
        case Kind::Empty:
            break;
        }
    }

    Kind m_kind = Kind::Empty;
    std::optional<detail::Stored<T>> m_ready;
    std::coroutine_handle<promise_type> m_lazy;
    detail::SpawnedTask<T>* m_spawned = nullptr;
};

namespace detail {

template <typename T>
Task<T> Promise<T>::get_return_object()
{
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object()
{
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

// How executors turn a Task into a spawned one.
struct TaskAccess {
    template <typename T>
    static Task<T> spawn(Task<T> task, RunnableMeta meta, std::shared_ptr<TaskScheduler> scheduler,
                         std::optional<std::thread::id> owner)
    {
        if (task.m_kind != Task<T>::Kind::Lazy)
            return task;
        auto lazy = std::exchange(task.m_lazy, nullptr);
        task.m_kind = Task<T>::Kind::Empty;
        auto* spawned =
            new SpawnedTask<T>(lazy, std::move(meta), std::move(scheduler), std::move(owner));
        // One reference for the handle; start() takes one for the runnable.
        spawned->start();
        return Task<T>(spawned);
    }
};

} // namespace detail

// The text of an exception that escaped a task: its what() when it has one.
std::string task_failure_text(const std::exception_ptr& failure);

// Spawns `future` as a task whose runnables go to `scheduler` (for executors
// of other pools). A bound task may only run and be dropped on this thread.
template <typename T>
Task<T> spawn_on(std::shared_ptr<TaskScheduler> scheduler, Task<T> future,
                 std::source_location at = std::source_location::current(),
                 bool bind_to_this_thread = false)
{
    std::optional<std::thread::id> owner;
    if (bind_to_this_thread)
        owner = std::this_thread::get_id();
    return detail::TaskAccess::spawn(std::move(future), RunnableMeta{at, nullptr},
                                     std::move(scheduler), owner);
}

} // namespace rizu
