/*
 * Exercises the chat store's conversations, threads and prompts against a real database, mostly by
 * writing through a connection and then reading back in one of two ways: through the store's own
 * readers, which take the pool, or as raw column text that shows the storage class too. The second
 * way matters where NULL and false, or text and number, would look alike once decoded. Many
 * expectations name literal row ids and counts, so each test relies on starting with no
 * conversations or threads and with just the seeded prompts. One test needs no database and checks
 * how the reasoning effort cycles.
 */
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "vovud-ai-chat/store/seed_prompts.hpp"
#include "vovud-ai-chat/store/thread.hpp"

namespace vovud_ai_chat {
namespace conversation_thread_test {
namespace {

namespace conversation = xdb::conversation;
namespace thread = xdb::thread;
namespace prompt = xdb::prompt;
using xmodels::ReasoningEffort;
using xmodels::TransientThread;

class ConversationStore : public testing::StoreTest {
protected:
    // Runs a query that yields one integer, such as SELECT COUNT(*), which returns a row even for
    // an empty table; a query without rows would fail the step check. The connection is declared
    // before the statement, so the statement is destroyed first.
    std::int64_t count(std::string_view sql)
    {
        auto c = connection();
        auto stmt = c->prepare(sql).value();
        EXPECT_TRUE(stmt.step().value());
        return stmt.int64(0);
    }
};

TEST_F(ConversationStore, FlagsAreWrittenTrueOrNullNeverFalse)
{
    auto c = connection();
    // The two flags are temporary and web search, in that order. Passing different values shows
    // both encodings in one insert and would reveal the two being swapped.
    auto id = conversation::create_conversation(*c, "openai", true, false).value();
    EXPECT_EQ(raw("conversations", "provider_id", id), "text:openai");
    EXPECT_EQ(raw("conversations", "is_temporary", id), "integer:1");
    EXPECT_EQ(raw("conversations", "is_web_search_enabled", id), "null:");

    // The three setters share one signature, so a plain function pointer paired with its column
    // name lets the same checks run on each.
    struct Case {
        xstd::Result<void> (*update)(::xdb::Connection&, std::int64_t, bool);
        std::string_view column;
    };
    const Case cases[] = {
        {conversation::update_conversation_is_pinned, "is_pinned"},
        {conversation::update_conversation_is_temporary, "is_temporary"},
        {conversation::update_conversation_is_web_search_enabled, "is_web_search_enabled"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.column);
        ASSERT_TRUE(k.update(*c, id, true));
        EXPECT_EQ(raw("conversations", k.column, id), "integer:1");
        // Set to true just before, so the null below proves that false clears the column, not that
        // it was never written.
        ASSERT_TRUE(k.update(*c, id, false));
        EXPECT_EQ(raw("conversations", k.column, id), "null:");
    }
    // Updates of a missing row succeed without effect.
    EXPECT_TRUE(conversation::update_conversation_is_pinned(*c, id + 100, true));
    // A delete that matches no row is a success too, so callers cannot use the result to tell
    // whether the conversation existed.
    EXPECT_TRUE(conversation::delete_conversation(*c, id + 100));
}

TEST_F(ConversationStore, PreviewsLeaveOutTemporaryConversationsAndJoinNameLines)
{
    auto c = connection();
    auto normal = conversation::create_conversation(*c, std::nullopt, false, true).value();
    auto temporary = conversation::create_conversation(*c, "p", true, false).value();
    ASSERT_TRUE(conversation::update_conversation_name(*c, normal, "first\nsecond\r\nthird"));
    ASSERT_TRUE(conversation::update_conversation_provider_id(*c, normal, "anthropic"));
    // Writes false explicitly; the preview below must give it back as an absent value, since false
    // is stored as NULL.
    ASSERT_TRUE(conversation::update_conversation_is_pinned(*c, normal, false));

    auto previews = conversation::read_conversation_previews(pool()).value();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].id, normal);
    // Only the line feeds are dropped, with no space put in their place: "first\nsecond" becomes
    // "firstsecond", while the carriage return of "\r\n" stays.
    EXPECT_EQ(previews[0].name, rizu::SharedString("firstsecond\rthird"));
    EXPECT_EQ(previews[0].provider_id, rizu::SharedString("anthropic"));
    EXPECT_EQ(previews[0].is_pinned, std::nullopt);
    EXPECT_EQ(previews[0].is_temporary, std::nullopt);
    EXPECT_EQ(previews[0].is_web_search_enabled, true);
    // The stored name keeps its line feeds.
    EXPECT_EQ(raw("conversations", "name", normal), "text:first\nsecond\r\nthird");
    EXPECT_EQ(conversation::read_temporary_conversations(pool()).value(), std::vector<std::int64_t>{temporary});

