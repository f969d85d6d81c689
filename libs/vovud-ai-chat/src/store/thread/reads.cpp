/*
 * Loads the threads of a conversation and, on request, the messages that belong to them. The
 * thread rows are read first, their ids then select the messages in a second read, and the
 * messages are sorted into their threads in memory. An error at any step ends the read and is
 * returned, so the caller never gets a partial list.
 */
#include <algorithm>

#include "../query.hpp"
#include "../row.hpp"
#include "../values.hpp"
#include <fmt/ranges.h>

#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb::thread {

namespace {

using I = ThreadIden;

// Each column read here must also be in the SELECT of read_conversation_threads, because
// get_column stops the process on a missing one. A NULL setting stays unset.
ThreadRow read_thread(const Row& row)
{
    ThreadRow t;
    t.id = get_column<std::int64_t>(row, I::Id);
    t.conversation_id = get_column<std::int64_t>(row, I::ConversationId);
    auto& s = t.settings;
    s.provider_id = shared(get_column<std::optional<std::string>>(row, I::ProviderId));
    s.model_id = shared(get_column<std::optional<std::string>>(row, I::ModelId));
    s.system_prompt = shared(get_column<std::optional<std::string>>(row, I::SystemPrompt));
    s.message_context_limit = get_column<std::optional<std::int64_t>>(row, I::MessageContextLimit);
    s.output_token_limit = get_column<std::optional<std::int64_t>>(row, I::OutputTokenLimit);
    s.top_k = get_column<std::optional<std::int64_t>>(row, I::TopK);
    s.temperature = get_column<std::optional<double>>(row, I::Temperature);
    s.presence_penalty = get_column<std::optional<double>>(row, I::PresencePenalty);
    s.frequency_penalty = get_column<std::optional<double>>(row, I::FrequencyPenalty);
    s.top_p = get_column<std::optional<double>>(row, I::TopP);
    if (auto effort = get_column<std::optional<std::string>>(row, I::ReasoningEffort))
        s.reasoning_effort = xmodels::parse_reasoning_effort(*effort);
    return t;
}

} // namespace

xstd::Result<std::vector<ThreadRow>> read_conversation_threads(const ::xdb::Pool& pool, std::int64_t conversation_id)
{
    auto connection = XSTD_TRY(pool.acquire());
    // The limit keeps the ten lowest ids; further threads are left out here, though count_threads
    // still counts them.
    auto query = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "id", "conversation_id", "provider_id", "model_id", "message_context_limit", "system_prompt", "reasoning_effort", "output_token_limit", "temperature", "presence_penalty", "frequency_penalty", "top_p", "top_k" FROM "threads" WHERE "threads"."conversation_id" = ? ORDER BY "id" LIMIT 10)"));
    STORE_TRY_VOID(query.bind_all(conversation_id));
    return fetch_all<ThreadRow>(query, read_thread);
}

xstd::Result<std::vector<ThreadMessages>> read_conversation_threads_messages(const ::xdb::Pool& pool,
                                                                             std::int64_t conversation_id)
{
    constexpr std::string_view target = "vovud_ai_chat::xdb::thread::read_conversation_threads_messages";
    auto threads = XSTD_TRY(read_conversation_threads(pool, conversation_id));
    XLOG_DEBUG(target, "conversation_id={}, rows.len={}", conversation_id, threads.size());
    // The ids are collected before the threads are moved into the result below.
    std::vector<std::int64_t> ids;
    for (const auto& t : threads)
        ids.push_back(t.id);
    XLOG_DEBUG(target, "thread_ids=[{}]", fmt::join(ids, ", "));
    auto messages = XSTD_TRY(message::read_messages(pool, ids));

    std::vector<ThreadMessages> out;
    out.reserve(threads.size());
    // Each thread gets an entry even without messages, and the entries keep the id order of the
    // query.
    for (auto& t : threads)
        out.push_back({std::move(t), {}});
    // Messages are appended as they come, so within a thread they keep the order read_messages
    // gave them. With at most ten threads a linear search is enough. A message whose thread is not
    // in the list is dropped.
    for (auto& m : messages) {
        auto it = std::ranges::find_if(out, [&](const ThreadMessages& t) { return t.thread.id == m.thread_id; });
        if (it != out.end())
            it->messages.push_back(std::move(m));
    }
    return out;
}

xstd::Result<std::vector<ThreadMessages>> read_conversation_threads_messages(std::int64_t conversation_id)
{
    return read_conversation_threads_messages(XSTD_TRY(main_db()), conversation_id);
}

} // namespace vovud_ai_chat::xdb::thread
