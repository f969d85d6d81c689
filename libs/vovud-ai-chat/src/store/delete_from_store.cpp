/*
 * Deletes a message, a thread or a conversation together with the files its messages name. The
 * three public functions differ only in the SELECT that finds the contents and in the row delete
 * they hand to delete_with_files. That one reads and deletes in a single transaction and removes
 * the files after the commit. Only regular files below the given folder are removed.
 */
#include "vovud-ai-chat/store/delete_from_store.hpp"

#include <system_error>

#include "query.hpp"
#include "row.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xmodels {

namespace {

namespace fs = std::filesystem;

// Compares the paths as text only, so both must be canonical already. With the folder /a/b, the
// path /a/b/c.png gives "c.png" and passes, /a/x gives "../x" and fails, and the folder itself
// gives "." and fails.
bool inside(const fs::path& folder, const fs::path& path)
{
    auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The stored contents of the rows a statement selects; unreadable ones are
// left out since they name no file.
xstd::Result<std::vector<ai::Content>> stored_contents(::xdb::Connection& connection, std::string_view sql,
                                                       std::int64_t id)
{
    auto query = XSTD_TRY(xdb::Query::prepare(connection, sql));
    STORE_TRY_VOID(query.bind_all(id));
    std::vector<ai::Content> contents;
    while (XSTD_TRY(query.step())) {
        auto text = xdb::try_get_text(query.row(), "content");
        if (!text || text->empty())
            continue;
        if (auto content = xdb::deserialize_content(*text))
            contents.push_back(std::move(*content));
    }
    return contents;
}

// The contents are read before the row goes, as they are the only record here of which files
// belong to it.
template <typename Delete>
xstd::Result<void> delete_with_files(::xdb::Connection& connection, std::string_view contents_sql, std::int64_t id,
                                     const fs::path& files_dir, Delete&& delete_row)
{
    std::vector<ai::Content> contents;
    {
        // Immediate takes SQLite's write lock at the start, so no other connection can add or
        // change messages between the SELECT and the delete.
        auto tx = XSTD_TRY(::xdb::Transaction::begin(connection, ::xdb::TransactionMode::Immediate));
        contents = XSTD_TRY(stored_contents(connection, contents_sql, id));
        STORE_TRY_VOID(delete_row(connection, id));
        STORE_TRY_VOID(tx.commit());
    }
    // Files cannot be rolled back, so they wait for the commit: if a step above fails, the
    // function has already returned and the files are still there for the rows that name them.
    for (const auto& content : contents)
        content::delete_content_files(content, files_dir);
    return {};
}

} // namespace

// Works as far as it can and reports nothing: a file that cannot be resolved or removed is left
// and the loop goes on.
void content::delete_content_files(const ai::Content& content, const fs::path& files_dir)
{
    const auto* parts = content.as_parts();
    if (!parts)
        return;
    std::error_code ec;
    // canonical resolves links and ".." and fails when the folder does not exist, in which case
    // nothing is deleted.
    fs::path folder = fs::canonical(files_dir, ec);
    if (ec)
        return;
    for (const auto& part : *parts) {
        const auto* file = std::get_if<ai::File>(&part);
        if (!file)
            continue;
        XLOG_DEBUG("vovud_ai_chat::xmodels::content::delete_content_files", "delete_file={}", file->path.view());
        // A missing file sets ec and is skipped. Links are resolved before the test, so the
        // target's real place is what counts.
        fs::path path = fs::canonical(fs::path(file->path.str()), ec);
        if (ec || !inside(folder, path) || !fs::is_regular_file(path, ec))
            continue;
        fs::remove(path, ec);
    }
}

xstd::Result<void> delete_message_with_files(::xdb::Connection& connection, std::int64_t message_id,
                                             const fs::path& files_dir)
{
    return delete_with_files(connection, R"(SELECT "content" FROM "messages" WHERE "messages"."id" = ?)", message_id,
                             files_dir, xdb::message::delete_message);
}

xstd::Result<void> delete_thread_with_files(::xdb::Connection& connection, std::int64_t thread_id,
                                            const fs::path& files_dir)
{
    return delete_with_files(connection, R"(SELECT "content" FROM "messages" WHERE "messages"."thread_id" = ?)",
                             thread_id, files_dir, xdb::thread::delete_thread);
}

// Goes from the conversation to its threads and from those to their messages, since a message row
// is matched by its thread_id.
xstd::Result<void> delete_conversation_with_files(::xdb::Connection& connection, std::int64_t conversation_id,
                                                  const fs::path& files_dir)
{
    return delete_with_files(
        connection,
        R"(SELECT "content" FROM "messages" WHERE "messages"."thread_id" IN (SELECT "id" FROM "threads" WHERE "threads"."conversation_id" = ?))",
        conversation_id, files_dir, xdb::conversation::delete_conversation);
}

} // namespace vovud_ai_chat::xmodels
