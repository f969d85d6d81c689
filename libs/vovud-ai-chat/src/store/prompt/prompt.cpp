/*
 * Reads, creates, changes and deletes the rows of "prompts". Reads take their own connection from
 * a pool, while writes use the one they are given, so the caller decides which transaction they
 * belong to.
 */
#include "vovud-ai-chat/store/prompt.hpp"

#include "../query.hpp"
#include "../row.hpp"
#include "../values.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xdb::prompt {

namespace {

using I = PromptIden;

// Name and content are nullable in the schema, and NULL reads as an empty string. Saving such a
// prompt through update_prompt then stores the empty text.
Prompt read_prompt(const Row& row)
{
    return Prompt{
        .id = get_column<std::int64_t>(row, I::Id),
        .name = rizu::SharedString(try_get_text(row, to_string(I::Name)).value_or("")),
        .content = rizu::SharedString(try_get_text(row, to_string(I::Content)).value_or("")),
    };
}

} // namespace

xstd::Result<std::vector<Prompt>> read_prompts(const ::xdb::Pool& pool)
{
    constexpr std::string_view target = "vovud_ai_chat::xdb::prompt::read_prompts";
    XLOG_DEBUG(target, "read_prompts");
    auto connection = XSTD_TRY(pool.acquire());
    // Past 1000 prompts, those with the highest ids are left out.
    auto query =
        XSTD_TRY(Query::prepare(*connection, R"(SELECT "id", "name", "content" FROM "prompts" ORDER BY "id" LIMIT 1000)"));
    auto prompts = XSTD_TRY(fetch_all<Prompt>(query, read_prompt));
    XLOG_DEBUG(target, "prompt_rows.len={}", prompts.size());
    return prompts;
}

xstd::Result<std::vector<Prompt>> read_prompts()
{
    return read_prompts(XSTD_TRY(main_db()));
}

xstd::Result<std::int64_t> create_prompt(::xdb::Connection& connection, std::string_view name,
                                         std::string_view content)
{
    // RETURNING yields the new id in the same statement. The table has no unique constraint on
    // names, so creating the same prompt twice gives two rows.
    return fetch_one_number(connection, R"(INSERT INTO "prompts" ("name", "content") VALUES (?, ?) RETURNING "id")",
                            text(name), text(content));
}

xstd::Result<void> update_prompt(::xdb::Connection& connection, std::int64_t id, std::string_view name,
                                 std::string_view content)
{
    // Replaces both fields; to change one, pass the current value of the other.
    return execute(connection, R"(UPDATE "prompts" SET "name" = ?, "content" = ? WHERE "prompts"."id" = ?)",
                   text(name), text(content), id);
}

xstd::Result<void> delete_prompt(::xdb::Connection& connection, std::int64_t id)
{
    XLOG_DEBUG("vovud_ai_chat::xdb::prompt::delete_prompt", "delete_prompt, prompt_id={}", id);
    return execute(connection, R"(DELETE FROM "prompts" WHERE "prompts"."id" = ?)", id);
}

} // namespace vovud_ai_chat::xdb::prompt
