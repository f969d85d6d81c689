/*
 * Creates, changes and deletes single rows of the conversations table. Each function runs one
 * statement on the caller's connection and begins no transaction, so a caller can group several of
 * them in its own. Values are bound in the order of the question marks, which puts the id last in
 * the updates.
 */
#include "vovud-ai-chat/store/conversation.hpp"

#include "../values.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb::conversation {

// Returns the id the database gave the new row, through RETURNING. Columns not listed, such as
// name and is_pinned, get their defaults from the table.
xstd::Result<std::int64_t> create_conversation(::xdb::Connection& connection,
                                               const std::optional<std::string_view>& provider_id,
                                               bool is_temporary, bool is_web_search_enabled)
{
    // The debug format quotes and escapes the id, so an id of abc is logged as Some("abc") and
    // stays distinct from None.
    XLOG_DEBUG("vovud_ai_chat::xdb::conversation::create_conversation", "create_conversation, provider_id={}",
               provider_id ? fmt::format("Some({:?})", *provider_id) : std::string("None"));
    return fetch_one_number(connection,
                            R"(INSERT INTO "conversations" ("provider_id", "is_temporary", "is_web_search_enabled") VALUES (?, ?, ?) RETURNING "id")",
                            optional_text(provider_id), flag(is_temporary), flag(is_web_search_enabled));
}

// In SQL an UPDATE whose id matches no row is no error; it just changes nothing.
xstd::Result<void> update_conversation_name(::xdb::Connection& connection, std::int64_t id, std::string_view name)
{
    return execute(connection, R"(UPDATE "conversations" SET "name" = ? WHERE "conversations"."id" = ?)", text(name),
                   id);
}

xstd::Result<void> update_conversation_provider_id(::xdb::Connection& connection, std::int64_t id,
                                                   std::string_view provider_id)
{
    return execute(connection, R"(UPDATE "conversations" SET "provider_id" = ? WHERE "conversations"."id" = ?)",
                   text(provider_id), id);
}

// The previews carry this flag, but their query does not sort by it.
xstd::Result<void> update_conversation_is_pinned(::xdb::Connection& connection, std::int64_t id, bool is_pinned)
{
    return execute(connection, R"(UPDATE "conversations" SET "is_pinned" = ? WHERE "conversations"."id" = ?)",
                   flag(is_pinned), id);
}

// Decides which read lists the conversation: true takes it out of the previews and puts it among
// the temporary ids, false does the reverse.
xstd::Result<void> update_conversation_is_temporary(::xdb::Connection& connection, std::int64_t id,
                                                    bool is_temporary)
{
    return execute(connection, R"(UPDATE "conversations" SET "is_temporary" = ? WHERE "conversations"."id" = ?)",
                   flag(is_temporary), id);
}

xstd::Result<void> update_conversation_is_web_search_enabled(::xdb::Connection& connection, std::int64_t id,
                                                             bool is_web_search_enabled)
{
    return execute(connection,
                   R"(UPDATE "conversations" SET "is_web_search_enabled" = ? WHERE "conversations"."id" = ?)",
                   flag(is_web_search_enabled), id);
}

// Names only the conversation's row and touches no files. delete_conversation_with_files collects
// the message contents before it calls this, since they may not be found afterwards.
xstd::Result<void> delete_conversation(::xdb::Connection& connection, std::int64_t id)
{
    XLOG_DEBUG("vovud_ai_chat::xdb::conversation::delete_conversation", "delete_conversation, conversation_id={}",
               id);
    return execute(connection, R"(DELETE FROM "conversations" WHERE "conversations"."id" = ?)", id);
}

} // namespace vovud_ai_chat::xdb::conversation
