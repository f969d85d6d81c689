/*
 * Times the chat store's reads and writes against a real database in a temporary folder. Each
 * benchmark opens its own Store, takes one connection from the pool and builds its rows in the
 * order the ids require: a conversation, then a thread in it, then messages in the thread. Writes
 * go through that connection, while the reads are given the pool. Setup stays outside the timed
 * loop, or under a paused clock where each iteration needs an empty store.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>

#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"

namespace {

namespace store = vovud_ai_chat::xdb;
namespace xmodels = vovud_ai_chat::xmodels;

// A migrated store in a fresh temporary data folder.
struct Store {
    std::filesystem::path dir;
    // Optional so that it can be opened after the folder exists and destroyed before the folder is
    // removed.
    std::optional<::xdb::Pool> pool;

    Store()
    {
        // mkdtemp writes the folder's final name over the six X's, so it needs a string of its own
        // that it may change.
        std::string pattern = (std::filesystem::temp_directory_path() / "vovud-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        pool.emplace(store::open_main_db(dir).value());
    }
    // The pool goes first, so the database is no longer held open when its folder is deleted.
    // Connections taken from it must be gone by then: the benchmarks declare theirs after the
    // Store, and locals are destroyed in reverse order.
    ~Store()
    {
        pool->close();
        pool.reset();
        std::filesystem::remove_all(dir);
    }
};

ai::Content reply(int i)
{
    return ai::Content::text(fmt::format("Reply number {} with a paragraph of ordinary length that a model might "
                                         "write when it answers a question about the weather and the news.",
                                         i));
}

// Each message is its own insert on one connection, as replies are saved.
void BM_Insert10000MessagesThenReloadNewest1000(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        auto c = store.pool->acquire().value();
        auto conversation = store::conversation::create_conversation(*c, std::nullopt, false, false).value();
        auto thread = store::thread::create_thread(*c, conversation, {}).value();
        state.ResumeTiming();

        for (int i = 0; i < 10000; ++i) {
            // Even numbers are the user's messages and odd ones the assistant's, so the thread
            // alternates like a real chat. No transaction surrounds the loop.
            auto id = store::message::create_message(*c, thread, i % 2 ? xmodels::Role::Assistant : xmodels::Role::User,
                                                   reply(i));
            benchmark::DoNotOptimize(id);
        }
        const std::int64_t ids[] = {thread};
        auto messages = store::message::read_messages(*store.pool, ids).value();
        // A read of any other length marks the run as failed, so a time for different work is not
        // reported as a result.
        if (messages.size() != 1000)
            state.SkipWithError("expected 1000 messages");
        benchmark::DoNotOptimize(messages);
    }
}
// The count is fixed because one iteration already makes 10,000 inserts; the library would
// otherwise choose its own.
BENCHMARK(BM_Insert10000MessagesThenReloadNewest1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReloadNewest1000Of10000(benchmark::State& state)
{
    Store store;
    auto c = store.pool->acquire().value();
    auto conversation = store::conversation::create_conversation(*c, std::nullopt, false, false).value();
    auto thread = store::thread::create_thread(*c, conversation, {}).value();
    {
        // One transaction for all the inserts keeps the setup short. It must be committed before
        // the timed loop, whose reads go through the pool and may not use this connection.
        auto tx = ::xdb::Transaction::begin(*c).value();
        for (int i = 0; i < 10000; ++i)
            (void)store::message::create_message(*c, thread, xmodels::Role::User, reply(i));
        (void)tx.commit();
    }
    const std::int64_t ids[] = {thread};
    for (auto _ : state) {
        auto messages = store::message::read_messages(*store.pool, ids).value();
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(BM_ReloadNewest1000Of10000)->Unit(benchmark::kMillisecond);

// The previews read stops at 1,000 rows; this lists all 10,000 stored ones
// in pages of that size, as a sidebar would need them.
void BM_List10000ConversationPreviews(benchmark::State& state)
{
    Store store;
    auto c = store.pool->acquire().value();
    {
        auto tx = ::xdb::Transaction::begin(*c).value();
        for (int i = 0; i < 10000; ++i) {
            // The last flag is true for i = 0, 3, 6 and so on up to 9999, which makes 3,334 of the
            // rows.
            auto id = store::conversation::create_conversation(*c, "openai", false, i % 3 == 0).value();
            (void)store::conversation::update_conversation_name(*c, id, fmt::format("Conversation {}", i));
        }
        (void)tx.commit();
    }
    for (auto _ : state) {
        auto previews = store::conversation::read_conversation_previews(*store.pool).value();
        benchmark::DoNotOptimize(previews);
    }
    // One read counts as 1,000 items, so the rate is per row: a read that takes 2 ms shows as
    // 500,000 items per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_List10000ConversationPreviews)->Unit(benchmark::kMillisecond);

// One save of a streaming reply of 1 MB: its content and provider id, as two
// writes (each rewrites the whole row) or as one.
template <bool Together>
void BM_SaveLongReply(benchmark::State& state)
{
    Store store;
    auto c = store.pool->acquire().value();
    auto conversation = store::conversation::create_conversation(*c, std::nullopt, false, false).value();
    auto thread = store::thread::create_thread(*c, conversation, {}).value();
    // The row starts without content; the loop then writes the same reply to it again and again,
    // so its size stays the same from the second save on.
    auto id = store::message::create_message(*c, thread, xmodels::Role::Assistant, std::nullopt).value();
    std::string text;
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += fmt::format("Sentence {} of the reply has some words and a \"quote\".\n\n", i);
    // Built once here, so that making the content is not part of the measured save.
    const ai::Content content = ai::Content::text(text);
    for (auto _ : state) {
        // Chosen at compile time, so the timed loop carries no branch for it.
        if constexpr (Together) {
            benchmark::DoNotOptimize(store::message::update_message_reply(*c, id, content, "resp_1"));
        } else {
            benchmark::DoNotOptimize(store::message::update_message_content(*c, id, content));
            benchmark::DoNotOptimize(store::message::update_message_provider_message_id(*c, id, "resp_1"));
        }
    }
}
BENCHMARK_TEMPLATE(BM_SaveLongReply, false)->Name("SaveLongReply/apart")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SaveLongReply, true)->Name("SaveLongReply/together")->Unit(benchmark::kMillisecond);

// The same save once the reply is stored: the 12 KB it gained in 250 ms
// appended instead.
void BM_SaveLongReplyAppended(benchmark::State& state)
{
    Store store;
    auto c = store.pool->acquire().value();
    auto conversation = store::conversation::create_conversation(*c, std::nullopt, false, false).value();
    auto thread = store::thread::create_thread(*c, conversation, {}).value();
    auto id = store::message::create_message(*c, thread, xmodels::Role::Assistant, std::nullopt).value();
    std::string text(1 << 20, 'a');
    (void)store::message::update_message_reply(*c, id, ai::Content::text(text), "resp_1");
    const std::string tail(12 * 1024, 'b');
    // The length in bytes of the text stored so far, which is where the next tail belongs. It must
    // move on by the tail's 12,288 bytes after each append: 1,048,576, then 1,060,864, then
    // 1,073,152. The stored reply therefore keeps growing during the run.
    std::size_t at = text.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store::message::append_reply_text(*c, id, at, tail));
        at += tail.size();
    }
}
BENCHMARK(BM_SaveLongReplyAppended)->Name("SaveLongReply/appended")->Unit(benchmark::kMillisecond);

} // namespace