    // Clearing the flag moves the conversation from one list to the other: the previews grow from
    // 1 to 2 and the temporary list becomes empty.
    ASSERT_TRUE(conversation::update_conversation_is_temporary(*c, temporary, false));
    EXPECT_EQ(conversation::read_conversation_previews(pool()).value().size(), 2u);
    EXPECT_TRUE(conversation::read_temporary_conversations(pool()).value().empty());
}

TEST_F(ConversationStore, PreviewsShowTheNewest1000)
{
    auto c = connection();
    {
        // One transaction around the 1500 inserts spares a commit for each row; it must be
        // committed before the previews are read through the pool.
        auto tx = ::xdb::Transaction::begin(*c).value();
        for (int i = 0; i < 1500; ++i)
            ASSERT_TRUE(conversation::create_conversation(*c, std::nullopt, false, false));
        ASSERT_TRUE(tx.commit());
    }
    // Older rows by creation time: the first 500 are a day old.
    ASSERT_TRUE(c->execute(R"(UPDATE "conversations" SET "updated_at" = datetime('now', '-1 day') WHERE "id" <= 500)"));
    auto previews = conversation::read_conversation_previews(pool()).value();
    // Of ids 1 to 1500, the 500 dated back fall behind the rest, so the 1000 left fill the limit
    // exactly: 1500 comes first and 501 last.
    ASSERT_EQ(previews.size(), 1000u);
    EXPECT_EQ(previews.front().id, 1500);
    EXPECT_EQ(previews.back().id, 501);
}

TEST_F(ConversationStore, DeletingCascadesToThreadsAndMessages)
{
    auto c = connection();
    auto id = conversation::create_conversation(*c, std::nullopt, false, false).value();
    auto t1 = thread::create_thread(*c, id, {}).value();
    auto t2 = thread::create_thread(*c, id, {}).value();
    // One message in each thread, inserted directly, so the counts below tell the two deletes
    // apart: 2 becomes 1 when t1 goes, then 0 with the conversation.
    for (auto t : {t1, t2})
        ASSERT_TRUE(c->execute(R"(INSERT INTO "messages" ("thread_id", "role") VALUES (?, 'User'))", t));
    EXPECT_EQ(thread::count_threads(*c, id).value(), 2);

    ASSERT_TRUE(thread::delete_thread(*c, t1));
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "messages")"), 1);
    ASSERT_TRUE(conversation::delete_conversation(*c, id));
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "threads")"), 0);
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "messages")"), 0);
    EXPECT_EQ(thread::count_threads(*c, id).value(), 0);
}

TEST_F(ConversationStore, StartingAConversationLeavesNothingWhenAThreadInsertFails)
{
    auto c = connection();
    {
        auto tx = ::xdb::Transaction::begin(*c).value();
        auto id = conversation::create_conversation(*c, "p", false, false).value();
        ASSERT_TRUE(thread::create_thread(*c, id, {}));
        // No conversation has the id after the newest one, so the foreign key refuses this insert
        // after two good ones have been made in the same transaction.
        auto failed = thread::create_thread(*c, id + 1, {});
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().to_string().find("FOREIGN KEY"), std::string::npos) << failed.error().to_string();
        // Dropped without a commit.
    }
    // Counted after the block has ended, because the rollback happens when the transaction object
    // is destroyed; inside it the earlier rows would still be there.
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "conversations")"), 0);
    EXPECT_EQ(count(R"(SELECT COUNT(*) FROM "threads")"), 0);
}

