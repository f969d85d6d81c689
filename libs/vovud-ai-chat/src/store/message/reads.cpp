/*
 * Reads stored messages back into model objects in passes over one pooled connection. The rows of
 * "messages" come first; then the pieces in "reply_text_tails" are appended to their contents;
 * read_messages last marks failed replies from "unfinished_replies". The later passes find their
 * message by id in the list the first one built, so that order matters, and a piece or failure
 * whose message is not in the list is skipped.
 */
#include <algorithm>

#include <fmt/ranges.h>

#include "../query.hpp"
#include "../row.hpp"
#include "read_message_rows.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"
#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace vovud_ai_chat::xdb::message {

namespace {

using I = MessageIden;

// The provider's id is declared boolean, so SQLite keeps an id that looks like
// a number as INTEGER or REAL: read those back as their text. An empty or
// NULL id is no id.
std::optional<rizu::SharedString> read_provider_message_id(const Row& row)
{
    // The column may be absent: read_pinned_messages does not select it, and its messages then
    // carry no provider id.
    auto column = row.find(to_string(I::ProviderMessageId));
    if (!column)
        return std::nullopt;
    // The class has to be asked before text() is called, since SQLite may convert the value for
    // text() and leaves its type undefined afterwards.
    switch (row.storage_class(*column)) {
    case StorageClass::Text:
    case StorageClass::Integer:
    case StorageClass::Real: {
        std::string_view text = row.text(*column);
        if (text.empty() || !is_utf8(text))
            return std::nullopt;
        return rizu::SharedString(text);
    }
    default:
        return std::nullopt;
    }
}

// Lenient: anything but an integer reads as no value.
std::optional<bool> read_is_pinned(const Row& row)
{
    // Three outcomes: NULL gives no value, 0 gives false, any other integer gives true.
    auto column = row.find(to_string(I::IsPinned));
    if (!column || row.storage_class(*column) != StorageClass::Integer)
        return std::nullopt;
    return row.int64(*column) != 0;
}

} // namespace

xmodels::Message read_message_row(const Row& row)
{
    xmodels::Message message;
    message.id = get_column<std::int64_t>(row, I::Id);
    message.thread_id = get_column<std::int64_t>(row, I::ThreadId);
    // Exact, case-sensitive match: any other stored role, "assistant" included, reads as User.
    message.role = get_column<std::string>(row, I::Role) == "Assistant" ? xmodels::Role::Assistant
                                                                          : xmodels::Role::User;
    message.content = read_content(try_get_text(row, to_string(I::Content)));
    message.is_pinned = read_is_pinned(row);
    message.provider_message_id = read_provider_message_id(row);
    // Ready is the starting state; read_messages turns it into Errored when a failure is recorded
    // for the reply.
    message.async_status = xmodels::AsyncStatus::Ready;
    return message;
}

std::optional<ai::Content> read_content(const std::optional<std::string>& stored)
{
    if (!stored)
        return std::nullopt;
    // The empty text is no JSON: an empty Text content.
    auto content = deserialize_content(*stored);
    // A parse failure falls back to the raw text instead of an error, so one odd content does not
    // fail the read of a whole thread.
    return content ? std::move(*content) : ai::Content(rizu::SharedString(*stored));
}

bool append_text(std::optional<ai::Content>& content, std::string_view more)
{
    // Done before the type check, so a reply whose content is still NULL can take its first piece.
    if (!content)
        content = ai::Content::text("");
    auto* text = content->as_text();
    if (!text)
        return false;
    text->append(more);
    return true;
}

xstd::Result<void> append_tails(std::vector<xmodels::Message>& messages, Query& tails)
{
    while (XSTD_TRY(tails.step())) {
        const Row row = tails.row();
        const std::int64_t id = row.int64(0);
        // The tail query of read_messages covers whole threads while the list stops at
        // thread_message_limit per thread, so pieces of older messages do turn up here and are
        // passed over.
        auto it = std::ranges::find(messages, id, &xmodels::Message::id);
        if (it == messages.end())
            continue;
        // Pieces are joined in the order they arrive: content "Hi" with rows " the" and "re"
        // becomes "Hi there". The view from row.text(1) must be used before the next step() ends
        // its life.
        if (!append_text(it->content, row.text(1)))
            XLOG_WARN("vovud_ai_chat::xdb::message::append_tails", "appended text of message {} left out: its content is not text", id);
    }
    // SQLite refuses new bindings on a statement that has run and was not reset; read_messages
    // binds the next thread id right after this returns.
    tails.reset();
    return {};
}

