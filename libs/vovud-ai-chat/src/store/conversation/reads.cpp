/*
 * Reads lists of conversations from the database: previews of the lasting ones and the ids of the
 * temporary ones, latest updated first and at most 1000 of each. Both reads come as a pair, where
 * the overload taking a pool does the work and the one without gets its pool from main_db().
 */
#include <algorithm>

#include "../query.hpp"
#include "../row.hpp"
#include "../values.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb::conversation {

namespace {

using I = ConversationIden;

// Every column read here has to be in the SELECT list of the statement that uses this function.
xmodels::ConversationPreview read_preview(const Row& row)
{
    xmodels::ConversationPreview preview;
    preview.id = get_column<std::int64_t>(row, I::Id);
    if (auto name = get_column<std::optional<std::string>>(row, I::Name)) {
        // Line breaks are removed, not replaced by a space, so "a\nb" becomes "ab". A NULL name
        // skips this block and leaves the preview's name at its default.
        std::erase(*name, '\n');
        preview.name = rizu::SharedString(*name);
    }
    preview.provider_id = shared(get_column<std::optional<std::string>>(row, I::ProviderId));
    preview.is_pinned = get_column<std::optional<bool>>(row, I::IsPinned);
    preview.is_temporary = get_column<std::optional<bool>>(row, I::IsTemporary);
    preview.is_web_search_enabled = get_column<std::optional<bool>>(row, I::IsWebSearchEnabled);
    return preview;
}

} // namespace

xstd::Result<std::vector<xmodels::ConversationPreview>> read_conversation_previews(const ::xdb::Pool& pool)
{
    constexpr std::string_view target = "vovud_ai_chat::xdb::conversation::read_conversation_previews";
    XLOG_DEBUG(target, "read_conversation_previews");
    auto connection = XSTD_TRY(pool.acquire());
    // The IS NULL test is needed because in SQL a comparison with NULL is never true, so rows with
    // an unset flag would drop out. The id settles the order of rows with the same updated_at.
    auto query = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "id", "name", "provider_id", "is_pinned", "is_temporary", "is_web_search_enabled" FROM "conversations" WHERE "conversations"."is_temporary" IS NULL OR "conversations"."is_temporary" = FALSE ORDER BY "updated_at" DESC, "id" DESC LIMIT 1000)"));
    auto previews = XSTD_TRY(fetch_all<xmodels::ConversationPreview>(query, read_preview));
    XLOG_DEBUG(target, "read_conversation_previews, rows.len={}", previews.size());
    return previews;
}

// Blocks until the database has been opened, and returns the opening error if that failed.
xstd::Result<std::vector<xmodels::ConversationPreview>> read_conversation_previews()
{
    return read_conversation_previews(XSTD_TRY(main_db()));
}

xstd::Result<std::vector<std::int64_t>> read_temporary_conversations(const ::xdb::Pool& pool)
{
    constexpr std::string_view target = "vovud_ai_chat::xdb::conversation::read_temporary_conversations";
    XLOG_DEBUG(target, "read_temporary_conversation_ids");
    auto connection = XSTD_TRY(pool.acquire());
    // A NULL flag does not match here, so such a row counts as lasting; no row fits both this
    // condition and that of the previews.
    auto query = XSTD_TRY(Query::prepare(
        *connection,
        R"(SELECT "id" FROM "conversations" WHERE "conversations"."is_temporary" = TRUE ORDER BY "updated_at" DESC, "id" DESC LIMIT 1000)"));
    auto ids = XSTD_TRY(
        fetch_all<std::int64_t>(query, [](const Row& row) { return get_column<std::int64_t>(row, I::Id); }));
    XLOG_DEBUG(target, "rows.len={}", ids.size());
    return ids;
}

xstd::Result<std::vector<std::int64_t>> read_temporary_conversations()
{
    return read_temporary_conversations(XSTD_TRY(main_db()));
}

} // namespace vovud_ai_chat::xdb::conversation