TEST_F(ConversationStore, ThreadSettingsRoundTrip)
{
    auto c = connection();
    auto conversation_id = conversation::create_conversation(*c, std::nullopt, false, false).value();
    // Every setting has a value, and the numbers all differ, so a column read into the wrong field
    // breaks the comparison below.
    TransientThread settings{
        .provider_id = rizu::SharedString("openai"),
        .model_id = rizu::SharedString("gpt-4o"),
        .reasoning_effort = ReasoningEffort::Three,
        .message_context_limit = 8,
        .system_prompt = rizu::SharedString("Be brief, it's late."),
        .output_token_limit = 2048,
        .temperature = 0.7,
        .presence_penalty = -0.5,
        .frequency_penalty = 1.25,
        .top_p = 0.9,
        .top_k = 40,
    };
    auto id = thread::create_thread(*c, conversation_id, settings).value();
    auto empty_id = thread::create_thread(*c, conversation_id, {}).value();

    auto threads = thread::read_conversation_threads(pool(), conversation_id).value();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], (thread::ThreadRow{id, conversation_id, settings}));
    // A thread made from empty settings must read back with every setting absent, not with zeros
    // or empty strings.
    EXPECT_EQ(threads[1], (thread::ThreadRow{empty_id, conversation_id, {}}));

    // update_thread writes every setting but the reasoning effort: each gets
    // a value of its own, so two columns mixed up show.
    xmodels::TransientThread changed{
        .provider_id = rizu::SharedString("anthropic"),
        .model_id = rizu::SharedString("claude"),
        .reasoning_effort = ReasoningEffort::One,
        .message_context_limit = 3,
        .system_prompt = rizu::SharedString("Answer in verse."),
        .output_token_limit = 99,
        .temperature = 0.3,
        .presence_penalty = 0.25,
        .frequency_penalty = -1.5,
        .top_p = 0.4,
        .top_k = 7,
    };
    ASSERT_TRUE(thread::update_thread(*c, thread::ThreadRow{id, conversation_id, changed}));
    auto after = thread::read_conversation_threads(pool(), conversation_id).value();
    // The update was handed One but leaves that column alone, so the expected row goes back to
    // Three, the effort given at creation.
    changed.reasoning_effort = ReasoningEffort::Three;
    EXPECT_EQ(after[0], (thread::ThreadRow{id, conversation_id, changed}));
    EXPECT_EQ(raw("threads", "frequency_penalty", id), "real:-1.5");
    EXPECT_EQ(raw("threads", "system_prompt", id), "text:Answer in verse.");
    // Absent values clear their columns.
    thread::ThreadRow cleared{id, conversation_id, {}};
    ASSERT_TRUE(thread::update_thread(*c, cleared));
    after = thread::read_conversation_threads(pool(), conversation_id).value();
    // The stored effort is still Three after clearing, for the same reason; it is dropped here so
    // that the comparison covers the other settings.
    after[0].settings.reasoning_effort.reset();
    EXPECT_EQ(after[0], cleared);

    ASSERT_TRUE(thread::update_thread_reasoning_effort(*c, id, std::nullopt));
    EXPECT_EQ(raw("threads", "reasoning_effort", id), "null:");
    ASSERT_TRUE(thread::update_thread_reasoning_effort(*c, id, ReasoningEffort::One));
    // The effort is stored as upper-case text, not as a number.
    EXPECT_EQ(raw("threads", "reasoning_effort", id), "text:ONE");
    ASSERT_TRUE(thread::update_thread_provider_id_model_id(*c, id, "ollama", "llama3"));
    EXPECT_EQ(raw("threads", "model_id", id), "text:llama3");

    // Unknown effort texts, lower case included, read as none.
    ASSERT_TRUE(c->execute(R"(UPDATE "threads" SET "reasoning_effort" = 'one')"));
    // The update above has no WHERE clause, so both threads now hold 'one' and the loop checks
    // each of them.
    auto reread = thread::read_conversation_threads(pool(), conversation_id).value();
    for (const auto& t : reread)
        EXPECT_EQ(t.settings.reasoning_effort, std::nullopt);
}

