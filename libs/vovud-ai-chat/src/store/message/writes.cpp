#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"

#include "../values.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb::message {

namespace {

// NULL for no content and for content that cannot be written as JSON.
::xdb::Value content_value(const std::optional<ai::Content>& content)
{
    if (!content)
        return ::xdb::Null{};
    auto json = serialize_content(*content);
    if (!json)
        return ::xdb::Null{};
    return ::xdb::Value(std::move(*json));
}

} // namespace

xstd::Result<std::int64_t> create_message(::xdb::Connection& connection, std::int64_t thread_id,
                                          xmodels::Role role, const std::optional<ai::Content>& content)
{
    return fetch_one_number(connection,
                            R"(INSERT INTO "messages" ("thread_id", "role", "content") VALUES (?, ?, ?) RETURNING "id")",
                            thread_id, text(xmodels::to_string(role)), content_value(content));
}

xstd::Result<void> update_message_content(::xdb::Connection& connection, std::int64_t id,
                                          const std::optional<ai::Content>& content)
{
    return execute(connection, R"(UPDATE "messages" SET "content" = ? WHERE "messages"."id" = ?)",
                   content_value(content), id);
}

xstd::Result<void> update_message_reply(::xdb::Connection& connection, std::int64_t id,
                                        const std::optional<ai::Content>& content,
                                        const std::optional<std::string_view>& provider_message_id)
{
    return execute(connection,
                   R"(UPDATE "messages" SET "content" = ?, "provider_message_id" = ? WHERE "messages"."id" = ?)",
                   content_value(content), optional_text(provider_message_id), id);
}

xstd::Result<void> update_message_provider_message_id(::xdb::Connection& connection, std::int64_t id,
                                                      const std::optional<std::string_view>& provider_message_id)
{
    return execute(connection, R"(UPDATE "messages" SET "provider_message_id" = ? WHERE "messages"."id" = ?)",
                   optional_text(provider_message_id), id);
}

xstd::Result<void> update_message_is_pinned(::xdb::Connection& connection, std::int64_t id, bool is_pinned)
{
    return execute(connection, R"(UPDATE "messages" SET "is_pinned" = ? WHERE "messages"."id" = ?)",
                   flag(is_pinned), id);
}

xstd::Result<void> create_unfinished_replies(::xdb::Connection& connection)
{
    return execute(connection,
                   R"(CREATE TABLE IF NOT EXISTS "unfinished_replies" ( "message_id" integer NOT NULL PRIMARY KEY, "failure" varchar, FOREIGN KEY ("message_id") REFERENCES "messages" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))");
}

xstd::Result<void> begin_reply(::xdb::Connection& connection, std::int64_t message_id)
{
    return execute(connection,
                   R"(INSERT INTO "unfinished_replies" ("message_id", "failure") VALUES (?, NULL) ON CONFLICT ("message_id") DO UPDATE SET "failure" = NULL)",
                   message_id);
}

xstd::Result<void> end_reply(::xdb::Connection& connection, std::int64_t message_id,
                             const std::optional<std::string_view>& failure)
{
    if (!failure)
        return execute(connection, R"(DELETE FROM "unfinished_replies" WHERE "message_id" = ?)", message_id);
    return execute(connection,
                   R"(INSERT INTO "unfinished_replies" ("message_id", "failure") SELECT ?, ? WHERE EXISTS (SELECT 1 FROM "messages" WHERE "id" = ?) ON CONFLICT ("message_id") DO UPDATE SET "failure" = excluded."failure")",
                   message_id, text(*failure), message_id);
}

xstd::Result<void> mark_cut_replies(::xdb::Connection& connection, std::string_view failure)
{
    return execute(connection, R"(UPDATE "unfinished_replies" SET "failure" = ? WHERE "failure" IS NULL)",
                   text(failure));
}

xstd::Result<void> delete_message(::xdb::Connection& connection, std::int64_t id)
{
    XLOG_DEBUG("vovud_ai_chat::xdb::message::delete_message", "delete_message, message_id={}", id);
    return execute(connection, R"(DELETE FROM "messages" WHERE "messages"."id" = ?)", id);
}

} // namespace vovud_ai_chat::xdb::message
