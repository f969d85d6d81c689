/*
 * Loads a conversation's threads with their messages. The query runs as a store task on the async
 * runtime, and the rows become entities afterwards in an app update, because creating entities
 * needs the App.
 */
#include "vovud-ai-chat/store/load_conversation.hpp"

#include "vovud-ai-chat/store/store_task.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xmodels::thread {

namespace {

// Keeps the order of the rows for threads and messages alike, and moves the messages out of them.
// No rows give an empty list.
std::vector<rizu::Entity<Thread>> build_entities(rizu::App& app, std::vector<xdb::thread::ThreadMessages> rows)
{
    std::vector<rizu::Entity<Thread>> threads;
    threads.reserve(rows.size());
    for (auto& row : rows) {
        auto messages = VecEntity<Message>::create(app);
        for (auto& message : row.messages)
            messages.push(app, std::move(message));
        const auto& s = row.thread.settings;
        threads.push_back(app.new_entity<Thread>([&] {
            return Thread::from_settings(row.thread.id, row.thread.conversation_id, messages, s);
        }));
    }
    return threads;
}

} // namespace

// Both parameters are taken by value, so they stay valid in the coroutine's frame across the
// co_await.
rizu::Task<xstd::Result<std::vector<rizu::Entity<Thread>>>> read_conversation_threads_messages(
    rizu::AsyncApp app, std::int64_t conversation_id)
{
    XSTD_CO_BIND(runtime, app.update([](rizu::App& a) { return a.global<xruntime::AsyncRuntime>().shared(); }));
    auto read = xdb::spawn_store(
        *runtime, [conversation_id] { return xdb::thread::read_conversation_threads_messages(conversation_id); });
    auto rows = co_await xruntime::spawn_runtime(app.background_executor(), *runtime, std::move(read));
    // A failed read ends the coroutine here with its error, before any entity is made.
    XSTD_CO_BIND(loaded, std::move(rows));
    co_return app.update([&](rizu::App& a) { return build_entities(a, std::move(loaded)); });
}

} // namespace vovud_ai_chat::xmodels::thread
