/*
 * Writes messages and the two side tables that belong to them, on a connection the caller
 * supplies. A growing reply is stored as small rows in "reply_text_tails"; writing the full
 * content deletes those rows, and fold_reply_text_tails merges any that are left into "messages".
 * "unfinished_replies" follows a reply from begin_reply, which stores a NULL failure, to
 * end_reply, which removes the row or records why it failed. Both side tables come from the create
 * functions here, not from the migrations, so these must run before the other functions use them.
 */
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"

#include "../row.hpp"
#include "../values.hpp"
#include "read_message_rows.hpp"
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

// Runs `write` and drops the message's appended text with it, in one
// transaction (the caller's, when it holds one).
template <typename Write>
xstd::Result<void> replacing_tails(::xdb::Connection& connection, std::int64_t id, Write write)
{
    // SQLite cannot nest BEGIN, so a transaction is opened only when the caller has none.
    // Immediate takes the write lock at the start, not halfway through.
    std::optional<::xdb::Transaction> tx;
    if (!connection.in_transaction())
        tx.emplace(XSTD_TRY(::xdb::Transaction::begin(connection, ::xdb::TransactionMode::Immediate)));
    // Content and pieces must change together, as a reader appends whatever pieces it finds: new
    // content "Hello" beside a leftover piece "lo" would read as "Hellolo".
    STORE_TRY_VOID(write());
    STORE_TRY_VOID(execute(connection, R"(DELETE FROM "reply_text_tails" WHERE "message_id" = ?)", id));
    // Inside the caller's transaction nothing is committed here; that stays with the caller.
    if (tx)
        return tx->commit();
    return {};
}

} // namespace

xstd::Result<std::int64_t> create_message(::xdb::Connection& connection, std::int64_t thread_id,
                                          xmodels::Role role, const std::optional<ai::Content>& content)
{
    // read_message_row compares the stored role with "Assistant", so the spelling to_string gives
    // is part of the stored format. "is_pinned" stays NULL and reads as no value.
    return fetch_one_number(connection,
                            R"(INSERT INTO "messages" ("thread_id", "role", "content") VALUES (?, ?, ?) RETURNING "id")",
                            thread_id, text(xmodels::to_string(role)), content_value(content));
}

xstd::Result<void> update_message_content(::xdb::Connection& connection, std::int64_t id,
                                          const std::optional<ai::Content>& content)
{
    return replacing_tails(connection, id, [&] {
        return execute(connection, R"(UPDATE "messages" SET "content" = ? WHERE "messages"."id" = ?)",
                       content_value(content), id);
    });
}

xstd::Result<void> update_message_reply(::xdb::Connection& connection, std::int64_t id,
                                        const std::optional<ai::Content>& content,
                                        const std::optional<std::string_view>& provider_message_id)
{
    // Both columns are set every time; a caller that wants to keep a stored provider id has to
    // pass it again.
    return replacing_tails(connection, id, [&] {
        return execute(connection,
                       R"(UPDATE "messages" SET "content" = ?, "provider_message_id" = ? WHERE "messages"."id" = ?)",
                       content_value(content), optional_text(provider_message_id), id);
    });
}

xstd::Result<void> create_reply_text_tails(::xdb::Connection& connection)
{
    // The key allows one piece per message and offset. The cascade removes the pieces with their
    // message, provided foreign keys are enforced on the connection.
    return execute(connection,
                   R"(CREATE TABLE IF NOT EXISTS "reply_text_tails" ( "message_id" integer NOT NULL, "at" integer NOT NULL, "text" varchar NOT NULL, PRIMARY KEY ("message_id", "at"), FOREIGN KEY ("message_id") REFERENCES "messages" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))");
}

xstd::Result<void> append_reply_text(::xdb::Connection& connection, std::int64_t id, std::size_t at,
                                     std::string_view text)
{
    // `at` decides the reading order: (5, 0, "Hel") and (5, 3, "lo") read as "Hello". A second
    // piece at the same offset breaks the primary key and fails. The call is written xdb::text
    // because the parameter `text` hides the function.
    return execute(connection, R"(INSERT INTO "reply_text_tails" ("message_id", "at", "text") VALUES (?, ?, ?))", id,
                   static_cast<std::int64_t>(at), xdb::text(text));
}

