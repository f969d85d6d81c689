#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/stored_content.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/capture.hpp"

namespace vovud_ai_chat {
namespace message_test {
namespace {

namespace message = xdb::message;
using xmodels::Role;

std::string json(const std::optional<ai::Content>& content)
{
    if (!content)
        return "<none>";
    return xdb::serialize_content(*content).value_or("<unstorable>");
}

ai::Content parts(std::vector<ai::Part> list)
{
    return ai::Content(std::move(list));
}

TEST(ContentFormat, WritesCompactJsonInDeclaredKeyOrder)
{
    struct Case {
        ai::Content content;
        std::string_view stored;
    };
    const Case cases[] = {
        {ai::Content::text(""), R"("")"},
        {ai::Content::text("héllo \"you\"\n"), R"("héllo \"you\"\n")"},
        {parts({}), "[]"},
        {parts({ai::TextPart{"a"}, ai::File{"/f/x", std::nullopt, ai::FileType::Png}}),
         R"([{"type":"text","text":"a"},{"type":"file","path":"/f/x","name":null,"file_type":"PNG"}])"},
        {parts({ai::File{"/f/y", rizu::SharedString("y.pdf"), ai::FileType::Pdf},
                ai::Link{"https://example.org", "page"}}),
         R"([{"type":"file","path":"/f/y","name":"y.pdf","file_type":"PDF"},{"type":"link","url":"https://example.org","content":"page"}])"},
    };
    for (const auto& c : cases) {
        auto stored = xdb::serialize_content(c.content);
        ASSERT_TRUE(stored) << stored.error().to_string();
        EXPECT_EQ(*stored, c.stored);
        auto back = xdb::deserialize_content(*stored);
        ASSERT_TRUE(back) << back.error().to_string();
        EXPECT_EQ(json(*back), c.stored);
    }
    for (auto part : {ai::Part(ai::RemoteFile{"https://x/y.png"}), ai::Part(ai::Base64File{"AAAA"}),
                      ai::Part(ai::BytesFile{})}) {
        EXPECT_FALSE(xdb::serialize_content(parts({ai::TextPart{"kept?"}, part})));
    }
}

TEST(ContentFormat, ReadsOnlyTheStoredForm)
{
    struct Case {
        std::string_view stored;
        std::optional<std::string_view> reads_as;
    };
    const Case cases[] = {
        {R"(  "x"  )", R"("x")"},
        {R"([{"text":"t","type":"text"}])", R"([{"type":"text","text":"t"}])"},
        {R"([{"type":"file","path":"/p","file_type":"TXT"}])", R"([{"type":"file","path":"/p","name":null,"file_type":"TXT"}])"},
        {R"([{"type":"link","url":"u","content":"c","extra":[1]}])", R"([{"type":"link","url":"u","content":"c"}])"},
        {R"([{"type":"file","path":"/p","name":null,"file_type":"png"}])", std::nullopt},
        {R"([{"type":"text","text":"a","text":"b"}])", std::nullopt},
        {R"([{"type":"image","url":"u"}])", std::nullopt},
        {R"([{"type":"Text","text":"a"}])", std::nullopt},
        {R"({"type":"text","text":"a"})", std::nullopt},
        {R"([{"type":"link","url":"u"}])", std::nullopt},
        {R"("a" "b")", std::nullopt},
        {"42", std::nullopt},
        {"null", std::nullopt},
        {"plain words", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto content = xdb::deserialize_content(c.stored);
        if (c.reads_as) {
            ASSERT_TRUE(content) << content.error().to_string();
            EXPECT_EQ(json(*content), *c.reads_as);
        } else {
            EXPECT_FALSE(content);
        }
    }
}

class MessageStore : public testing::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        auto c = connection();
        m_conversation = xdb::conversation::create_conversation(*c, std::nullopt, false, false).value();
        m_thread = xdb::thread::create_thread(*c, m_conversation, {}).value();
    }
    std::string raw(std::string_view column, std::int64_t id) const
    {
        return StoreTest::raw("messages", column, id);
    }
    std::vector<xmodels::Message> read(std::vector<std::int64_t> threads)
    {
        return message::read_messages(pool(), threads).value();
    }

    std::int64_t m_conversation = 0;
    std::int64_t m_thread = 0;
};

TEST_F(MessageStore, MessagesRoundTripWithTheirContent)
{
    auto c = connection();
    auto user = message::create_message(*c, m_thread, Role::User, ai::Content::text("it's fine")).value();
    auto assistant = message::create_message(*c, m_thread, Role::Assistant, std::nullopt).value();
    EXPECT_EQ(raw("content", user), R"(text:"it's fine")");
    EXPECT_EQ(raw("role", assistant), "text:Assistant");
    EXPECT_EQ(raw("content", assistant), "null:");

    ASSERT_TRUE(message::update_message_content(
        *c, assistant, parts({ai::TextPart{"see"}, ai::File{"/f/a", std::nullopt, ai::FileType::Jpg}})));
    ASSERT_TRUE(message::update_message_provider_message_id(*c, assistant, "msg_01"));

    auto messages = read({m_thread});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, user);
    EXPECT_EQ(messages[0].role, Role::User);
    EXPECT_EQ(json(messages[0].content), R"("it's fine")");
    EXPECT_EQ(messages[0].provider_message_id, std::nullopt);
    EXPECT_EQ(messages[1].role, Role::Assistant);
    EXPECT_EQ(json(messages[1].content),
              R"([{"type":"text","text":"see"},{"type":"file","path":"/f/a","name":null,"file_type":"JPG"}])");
    EXPECT_EQ(messages[1].provider_message_id, rizu::SharedString("msg_01"));
    EXPECT_EQ(messages[1].async_status, xmodels::AsyncStatus::Ready);

    // Content with an in-memory part is stored as NULL, its text part too.
    ASSERT_TRUE(message::update_message_content(*c, user, parts({ai::TextPart{"t"}, ai::Base64File{"AA=="}})));
    EXPECT_EQ(raw("content", user), "null:");
    EXPECT_EQ(json(read({m_thread})[0].content), R"("")");
}

TEST_F(MessageStore, AReplyWritesItsContentAndProviderIdTogether)
{
    auto c = connection();
    auto other = message::create_message(*c, m_thread, Role::User, ai::Content::text("asked")).value();
    auto reply = message::create_message(*c, m_thread, Role::Assistant, std::nullopt).value();
    ASSERT_TRUE(message::update_message_reply(*c, reply, ai::Content::text("part"), "resp_1"));
    ASSERT_TRUE(message::update_message_reply(*c, reply, ai::Content::text("part and more"), "resp_2"));
    EXPECT_EQ(raw("content", reply), R"(text:"part and more")");
    EXPECT_EQ(raw("provider_message_id", reply), "text:resp_2");
    // No id clears it; content that cannot be stored is NULL; the other row is untouched.
    ASSERT_TRUE(message::update_message_reply(*c, reply, parts({ai::Base64File{"AA=="}}), std::nullopt));
    EXPECT_EQ(raw("content", reply), "null:");
    EXPECT_EQ(raw("provider_message_id", reply), "null:");
    EXPECT_EQ(raw("content", other), R"(text:"asked")");
}

// A growing reply's saves append to it: its row keeps the text of the last
// whole write, every read gives the whole text, and a whole write or the
// next start folds the appends into the row.
TEST_F(MessageStore, AGrowingReplyIsSavedByAppendsAndReadsWhole)
{
    auto c = connection();
    auto other = message::create_message(*c, m_thread, Role::Assistant, ai::Content::text("kept")).value();
    auto reply = message::create_message(*c, m_thread, Role::Assistant, std::nullopt).value();
    ASSERT_TRUE(message::update_message_reply(*c, reply, ai::Content::text("Hé"), "resp_1"));
    ASSERT_TRUE(message::append_reply_text(*c, reply, 3, "llo \"you\"\n"));
    ASSERT_TRUE(message::append_reply_text(*c, reply, 13, "ü!"));
    ASSERT_TRUE(message::update_message_is_pinned(*c, reply, true));
    const std::string whole = "Héllo \"you\"\nü!";
    EXPECT_EQ(raw("content", reply), R"(text:"Hé")");
    auto tail_rows = [&] {
        auto count = c->prepare(R"(SELECT count(*) FROM "reply_text_tails")");
        return count && count->step().value_or(false) ? count->text(0) : "bad query";
    };
    EXPECT_EQ(tail_rows(), "2");
    auto messages = read({m_thread});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(json(messages[0].content), R"("kept")");
    EXPECT_EQ(json(messages[1].content), json(ai::Content::text(whole)));
    EXPECT_EQ(messages[1].provider_message_id, rizu::SharedString("resp_1"));
    auto pinned = message::read_pinned_messages(pool()).value();
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(json(pinned[0].content), json(ai::Content::text(whole)));

    // A stopped program's appends are folded into their rows at start.
    ASSERT_TRUE(message::fold_reply_text_tails(*c));
    EXPECT_EQ(raw("content", reply), "text:" + xdb::serialize_content(ai::Content::text(whole)).value());
    EXPECT_EQ(raw("content", other), R"(text:"kept")");
    EXPECT_EQ(tail_rows(), "0");
    EXPECT_EQ(json(read({m_thread})[1].content), json(ai::Content::text(whole)));

    // A whole write replaces the text and its appends.
    ASSERT_TRUE(message::append_reply_text(*c, reply, whole.size(), " more"));
    ASSERT_TRUE(message::update_message_reply(*c, reply, ai::Content::text("Again"), "resp_2"));
    EXPECT_EQ(json(read({m_thread})[1].content), json(ai::Content::text("Again")));
    ASSERT_TRUE(message::append_reply_text(*c, reply, 5, " and"));
    ASSERT_TRUE(message::update_message_content(*c, reply, ai::Content::text("Edited")));
    EXPECT_EQ(json(read({m_thread})[1].content), json(ai::Content::text("Edited")));
    EXPECT_EQ(tail_rows(), "0");

    // Appends go with their message.
    ASSERT_TRUE(message::append_reply_text(*c, reply, 6, "!"));
    ASSERT_TRUE(message::delete_message(*c, reply));
    EXPECT_EQ(tail_rows(), "0");
}

TEST_F(MessageStore, RowsAreReadLeniently)
{
    auto c = connection();
    struct Case {
        std::string_view role;
        std::string_view content_sql;
        std::string_view provider_id_sql;
        Role role_read;
        std::string_view content_read;
        std::optional<std::string_view> provider_id_read;
    };
    const Case cases[] = {
        {"User", "NULL", "NULL", Role::User, R"("")", std::nullopt},
        {"assistant", "'plain words'", "''", Role::User, R"("plain words")", std::nullopt},
        {"Assistant", "'[1]'", "'resp_9'", Role::Assistant, R"("[1]")", "resp_9"},
        // Numeric-looking ids are kept as numbers by the column's type.
        {"Assistant", "'\"x\"'", "'12345'", Role::Assistant, R"("x")", "12345"},
        {"Assistant", "'\"x\"'", "'12.5'", Role::Assistant, R"("x")", "12.5"},
        {"Assistant", "x'ff'", "x'00'", Role::Assistant, "<none>", std::nullopt},
    };
    for (const auto& k : cases) {
        ASSERT_TRUE(c->execute(fmt::format(R"(INSERT INTO "messages" ("thread_id", "role", "content", "provider_message_id") VALUES (?, ?, {}, {}))",
                                           k.content_sql, k.provider_id_sql),
                               m_thread, std::string(k.role)));
    }
    auto messages = read({m_thread});
    ASSERT_EQ(messages.size(), std::size(cases));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].role, cases[i].role_read);
        EXPECT_EQ(json(messages[i].content), cases[i].content_read);
        if (cases[i].provider_id_read)
            EXPECT_EQ(messages[i].provider_message_id, rizu::SharedString(*cases[i].provider_id_read));
        else
            EXPECT_EQ(messages[i].provider_message_id, std::nullopt);
    }
}

TEST_F(MessageStore, PinsAreWrittenTrueOrNull)
{
    auto c = connection();
    auto a = message::create_message(*c, m_thread, Role::User, ai::Content::text("a")).value();
    auto b = message::create_message(*c, m_thread, Role::Assistant, ai::Content::text("b")).value();
    ASSERT_TRUE(message::update_message_provider_message_id(*c, b, "p"));
    ASSERT_TRUE(message::update_message_is_pinned(*c, a, true));
    ASSERT_TRUE(message::update_message_is_pinned(*c, b, true));
    EXPECT_EQ(raw("is_pinned", a), "integer:1");

    auto pinned = message::read_pinned_messages(pool()).value();
    ASSERT_EQ(pinned.size(), 2u);
    EXPECT_EQ(pinned[1].is_pinned, true);
    EXPECT_EQ(pinned[1].provider_message_id, std::nullopt);

    ASSERT_TRUE(message::update_message_is_pinned(*c, a, false));
    EXPECT_EQ(raw("is_pinned", a), "null:");
    pinned = message::read_pinned_messages(pool()).value();
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0].id, b);
    EXPECT_EQ(read({m_thread})[0].is_pinned, std::nullopt);

    ASSERT_TRUE(message::delete_message(*c, a));
    EXPECT_TRUE(message::delete_message(*c, a));
    EXPECT_EQ(read({m_thread}).size(), 1u);
}

