/*
 * Inserts, changes, deletes and counts thread rows on a connection that the caller supplies, so
 * several calls can share one transaction. Values are bound by position through the helpers of
 * values.hpp, which turn unset settings into NULL; read_thread turns them back into unset ones.
 * The argument order must therefore follow the question marks of each statement.
 */
#include "vovud-ai-chat/store/thread.hpp"

#include "../values.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb::thread {

namespace {

::xdb::Value effort_value(std::optional<xmodels::ReasoningEffort> effort)
{
    // No effort is stored as NULL, which keeps it apart from every named effort.
    return effort ? text(xmodels::to_string(*effort)) : ::xdb::Value(::xdb::Null{});
}

} // namespace

// Returns the new row's id through RETURNING. The twelve arguments follow the column list, where
// reasoning_effort comes before system_prompt; swapping two of the same type would still compile
// and store them in the wrong columns.
xstd::Result<std::int64_t> create_thread(::xdb::Connection& connection, std::int64_t conversation_id,
                                         const xmodels::TransientThread& s)
{
    return fetch_one_number(
        connection,
        R"(INSERT INTO "threads" ("conversation_id", "provider_id", "model_id", "reasoning_effort", "system_prompt", "message_context_limit", "output_token_limit", "temperature", "presence_penalty", "frequency_penalty", "top_p", "top_k") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING "id")",
        conversation_id, optional_text(s.provider_id), optional_text(s.model_id), effort_value(s.reasoning_effort),
        optional_text(s.system_prompt), optional_number(s.message_context_limit),
        optional_number(s.output_token_limit), optional_number(s.temperature), optional_number(s.presence_penalty),
        optional_number(s.frequency_penalty), optional_number(s.top_p), optional_number(s.top_k));
}

// Overwrites all the listed columns, so an unset setting clears the stored value and a caller must
// pass the full settings. The reasoning effort is not among them: a change to it needs
// update_thread_reasoning_effort. The conversation id is not written either.
xstd::Result<void> update_thread(::xdb::Connection& connection, const ThreadRow& thread)
{
    const auto& s = thread.settings;
    return execute(
        connection,
        R"(UPDATE "threads" SET "provider_id" = ?, "model_id" = ?, "message_context_limit" = ?, "system_prompt" = ?, "output_token_limit" = ?, "temperature" = ?, "presence_penalty" = ?, "frequency_penalty" = ?, "top_p" = ?, "top_k" = ? WHERE "threads"."id" = ?)",
        optional_text(s.provider_id), optional_text(s.model_id), optional_number(s.message_context_limit),
        optional_text(s.system_prompt), optional_number(s.output_token_limit), optional_number(s.temperature),
        optional_number(s.presence_penalty), optional_number(s.frequency_penalty), optional_number(s.top_p),
        optional_number(s.top_k), thread.id);
}

xstd::Result<void> update_thread_reasoning_effort(::xdb::Connection& connection, std::int64_t id,
                                                  std::optional<xmodels::ReasoningEffort> effort)
{
    return execute(connection, R"(UPDATE "threads" SET "reasoning_effort" = ? WHERE "threads"."id" = ?)",
                   effort_value(effort), id);
}

// Takes plain text, so it cannot clear either column: an empty string is stored as empty text, not
// as NULL.
xstd::Result<void> update_thread_provider_id_model_id(::xdb::Connection& connection, std::int64_t id,
                                                      std::string_view provider_id, std::string_view model_id)
{
    return execute(connection,
                   R"(UPDATE "threads" SET "provider_id" = ?, "model_id" = ? WHERE "threads"."id" = ?)",
                   text(provider_id), text(model_id), id);
}

// An id that matches no row is not an error in SQLite; the DELETE then changes nothing.
xstd::Result<void> delete_thread(::xdb::Connection& connection, std::int64_t id)
{
    XLOG_DEBUG("vovud_ai_chat::xdb::thread::delete_thread", "delete_thread, thread_id={}", id);
    return execute(connection, R"(DELETE FROM "threads" WHERE "threads"."id" = ?)", id);
}

// COUNT gives a row even when nothing matches, so a conversation without threads yields 0 and not
// the no-rows error of fetch_one_number.
xstd::Result<std::int64_t> count_threads(::xdb::Connection& connection, std::int64_t conversation_id)
{
    return fetch_one_number(
        connection, R"(SELECT COUNT("threads"."id") FROM "threads" WHERE "threads"."conversation_id" = ?)",
        conversation_id);
}

} // namespace vovud_ai_chat::xdb::thread