xstd::Result<void> fold_reply_text_tails(::xdb::Connection& connection)
{
    // Opens its own transaction unconditionally, so the caller must not already be in one.
    auto tx = XSTD_TRY(::xdb::Transaction::begin(connection, ::xdb::TransactionMode::Immediate));
    std::vector<xmodels::Message> grown;
    {
        // The scope finalizes this select before the same table is updated below.
        auto query = XSTD_TRY(Query::prepare(
            connection,
            R"(SELECT "id", "content" FROM "messages" WHERE "id" IN (SELECT "message_id" FROM "reply_text_tails") ORDER BY "id")"));
        while (XSTD_TRY(query.step())) {
            const Row row = query.row();
            // Only id and content are filled in; the steps below use nothing else.
            grown.push_back(xmodels::Message{.id = row.int64(0), .content = read_content(try_get_text(row, "content"))});
        }
    }
    if (grown.empty())
        return tx.commit();
    auto tails = XSTD_TRY(Query::prepare(
        connection, R"(SELECT "message_id", "text" FROM "reply_text_tails" ORDER BY "message_id", "at")"));
    // A content of parts takes no appended text: append_tails logs a warning, and the delete below
    // still removes its pieces.
    STORE_TRY_VOID(append_tails(grown, tails));
    // A content that was stored as plain text is written back in the JSON form.
    for (const auto& message : grown)
        STORE_TRY_VOID(execute(connection, R"(UPDATE "messages" SET "content" = ? WHERE "messages"."id" = ?)",
                               content_value(message.content), message.id));
    // Needs no WHERE: the write lock held since the start kept other connections from adding
    // pieces after the select.
    STORE_TRY_VOID(execute(connection, R"(DELETE FROM "reply_text_tails")"));
    return tx.commit();
}

xstd::Result<void> update_message_provider_message_id(::xdb::Connection& connection, std::int64_t id,
                                                      const std::optional<std::string_view>& provider_message_id)
{
    return execute(connection, R"(UPDATE "messages" SET "provider_message_id" = ? WHERE "messages"."id" = ?)",
                   optional_text(provider_message_id), id);
}

xstd::Result<void> update_message_is_pinned(::xdb::Connection& connection, std::int64_t id, bool is_pinned)
{
    // read_pinned_messages filters on TRUE, which is the integer 1 in SQLite, and read_is_pinned
    // ignores anything but integers.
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
    // Starting a reply again for the same message clears the failure of the earlier attempt.
    return execute(connection,
                   R"(INSERT INTO "unfinished_replies" ("message_id", "failure") VALUES (?, NULL) ON CONFLICT ("message_id") DO UPDATE SET "failure" = NULL)",
                   message_id);
}

xstd::Result<void> end_reply(::xdb::Connection& connection, std::int64_t message_id,
                             const std::optional<std::string_view>& failure)
{
    // Having no row means the reply is finished, so success deletes it and the message reads as
    // Ready.
    if (!failure)
        return execute(connection, R"(DELETE FROM "unfinished_replies" WHERE "message_id" = ?)", message_id);
    // If the message was deleted while its reply ran, the EXISTS test inserts nothing, where a
    // plain INSERT would violate the foreign key. The id is therefore bound twice, first and last.
    return execute(connection,
                   R"(INSERT INTO "unfinished_replies" ("message_id", "failure") SELECT ?, ? WHERE EXISTS (SELECT 1 FROM "messages" WHERE "id" = ?) ON CONFLICT ("message_id") DO UPDATE SET "failure" = excluded."failure")",
                   message_id, text(*failure), message_id);
}

xstd::Result<void> mark_cut_replies(::xdb::Connection& connection, std::string_view failure)
{
    // Marks each reply that has begun but not ended, including one still running, so call it
    // before this run begins any reply. Failures already recorded keep their text.
    return execute(connection, R"(UPDATE "unfinished_replies" SET "failure" = ? WHERE "failure" IS NULL)",
                   text(failure));
}

xstd::Result<void> delete_message(::xdb::Connection& connection, std::int64_t id)
{
    XLOG_DEBUG("vovud_ai_chat::xdb::message::delete_message", "delete_message, message_id={}", id);
    // Pieces and the unfinished mark are not deleted here; they go by the cascades of their
    // tables.
    return execute(connection, R"(DELETE FROM "messages" WHERE "messages"."id" = ?)", id);
}

} // namespace vovud_ai_chat::xdb::message
