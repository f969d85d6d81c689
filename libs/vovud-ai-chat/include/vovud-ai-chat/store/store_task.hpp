#pragma once

#include <filesystem>
#include <utility>

#include "rizu/task.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "xruntime/runtime.hpp"

// How store work reaches the runtime. SQLite calls block, so every store call
// runs on the runtime's blocking pool, never on a worker or the main thread;
// the returned task completes with the call's result.
namespace vovud_ai_chat::xdb {

template <typename F>
auto spawn_store(const xruntime::Runtime& runtime, F work)
{
    return runtime.spawn_blocking(std::move(work));
}

// Waits for `main_db`, acquires one pooled connection and runs `work` on it;
// the connection goes back to the pool when `work` returns.
template <typename F>
auto with_connection(F&& work) -> decltype(work(std::declval<::xdb::Connection&>()))
{
    auto pool = XSTD_TRY(main_db());
    auto connection = XSTD_TRY(pool.acquire());
    return work(*connection);
}

// Runs `statement` on one pooled connection on the blocking pool; the task
// yields the statement's result.
template <typename F>
auto on_store(const xruntime::Runtime& runtime, F statement)
{
    return spawn_store(runtime, [statement = std::move(statement)]() mutable { return with_connection(statement); });
}

// The launch step: opens the database of `data_dir` on the blocking pool and
// publishes it in `main_db`. Returns at once; nothing waits for it, and store
// calls made meanwhile block their pool thread until it is published.
void init(const xruntime::Runtime& runtime, std::filesystem::path data_dir);

// The quit hook's work: completes when the pool is closed. The framework
// waits for quit hooks only briefly, so a long statement does not hold up the
// exit.
rizu::Task<void> close_db_on_quit(const xruntime::Runtime& runtime);

} // namespace vovud_ai_chat::xdb
