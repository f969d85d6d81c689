#pragma once

#include <source_location>
#include <type_traits>
#include <utility>

#include "rizu/app_core.hpp"
#include "xruntime/spawn_runtime.hpp"

// The bridge from UI code to the application's runtime global.
namespace xruntime {

// Builds the runtime and installs it as the AsyncRuntime global, replacing one
// installed before. The launch sequence calls it once, before the database.
void init(rizu::App& cx);

namespace detail {

inline const Runtime& runtime_of(rizu::App& cx)
{
    return cx.global<AsyncRuntime>().runtime();
}

template <typename T, typename F>
rizu::Task<void> continue_with_app(rizu::Task<T> task, F continuation, rizu::AsyncApp app)
{
    if constexpr (std::is_void_v<T>) {
        co_await task;
        continuation(std::move(app));
    } else {
        continuation(co_await task, std::move(app));
    }
}

} // namespace detail

// Runs `future` on the runtime global and hands its output back as a task of
// the background executor; dropping that task cancels the runtime work.
template <typename T>
rizu::Task<T> spawn_runtime(rizu::App& cx, rizu::Task<T> future,
                            std::source_location at = std::source_location::current())
{
    return spawn_runtime(cx.background_executor(), detail::runtime_of(cx), std::move(future), at);
}

// The same from asynchronous code: fails with "app was released" when the
// application is gone. Main thread only.
template <typename T>
xstd::Result<rizu::Task<T>> spawn_runtime(const rizu::AsyncApp& cx, rizu::Task<T> future,
                                          std::source_location at = std::source_location::current())
{
    auto app = rizu::ok_or_app_released(cx.upgrade());
    if (!app)
        return std::unexpected(std::move(app).error());
    return spawn_runtime(**app, std::move(future), at);
}

// As spawn_runtime, then calls `continuation(output, async_app)` (or
// `continuation(async_app)` for no output) on the main thread. The continuation
// decides what a released application means for it.
template <typename T, typename F>
rizu::Task<void> spawn_runtime_task(rizu::App& cx, rizu::Task<T> future, F continuation,
                                    std::source_location at = std::source_location::current())
{
    auto task = spawn_runtime(cx, std::move(future), at);
    return cx.spawn(
        [&](rizu::AsyncApp app) {
            return detail::continue_with_app<T, F>(std::move(task), std::move(continuation), std::move(app));
        },
        at);
}

} // namespace xruntime