TEST_F(MessageStore, ReadingLoadsTheNewestMessagesOfEachThreadInOrder)
{
    auto c = connection();
    auto other = xdb::thread::create_thread(*c, m_conversation, {}).value();
    {
        auto tx = ::xdb::Transaction::begin(*c).value();
        for (int i = 0; i < 1200; ++i)
            ASSERT_TRUE(message::create_message(*c, m_thread, Role::User, ai::Content::text(fmt::format("{}", i))));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(message::create_message(*c, other, Role::User, ai::Content::text(fmt::format("o{}", i))));
        ASSERT_TRUE(tx.commit());
    }
    xlog::LogCapture capture;
    auto messages = read({other, m_thread});
    ASSERT_EQ(messages.size(), 1003u);
    EXPECT_EQ(json(messages[0].content), R"("200")");
    EXPECT_EQ(json(messages[999].content), R"("1199")");
    EXPECT_EQ(messages[1000].thread_id, other);
    EXPECT_EQ(json(messages[1002].content), R"("o2")");
    for (std::size_t i = 1; i < 1000; ++i)
        ASSERT_LT(messages[i - 1].id, messages[i].id);
    auto records = capture.records(xlog::Level::Debug, "vovud_ai_chat::xdb::message::read_messages");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, fmt::format("read_messages_by_thread_ids, thread_ids=[{}, {}]", other, m_thread));
    EXPECT_EQ(records[1].message, "rows.len=1003");

    EXPECT_TRUE(read({}).empty());

    auto threads = xdb::thread::read_conversation_threads_messages(pool(), m_conversation).value();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].thread.id, m_thread);
    EXPECT_EQ(threads[0].messages.size(), 1000u);
    EXPECT_EQ(threads[1].messages.size(), 3u);
}

