#include "vovud-ai-chat/store/ordered_writes.hpp"

#include <deque>

#include "absl/container/flat_hash_map.h"
#include "vovud-ai-chat/store/store_task.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xdb {

namespace {

using Statement = std::move_only_function<xstd::Result<void>(::xdb::Connection&)>;
using Then = std::move_only_function<void(xstd::Result<void>)>;

struct Pending {
    Statement statement;
    Then then;
    std::source_location at;
};
using Slot = std::deque<Pending>;

// Main thread only: the drain tasks run on the foreground executor.
struct RowWrites {
    std::shared_ptr<absl::flat_hash_map<std::string, Slot>> slots =
        std::make_shared<absl::flat_hash_map<std::string, Slot>>();
};

void report_write(Pending& pending, xstd::Result<void> result)
{
    if (pending.then)
        pending.then(std::move(result));
    else
        rizu::log_err(std::move(result), pending.at);
}

// Awaits the key's first write, already posted, then runs the writes queued
// behind it one after another.
rizu::Task<void> drain(std::shared_ptr<absl::flat_hash_map<std::string, Slot>> slots, std::string key,
                       std::shared_ptr<xruntime::Runtime> runtime, Pending first,
                       rizu::Task<xstd::Result<void>> first_write)
{
    auto awaited_first = std::move(first_write);
    report_write(first, co_await awaited_first);
    for (;;) {
        auto found = slots->find(key);
        if (found == slots->end() || found->second.empty()) {
            if (found != slots->end())
                slots->erase(found);
            co_return;
        }
        auto pending = std::move(found->second.front());
        found->second.pop_front();
        auto awaited_1 = on_store(*runtime, std::move(pending.statement));
        report_write(pending, co_await awaited_1);
    }
}

} // namespace

void write_row(rizu::App& app, std::string key, Statement statement, std::source_location at)
{
    write_row_then(app, std::move(key), std::move(statement), Then(), at);
}

void write_row_then(rizu::App& app, std::string key, Statement statement, Then then, std::source_location at)
{
    auto& writes = app.default_global<RowWrites>();
    auto slots = writes.slots;
    auto [it, fresh] = slots->try_emplace(key);
    if (!fresh) {
        it->second.push_back(Pending{std::move(statement), std::move(then), at});
        return;
    }
    // The first write is posted now, not when the drain task first runs: a
    // quit right after this update still finds it on the blocking pool.
    auto runtime = app.global<xruntime::AsyncRuntime>().shared();
    auto first_write = on_store(*runtime, std::move(statement));
    app.foreground_executor()
        .spawn(drain(std::move(slots), std::move(key), std::move(runtime), Pending{Statement(), std::move(then), at},
                     std::move(first_write)),
               at)
        .detach();
}

} // namespace vovud_ai_chat::xdb
