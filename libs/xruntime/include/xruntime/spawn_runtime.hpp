#pragma once

#include <exception>
#include <memory>
#include <source_location>
#include <type_traits>
#include <utility>

#include "scheduler/executor.hpp"
#include "scheduler/task.hpp"
#include "xruntime/runtime.hpp"
#include "xstd/type_name.hpp"

namespace xruntime {

// The application's runtime: 5 worker threads, created once by the launch
// sequence and kept for the life of the application.
class AsyncRuntime {
public:
    static constexpr std::size_t worker_count = 5;

    AsyncRuntime() : m_runtime(std::make_shared<Runtime>(worker_count)) {}
    const Runtime& runtime() const { return *m_runtime; }
    std::shared_ptr<Runtime> shared() const { return m_runtime; }

private:
    std::shared_ptr<Runtime> m_runtime;
};

namespace detail {

// Stops the process with "the runtime reported an error: " and the text of
// what escaped a runtime task.
[[noreturn]] void panic_runtime_failure(const std::exception_ptr& failure);

// Owns the runtime task: dropping this frame drops the handle, which cancels
// the runtime work (a finished task is unaffected). An exception escaping the
// future is a fault of the runtime work, never a result for the caller.
template <typename T>
rizu::Task<T> await_runtime(rizu::Task<T> runtime_task)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await runtime_task;
            co_return;
        } else {
            co_return co_await runtime_task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    panic_runtime_failure(failure);
}

template <typename T, typename F>
rizu::Task<void> then_on_main_thread(rizu::Task<T> task, F continuation)
{
    if constexpr (std::is_void_v<T>) {
        co_await task;
        continuation();
    } else {
        continuation(co_await task);
    }
}

} // namespace detail

// Runs `future` on the runtime and hands its output back as a task of the
// framework's background executor. Dropping the returned task before it ends
// cancels the runtime work at its next suspension.
template <typename T>
rizu::Task<T> spawn_runtime(const rizu::BackgroundExecutor& background, const Runtime& runtime,
                            rizu::Task<T> future, std::source_location at = std::source_location::current())
{
    auto runtime_task = runtime.spawn(std::move(future), at);
    return background.spawn(detail::await_runtime(std::move(runtime_task)), at);
}

// As spawn_runtime, then calls `continuation` with the output on the main
// thread. The continuation must own what it uses (no captured references to
// frames that may end first).
template <typename T, typename F>
rizu::Task<void> spawn_runtime_task(const rizu::ForegroundExecutor& foreground,
                                    const rizu::BackgroundExecutor& background, const Runtime& runtime,
                                    rizu::Task<T> future, F continuation,
                                    std::source_location at = std::source_location::current())
{
    auto task = spawn_runtime(background, runtime, std::move(future), at);
    return foreground.spawn(detail::then_on_main_thread<T, F>(std::move(task), std::move(continuation)), at);
}

} // namespace xruntime

template <>
struct xstd::TypeName<xruntime::AsyncRuntime> {
    static constexpr std::string_view value = "xruntime::AsyncRuntime";
};