TEST(ReasoningEffortCycle, FourPressesReturnToNone)
{
    std::optional<ReasoningEffort> effort;
    const std::optional<ReasoningEffort> expected[] = {ReasoningEffort::One, ReasoningEffort::Two,
                                                       ReasoningEffort::Three, std::nullopt};
    for (const auto& next : expected) {
        // Each result is fed into the next call, starting from no effort, so the four steps walk
        // the whole cycle: One, Two, Three, none.
        effort = xmodels::next_reasoning_effort(effort);
        EXPECT_EQ(effort, next);
    }
}

TEST_F(ConversationStore, ThreadReadStopsAtTenThreads)
{
    auto c = connection();
    auto id = conversation::create_conversation(*c, std::nullopt, false, false).value();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(thread::create_thread(*c, id, {}));
    auto threads = thread::read_conversation_threads(pool(), id).value();
    // Twelve threads exist, but the read returns the ten with the lowest ids, so the two newest
    // are the ones left out.
    ASSERT_EQ(threads.size(), 10u);
    EXPECT_EQ(threads.front().id, 1);
    EXPECT_EQ(threads.back().id, 10);
}

TEST_F(ConversationStore, AValueOfAnotherStorageClassStopsTheProcess)
{
    auto c = connection();
    auto id = conversation::create_conversation(*c, std::nullopt, false, false).value();
    ASSERT_TRUE(thread::create_thread(*c, id, {}));
    // The text 'many' cannot be converted to a number, so SQLite keeps it as TEXT even in an
    // integer column.
    ASSERT_TRUE(c->execute(R"(UPDATE "threads" SET "top_k" = 'many')"));
    // The read runs in a child process that is expected to die, and the pattern is matched against
    // its error output; the test's own process goes on.
    EXPECT_DEATH((void)thread::read_conversation_threads(pool(), id),
                 "column of the chat store should be decoded: .*\"top_k\".*INTEGER.*TEXT");
}

TEST_F(ConversationStore, PromptsAreReadInIdOrderAndWrittenUnchanged)
{
    auto c = connection();
    auto prompts = prompt::read_prompts(pool()).value();
    // These 218 prompts are there before the test creates one. The next id is therefore 219, and
    // the positions used below count from zero.
    ASSERT_EQ(prompts.size(), 218u);
    EXPECT_EQ(prompts[195].name, rizu::SharedString("Children's Book Creator"));
    EXPECT_EQ(prompts[137].content.view(), xdb::seed_prompts()[137].content);

    // Line feed, both kinds of quote and a backslash: characters that would come back altered if
    // the text were escaped or pasted into the SQL.
    const std::string text = "Don't stop.\nIt's 'quoted' and \"double\" \\ too.";
    auto id = prompt::create_prompt(*c, "Mine", text).value();
    EXPECT_EQ(id, 219);
    ASSERT_TRUE(prompt::update_prompt(*c, 1, "First", "changed"));
    ASSERT_TRUE(prompt::delete_prompt(*c, 2));
    ASSERT_TRUE(c->execute(R"(UPDATE "prompts" SET "name" = NULL, "content" = x'ff' WHERE "id" = 3)"));

    prompts = prompt::read_prompts(pool()).value();
    // One prompt added and one deleted leaves 218 again. With id 2 gone, id 3 moves up to index 1.
    ASSERT_EQ(prompts.size(), 218u);
    EXPECT_EQ(prompts[0], (prompt::Prompt{1, "First", "changed"}));
    // A NULL name and a blob that is not valid UTF-8 read as empty strings, unlike the wrongly
    // typed "top_k" of a thread, which ends the process.
    EXPECT_EQ(prompts[1], (prompt::Prompt{3, "", ""}));
    EXPECT_EQ(prompts.back(), (prompt::Prompt{219, "Mine", rizu::SharedString(text)}));
}

TEST_F(ConversationStore, PromptReadStopsAt1000)
{
    auto c = connection();
    auto tx = ::xdb::Transaction::begin(*c).value();
    // 982 new prompts on top of the 218 already there make 1200, which is 200 more than the read
    // returns.
    for (int i = 0; i < 1200 - 218; ++i)
        ASSERT_TRUE(prompt::create_prompt(*c, "n", "c"));
    // Committed before the read, because another SQLite connection from the pool would not see
    // uncommitted rows.
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(prompt::read_prompts(pool()).value().size(), 1000u);
}

} // namespace
} // namespace conversation_thread_test
} // namespace vovud_ai_chat
