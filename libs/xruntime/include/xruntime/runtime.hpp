#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "scheduler/oneshot.hpp"
#include "scheduler/task.hpp"
#include "xstd/panic.hpp"

namespace xruntime {

namespace detail {
class WorkerPool;
class BlockingPool;
} // namespace detail

// The asynchronous runtime of database and network work: rizu tasks run on
// its own pool of worker threads, beside the framework's executors, and
// blocking calls (files, SQLite) run on a separate pool that grows on demand.
// Futures spawned here must not touch entities or other main-thread state.
// Dropping a returned task cancels the work at its next suspension. Destroying
// the runtime drops the runnables still queued. Any thread may spawn.
class Runtime {
public:
    // Stops the process with "runtime should be initialized" when the threads
    // cannot be started.
    explicit Runtime(std::size_t workers);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    template <typename T>
    rizu::Task<T> spawn(rizu::Task<T> future, std::source_location at = std::source_location::current()) const
    {
        return rizu::spawn_on(m_schedule, std::move(future), at);
    }

    // Runs a blocking call on the blocking pool; its task completes with the
    // call's result. Dropping the task drops the result, not the call.
    template <typename F, typename R = std::invoke_result_t<F>>
    rizu::Task<R> spawn_blocking(F work) const
    {
        auto [sender, receiver] = rizu::oneshot::channel<rizu::detail::Stored<R>>();
        post_blocking([work = std::move(work), sender = std::move(sender)]() mutable {
            if constexpr (std::is_void_v<R>) {
                work();
                sender.send(rizu::Unit{});
            } else {
                sender.send(work());
            }
        });
        return wait_blocking<R>(std::move(receiver));
    }

    std::size_t workers() const;

private:
    void post_blocking(std::move_only_function<void()> work) const;

    template <typename R>
    static rizu::Task<R> wait_blocking(rizu::oneshot::Receiver<rizu::detail::Stored<R>> receiver)
    {
        auto value = co_await receiver;
        if (!value)
            xstd::panic("the blocking pool dropped a call");
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*value);
    }

    std::shared_ptr<detail::WorkerPool> m_workers;
    std::shared_ptr<rizu::TaskScheduler> m_schedule;
    std::unique_ptr<detail::BlockingPool> m_blocking;
};

} // namespace xruntime