xstd::Result<std::vector<xmodels::Message>> read_messages(const ::xdb::Pool& pool,
                                                          std::span<const std::int64_t> thread_ids)
{
    constexpr std::string_view target = "vovud_ai_chat::xdb::message::read_messages";
    XLOG_DEBUG(target, "read_messages_by_thread_ids, thread_ids=[{}]", fmt::join(thread_ids, ", "));
    // A repeated thread id would load its messages twice: {7, 3, 7} becomes {3, 7}. std::unique
    // drops only neighbours, hence the sort.
    std::vector<std::int64_t> ids(thread_ids.begin(), thread_ids.end());
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    std::vector<xmodels::Message> messages;
    if (ids.empty()) {
        XLOG_DEBUG(target, "rows.len=0");
        return messages;
    }
    auto connection = XSTD_TRY(pool.acquire());
    // Newest messages per thread through the thread index, then oldest first.
    auto query = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT * FROM (SELECT "id", "thread_id", "role", "content", "is_pinned", "provider_message_id" FROM "messages" WHERE "messages"."thread_id" = ? ORDER BY "id" DESC LIMIT ?) ORDER BY "id")"));
    // The limit counts per thread, and the result is grouped by ascending thread id, oldest
    // message first within a thread; it is not sorted by message id overall.
    for (std::int64_t thread_id : ids) {
        STORE_TRY_VOID(query.bind_all(thread_id, thread_message_limit));
        auto rows = XSTD_TRY(fetch_all<xmodels::Message>(query, read_message_row));
        std::ranges::move(rows, std::back_inserter(messages));
        query.reset();
    }
    XLOG_DEBUG(target, "rows.len={}", messages.size());

    auto tails = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "reply_text_tails"."message_id", "reply_text_tails"."text" FROM "reply_text_tails" JOIN "messages" ON "messages"."id" = "reply_text_tails"."message_id" WHERE "messages"."thread_id" = ? ORDER BY "reply_text_tails"."message_id", "reply_text_tails"."at")"));
    for (std::int64_t thread_id : ids) {
        STORE_TRY_VOID(tails.bind_all(thread_id));
        STORE_TRY_VOID(append_tails(messages, tails));
    }

    // A NULL failure belongs to a reply that was begun and not yet ended, so the filter leaves
    // such a message Ready.
    auto failures = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "unfinished_replies"."message_id", "unfinished_replies"."failure" FROM "unfinished_replies" JOIN "messages" ON "messages"."id" = "unfinished_replies"."message_id" WHERE "messages"."thread_id" = ? AND "unfinished_replies"."failure" IS NOT NULL)"));
    for (std::int64_t thread_id : ids) {
        STORE_TRY_VOID(failures.bind_all(thread_id));
        while (XSTD_TRY(failures.step())) {
            const Row row = failures.row();
            const std::int64_t id = row.int64(0);
            auto it = std::ranges::find(messages, id, &xmodels::Message::id);
            // Skips messages beyond the per-thread limit and user messages, which stay Ready.
            if (it == messages.end() || it->role != xmodels::Role::Assistant)
                continue;
            it->async_status = xmodels::AsyncStatus::Errored;
            // Invalid bytes are converted lossily, so a damaged failure text still reaches the
            // message.
            it->failure = rizu::SharedString(xstd::from_utf8_lossy(row.text(1)));
        }
        failures.reset();
    }
    return messages;
}

xstd::Result<std::vector<xmodels::Message>> read_messages(std::span<const std::int64_t> thread_ids)
{
    return read_messages(XSTD_TRY(main_db()), thread_ids);
}

xstd::Result<std::vector<xmodels::Message>> read_pinned_messages(const ::xdb::Pool& pool)
{
    constexpr std::string_view target = "vovud_ai_chat::xdb::message::read_pinned_messages";
    XLOG_DEBUG(target, "read_pinned_messages");
    auto connection = XSTD_TRY(pool.acquire());
    // Beyond 1000 pinned messages the ones with the highest ids are left out.
    auto query = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "id", "thread_id", "role", "content", "is_pinned" FROM "messages" WHERE "messages"."is_pinned" = TRUE ORDER BY "id" LIMIT 1000)"));
    auto messages = XSTD_TRY(fetch_all<xmodels::Message>(query, read_message_row));
    XLOG_DEBUG(target, "rows.len={}", messages.size());
    // This select has no limit, so it can yield pieces of messages past the first 1000;
    // append_tails skips them.
    auto tails = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "reply_text_tails"."message_id", "reply_text_tails"."text" FROM "reply_text_tails" JOIN "messages" ON "messages"."id" = "reply_text_tails"."message_id" WHERE "messages"."is_pinned" = TRUE ORDER BY "reply_text_tails"."message_id", "reply_text_tails"."at")"));
    STORE_TRY_VOID(append_tails(messages, tails));
    return messages;
}

xstd::Result<std::vector<xmodels::Message>> read_pinned_messages()
{
    return read_pinned_messages(XSTD_TRY(main_db()));
}

} // namespace vovud_ai_chat::xdb::message