// A reply that did not end well reads back failed: with its failure, or,
// when the program's end cut it, with the words for that. A stopped or
// finished reply, and one whose message is gone, leave nothing behind.
TEST_F(MessageStore, RepliesThatDidNotEndWellReadBackFailed)
{
    auto c = connection();
    auto make = [&] { return message::create_message(*c, m_thread, Role::Assistant, std::nullopt).value(); };
    const auto failed = make(), cut = make(), stopped = make(), finished = make(), deleted = make();
    for (auto id : {failed, cut, stopped, finished, deleted})
        ASSERT_TRUE(message::begin_reply(*c, id));
    ASSERT_TRUE(message::end_reply(*c, failed, "The connection to 127.0.0.1:9 was refused"));
    ASSERT_TRUE(message::end_reply(*c, stopped, std::nullopt));
    ASSERT_TRUE(message::end_reply(*c, finished, std::nullopt));
    ASSERT_TRUE(message::delete_message(*c, deleted));
    // The program starts again.
    ASSERT_TRUE(message::mark_cut_replies(*c, message::cut_reply_failure));

    auto messages = read({m_thread});
    ASSERT_EQ(messages.size(), 4u);
    struct Case {
        std::int64_t id;
        xmodels::AsyncStatus status;
        std::optional<std::string_view> failure;
    };
    const Case cases[] = {
        {failed, xmodels::AsyncStatus::Errored, "The connection to 127.0.0.1:9 was refused"},
        {cut, xmodels::AsyncStatus::Errored, message::cut_reply_failure},
        {stopped, xmodels::AsyncStatus::Ready, std::nullopt},
        {finished, xmodels::AsyncStatus::Ready, std::nullopt},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].id, cases[i].id);
        EXPECT_EQ(messages[i].async_status, cases[i].status);
        EXPECT_EQ(messages[i].failure.has_value(), cases[i].failure.has_value());
        if (messages[i].failure && cases[i].failure) {
            EXPECT_EQ(messages[i].failure->view(), *cases[i].failure);
        }
    }
    {
        auto left = c->prepare(R"(SELECT count(*) FROM "unfinished_replies" WHERE "message_id" = ?)");
        ASSERT_TRUE(left && left->bind_all(deleted) && left->step().value_or(false));
        EXPECT_EQ(left->text(0), "0") << "the row went with its message";
    }

    // A reply begun again is running until it ends; the failure goes.
    ASSERT_TRUE(message::begin_reply(*c, failed));
    EXPECT_EQ(read({m_thread})[0].async_status, xmodels::AsyncStatus::Ready);
}

TEST_F(MessageStore, MessagesNeedAnExistingThread)
{
    auto c = connection();
    auto made = message::create_message(*c, m_thread + 10, Role::User, ai::Content::text("x"));
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().to_string().find("FOREIGN KEY"), std::string::npos);
}

} // namespace
} // namespace message_test
} // namespace vovud_ai_chat
