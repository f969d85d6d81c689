/*
 * Checks that deleting a message, a thread or a conversation also removes the files its messages
 * name, within limits. Rows come from the store's own create functions and the files are real ones
 * on disk, so a test compares what is left in both after a delete. Files outside the given folder
 * must survive, and so must a message's files when its row cannot be deleted.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "store_fixture.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/delete_from_store.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/capture.hpp"

namespace vovud_ai_chat {
namespace {

namespace fs = std::filesystem;
using xmodels::Role;

class DeleteStore : public testing::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_files = data_dir() / "files";
        fs::create_directories(m_files);
    }
    // The temporary stream closes at the end of its statement, so the file is complete on return.
    // The parent folder must exist, since a failed open passes silently here.
    fs::path file(const fs::path& path)
    {
        std::ofstream(path) << "bytes";
        return path;
    }
    // Does not touch the disk, so a part may name a missing file or a path with dots in it.
    ai::Part file_part(const fs::path& path)
    {
        return ai::File{rizu::SharedString(path.string()), std::nullopt, ai::FileType::Txt};
    }
    std::int64_t count(std::string_view table)
    {
        auto c = connection();
        // A table name cannot be bound as a parameter, so it is formatted into the text. COUNT(*)
        // yields one row even for an empty table.
        auto stmt = c->prepare(fmt::format(R"(SELECT COUNT(*) FROM "{}")", table)).value();
        EXPECT_TRUE(stmt.step().value());
        return stmt.int64(0);
    }
    std::int64_t conversation(bool temporary = false)
    {
        auto c = connection();
        return xdb::conversation::create_conversation(*c, std::nullopt, temporary, false).value();
    }
    std::int64_t thread(std::int64_t conversation_id)
    {
        auto c = connection();
        return xdb::thread::create_thread(*c, conversation_id, {}).value();
    }
    std::int64_t message(std::int64_t thread_id, std::vector<ai::Part> parts)
    {
        auto c = connection();
        return xdb::message::create_message(*c, thread_id, Role::User, ai::Content(std::move(parts))).value();
    }

    fs::path m_files;
};

TEST_F(DeleteStore, MessageDeletionRemovesExactlyItsFilesInsideTheFilesFolder)
{
    auto t = thread(conversation());
    auto a = file(m_files / "a");
    auto b = file(m_files / "b");
    auto outside = file(data_dir() / "user-document.txt");
    auto kept = file(m_files / "kept");
    // Five of the seven parts name files. The dotted path leads back to the same outside document,
    // so a check on the path's leading text alone would let it through.
    auto id = message(t, {ai::TextPart{"hi"}, file_part(a), ai::Link{"https://x", "page"}, file_part(b),
                          file_part(outside), file_part(m_files / ".." / "user-document.txt"),
                          file_part(m_files / "missing")});
    message(t, {file_part(kept)});

    xlog::LogCapture capture;
    auto c = connection();
    ASSERT_TRUE(xmodels::delete_message_with_files(*c, id, m_files));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(count("messages"), 1);
    auto records = capture.records(xlog::Level::Debug, "vovud_ai_chat::xmodels::content::delete_content_files");
    // One record for each file part, so five, although two files are deleted.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].message, "delete_file=" + a.string());
}

TEST_F(DeleteStore, FilesStayWhenTheRowDeleteFails)
{
    auto t = thread(conversation());
    auto a = file(m_files / "a");
    auto id = message(t, {file_part(a)});
    auto c = connection();
    // The trigger aborts the row delete, which shows that files are not removed ahead of a delete
    // that fails.
    ASSERT_TRUE(c->execute(R"(CREATE TRIGGER "refuse" BEFORE DELETE ON "messages" BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
    auto deleted = xmodels::delete_message_with_files(*c, id, m_files);
    ASSERT_FALSE(deleted);
    EXPECT_NE(deleted.error().to_string().find("refused"), std::string::npos);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(count("messages"), 1);
}

TEST_F(DeleteStore, ThreadAndConversationDeletionRemoveEveryMessageFile)
{
    auto conv = conversation();
    auto t1 = thread(conv);
    auto t2 = thread(conv);
    auto other = thread(conversation());
    std::vector<fs::path> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(file(m_files / fmt::format("f{}", i)));
    auto other_file = file(m_files / "other");
    message(t1, {file_part(files[0])});
    message(t1, {ai::TextPart{"no file"}});
    message(t2, {file_part(files[1]), file_part(files[2])});
    message(t2, {file_part(files[3])});
    message(other, {file_part(other_file)});
    {
        // Plain text and unreadable content name no file.
        auto c = connection();
        ASSERT_TRUE(c->execute(R"(INSERT INTO "messages" ("thread_id", "role", "content") VALUES (?, 'User', 'garbage'))", t2));
    }

    auto c = connection();
    ASSERT_TRUE(xmodels::delete_thread_with_files(*c, t1, m_files));
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[1]));
    // The first thread is already gone, so this call has the second one left, with files 1 to 3
    // and the unreadable row.
    ASSERT_TRUE(xmodels::delete_conversation_with_files(*c, conv, m_files));
    for (const auto& f : files)
        EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(other_file));
    // Three threads and six messages were stored; one of each belongs to the other conversation.
    EXPECT_EQ(count("threads"), 1);
    EXPECT_EQ(count("messages"), 1);
}

} // namespace
} // namespace vovud_ai_chat
