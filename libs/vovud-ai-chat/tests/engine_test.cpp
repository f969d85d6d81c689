/*
 * Drives the chat engine from the outside and compares what the window shows, what the store holds
 * and what the provider was asked. Most tests open a conversation whose model ids choose how the
 * replies behave, fill the composer, send, and then poll until the expected state appears, since
 * replies and store writes finish asynchronously. Time comes from a test clock that moves when a
 * test advances it, and a gate releases the chunks of stepped replies one by one, so intermediate
 * states can be checked. Two tests need no engine and check title cutting and display pacing with
 * plain values.
 */
#include <optional>

#include <gtest/gtest.h>

#include "engine/conversation_title.hpp"
#include "engine/reply_stream.hpp"
#include "engine_fixture.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/start_and_load.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/engine/thread.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "xlog/capture.hpp"

namespace vovud_ai_chat {
namespace engine_test {
namespace {

namespace conversation = xerod::conversation;
namespace window = xerod::ai_chat_window_state;
using rizu::App;
using rizu::SharedString;
using testing::json;
using testing::text_of;
using xmodels::AIChatWindowState;
using xmodels::AsyncStatus;
using xmodels::Message;
using xmodels::Role;

// Adds waiting helpers to the shared fixture. They read message lists through the thread entity,
// so they report what is on screen, which can be ahead of the store.
class Engine : public testing::EngineTest {
protected:
    // An empty list counts as not settled, so a wait placed right after a send cannot pass before
    // its messages appear. Just the last message is looked at, and a status other than Awaiting
    // passes, errors included; a test must check the status itself.
    bool all_settled(const rizu::Entity<xmodels::Thread>& thread)
    {
        auto list = messages(thread);
        return !list.empty() && list.back().async_status != AsyncStatus::Awaiting;
    }
    // Runs what the main thread has queued, then only background runnables,
    // until a main-thread runnable comes up, and takes that one unrun. A
    // runtime read may end before or after its background waiter first runs:
    // either way the hand-back to the main thread is taken here.
    std::optional<rizu::Runnable> take_next_hand_back()
    {
        // The caller owns the runnable it gets back and decides when to run it; until then the
        // work behind it stays unfinished. An empty result means that nothing came up in time.
        auto dispatcher = m_platform->test_dispatcher();
        // Main-thread work queued before the call has to go first, or it would be taken for the
        // hand-back.
        while (dispatcher->main_thread_queued() > 0)
            dispatcher->tick();
        // This is real time, not the test clock: the awaited read ends on a thread that the
        // dispatcher does not drive, so advancing the test clock would not bring it closer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (dispatcher->main_thread_queued() == 0) {
            // The main queue is empty here, so the tick can only pick background work. The
            // deadline is looked at when there is nothing to tick, and the short sleep gives the
            // other threads time to queue something.
            if (dispatcher->background_queued() > 0)
                dispatcher->tick();
            else if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return dispatcher->take_main_thread_runnable();
    }
    // Waits until the thread holds `count` messages and the last one ended.
    bool replied(const rizu::Entity<xmodels::Thread>& thread, std::size_t count)
    {
        // The count matters from the second send on: until the new pair of messages is added, the
        // previous reply is still the last one and already counts as settled.
        return settle([&] { return messages(thread).size() == count && all_settled(thread); });
    }
};

// Three columns cover a gated reply, a column with no model and a reply that runs through at once.
// The gated one is followed chunk by chunk, with the entity and the stored row compared at each
// step.
TEST_F(Engine, SendReachesEveryThreadWithAModelAndStoresEachItemAsItArrives)
{
    open_conversation({"stepped", std::nullopt, "echo"});
    compose("hi there");
    send();
    // The toast is read without waiting, so the refusal for the column without a model must be
    // raised during the send itself. It does not hold back the two other columns.
    EXPECT_EQ(toasts(), std::vector<std::string>{"Please select a model"});
    auto columns = threads();
    // Two messages are the user's text and the placeholder of the reply. The gate is still closed,
    // so the placeholder in the first column has to be Awaiting.
    ASSERT_TRUE(settle([&] { return messages(columns[0]).size() == 2 && messages(columns[2]).size() == 2; }));
    EXPECT_TRUE(messages(columns[1]).empty());
    auto assistant = messages(columns[0])[1];
    EXPECT_EQ(assistant.async_status, AsyncStatus::Awaiting);

    // The stored content equals the entity after every item, at most one
    // write interval (250 ms) later; the first item is stored at once.
    const char* expected[] = {"Hel", "Hello ", "Hello world"};
    for (const char* text : expected) {
        // One opening lets one chunk through, which keeps the three texts apart; with all of them
        // open the middle one might never be seen.
        m_gate.open_one();
        ASSERT_TRUE(settle([&] { return text_of(messages(columns[0])[1].content) == text; })) << text;
        // The stream's end, right after its last item, writes at once.
        if (text == expected[1]) {
            // The first write went out with "Hel", so "Hello " falls inside the interval and must
            // wait. The clock moves 249 ms, which is still too early, then 1 ms more to reach 250.
            EXPECT_NE(text_of(stored_content(messages(columns[0])[1].id)), text) << "written before its interval";
            m_platform->test_dispatcher()->advance_clock(249ms);
            // Everything that is due runs here, so a missing write below means that it was held
            // back and not that it had no chance to run yet.
            drain();
            EXPECT_NE(text_of(stored_content(messages(columns[0])[1].id)), text) << "written before its interval";
            m_platform->test_dispatcher()->advance_clock(1ms);
        }
        // For "Hel" and "Hello world" the clock has not moved before this wait: the first write
        // and the one at the end depend on no interval.
        ASSERT_TRUE(settle([&] { return text_of(stored_content(messages(columns[0])[1].id)) == text; })) << text;
    }
    ASSERT_TRUE(settle([&] { return all_settled(columns[0]) && all_settled(columns[2]); }));
    auto done = messages(columns[0])[1];
    EXPECT_EQ(done.async_status, AsyncStatus::Succeeded);
    EXPECT_EQ(done.provider_message_id, SharedString("s-2"));
    // The raw reader puts the storage type before the value, as in "text:s-2". The wait is needed
    // because the end shows before the last write lands.
    ASSERT_TRUE(settle([&] { return raw("messages", "provider_message_id", done.id) == "text:s-2"; }));
    auto echoed = messages(columns[2]);
    EXPECT_EQ(text_of(echoed[1].content), "echo: hi there");
    EXPECT_EQ(echoed[0].role, Role::User);
    // The user's own message awaits nothing and is stored as Ready, while a finished reply is
    // Succeeded.
    EXPECT_EQ(echoed[0].async_status, AsyncStatus::Ready);
    // Still the one toast from the column without a model, so the two columns that answered added
    // none.
    EXPECT_EQ(toasts().size(), 1u);
    // The composer is empty after a send.
    with_app([&](App& app, const AIChatWindowState& s) {
        // The text lives both in the transient conversation and in the input widget, and a send
        // has to clear the two together.
        EXPECT_FALSE(s.transient_conversation.read(app).message_content);
        EXPECT_EQ(m_input->read(app).text_string(), "");
    });
}

// A fast stream is applied in a few updates and written a bounded number of
// times: at once for its first update, then at most every 250 ms, and whole
// at its end.
// The engine's log keeps the module names it has always logged under, whatever
// folder its code lives in: they are what a log filter or a reader searches.
TEST_F(Engine, ASendLogsUnderTheModuleNamesOfTheEngine)
{
    // The capture has to be in place before the send, because the records looked for are written
    // while the message goes out.
    xlog::LogCapture capture;
    open_conversation({"echo"});
    compose("hi there");
    send();
    auto columns = threads();
    ASSERT_TRUE(settle([&] { return messages(columns[0]).size() == 2 && all_settled(columns[0]); }));
    // The names are compared as full strings at Debug level, so a renamed target or a record moved
    // to another level fails here with the missing name printed.
    for (const char* target : {"vovud_ai_chat::xerod::conversation::send_conversation_threads_message",
                               "vovud_ai_chat::xerod::conversation::send_language_model_message",
                               "vovud_ai_chat::xai::language_model::request_from_message",
                               "vovud_ai_chat::xerod::thread::update_user_message"})
        EXPECT_FALSE(capture.records(xlog::Level::Debug, target).empty()) << target;
}

TEST_F(Engine, ManyChunksAreWrittenABoundedNumberOfTimesAndWholeAtTheEnd)
{
    {
        // The inner block gives the connection back to the pool before the engine starts its own
        // writes.
        auto c = connection();
        // The trigger counts in the database itself, so a write is seen whichever connection makes
        // it. It fires for any update that sets the content column, even to the same value, and
        // for the user's message as well as the reply.
        ASSERT_TRUE(c->execute_batch(R"(CREATE TABLE "content_writes" ("n" INTEGER NOT NULL);
            INSERT INTO "content_writes" VALUES (0);
            CREATE TRIGGER "count_content_writes" AFTER UPDATE OF "content" ON "messages"
            BEGIN UPDATE "content_writes" SET "n" = "n" + 1; END;)"));
    }
    open_conversation({"many"});
    compose("go");
    send();
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return messages(column).size() == 2 && all_settled(column); }));
    std::string whole;
    // The expected text is "w0 w1 w2 " and so on, with a space after each word, the last one
    // included.
    for (int i = 0; i < testing::many_chunks; ++i)
        whole += fmt::format("w{} ", i);
    // The end shows before its last write lands.
    ASSERT_TRUE(settle([&] { return text_of(stored_content(messages(column)[1].id)) == whole; }));
    const auto reply = messages(column)[1];
    EXPECT_EQ(reply.async_status, AsyncStatus::Succeeded);
    EXPECT_EQ(text_of(reply.content), whole);
    EXPECT_EQ(text_of(stored_content(reply.id)), whole);
    auto c = connection();
    auto stmt = c->prepare(R"(SELECT "n" FROM "content_writes")").value();
    ASSERT_TRUE(stmt.step().value());
    // The user's content, the reply's first update and its end; the clock
    // stands still, so no interval passes between them.
    EXPECT_LE(stmt.int64(0), 3) << "writes for " << testing::many_chunks << " chunks";
    // The floor is the user's content plus at least one write of the reply, without which the
    // stored text above could not have matched.
    EXPECT_GE(stmt.int64(0), 2);
}

// The end of a reply shows with its last text: the spinner and the action
// bar wait for no store write, which can take long on a busy disk; nor does
// the text that comes while a write waits.
TEST_F(Engine, AReplyEndsOnScreenWithItsLastTextWhileItsWritesWait)
{
    open_conversation({"stepped"});
    compose("hi");
    send();
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return messages(column).size() == 2; }));
    const auto id = messages(column)[1].id;
    m_gate.open_one();
    // The first text must be in the store before the lock is taken, since "Hel" is what the later
    // check expects to find unchanged.
    ASSERT_TRUE(settle([&] { return text_of(stored_content(id)) == "Hel"; }));

    // Another writer holds the store: the reply's writes wait for it, the one
    // due once the interval passes and the last one.
    std::optional<::xdb::PooledConnection> holder = connection();
    // BEGIN IMMEDIATE takes the SQLite write lock at once. Other connections can still read, which
    // the check of the stored text below relies on, but cannot write until the COMMIT.
    ASSERT_TRUE((*holder)->execute_batch("BEGIN IMMEDIATE"));
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return text_of(messages(column)[1].content) == "Hello "; }));
    // One second is well past the 250 ms interval, so the write of "Hello " becomes due while the
    // lock is held and the final write has to queue up behind the same lock.
    m_platform->test_dispatcher()->advance_clock(1s);
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return messages(column)[1].async_status != AsyncStatus::Awaiting; }));
    EXPECT_EQ(messages(column)[1].async_status, AsyncStatus::Succeeded);
    EXPECT_EQ(text_of(messages(column)[1].content), "Hello world");
    // The lock is still held at this point, so the row must show the text from before it although
    // the screen has already reached the end.
    EXPECT_EQ(text_of(stored_content(id)), "Hel") << "the write went past the held store";

    ASSERT_TRUE((*holder)->execute_batch("COMMIT"));
    // Besides ending the transaction the connection must go back to the pool: the wait below
    // compares idle connections with the pool's size and would not end with this one still out.
    holder.reset();
    ASSERT_TRUE(settle([&] { return text_of(stored_content(id)) == "Hello world"; }));
    // Every write has landed once no connection is out (each waited for the
    // store holding one): the earlier write, landing after the last, must not
    // take the end away.
    ASSERT_TRUE(settle([&] { return pool().num_idle() == pool().size(); }));
    EXPECT_EQ(text_of(stored_content(id)), "Hello world") << "an earlier write landed over the last one";
    // Finished writes may still have work queued for the main thread. It is run before the status
    // and the toasts are checked, so a late change to either would show.
    drain();
    EXPECT_EQ(messages(column)[1].async_status, AsyncStatus::Succeeded);
    EXPECT_TRUE(toasts().empty()) << toasts().front();
}

// Each case is refused for a different reason, and after each the composer must still hold the
// text and the attachment as they were.
TEST_F(Engine, RefusedSendsKeepTheComposer)
{
    // The toast is both the expected message and the trace label, so a failure names the refused
    // case.
    struct Case {
        std::vector<std::optional<std::string>> models;
        std::string text;
        std::string toast;
    };
    // The blank text mixes ASCII white space with U+3000, the ideographic space, so trimming must
    // know more than ASCII. In the third case a column without a model and one whose model id is
    // not known to the provider lead to the same toast.
    const Case cases[] = {
        {{"echo"}, " \n\t\u3000", "Please enter a message"},
        {{}, "hello", "Unable to proceed with empty conversation threads"},
        {{std::nullopt, std::string("removed-model")}, "hello", "Please select a model"},
    };
    testing::write_file(data_dir() / "a.txt", "A");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        open_conversation(c.models);
        // A real file is attached in every case, so the check covers the attachments as well as
        // the text.
        compose(c.text, {{SharedString((data_dir() / "a.txt").string()), ai::FileType::Txt}});
        send();
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), c.toast);
        with_app([&](App& app, const AIChatWindowState& s) {
            const auto& composer = s.transient_conversation.read(app);
            EXPECT_EQ(composer.message_content, SharedString(c.text));
            // The list is emptied after the check so that the next case does not begin with an
            // attachment left over from this one.
            EXPECT_FALSE(composer.file_path_vec_entity.read(app).empty());
            composer.file_path_vec_entity.clear(app);
        });
    }
    // No conversation at all.
    with_app([&](App& app, const AIChatWindowState& s) {
        // An id of 0 is how the window state says that no conversation is open; the rest of the
        // state is left as it was.
        s.conversation.update(app, [](xmodels::Conversation& c, rizu::Context<xmodels::Conversation>&) { c.id = 0; });
    });
    compose("hello");
    send();
    EXPECT_EQ(toasts().back(), "Unable to find conversation");
}

TEST_F(Engine, ASendTheStoreRefusesGivesTheTextAndAttachmentsBack)
{
    open_conversation({"echo", "echo"});
    // RAISE(ABORT) makes each insert into messages fail with the given text. The same text is
    // expected in the toast, so the store's own message reaches the user unchanged.
    ASSERT_TRUE(connection()->execute(R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "messages"
        BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END)"));
    testing::write_file(data_dir() / "a.txt", "A");
    compose("keep me", {{SharedString((data_dir() / "a.txt").string()), ai::FileType::Txt}});
    send();
    // Both columns fail alike: one toast, counted twice.
    auto counted = [&](std::size_t n) { return settle([&] { return toasts().size() == 1 && toasts_raised() == n; }); };
    // Two columns fail once each, which makes two raised and one shown.
    ASSERT_TRUE(counted(2));
    EXPECT_EQ(toasts().back(), "attempt to write a readonly database");
    with_app([&](App& app, const AIChatWindowState& s) {
        const auto& composer = s.transient_conversation.read(app);
        EXPECT_EQ(composer.message_content, SharedString("keep me"));
        // The text must come back in both places, or the widget and the conversation state would
        // disagree on what the next send contains.
        EXPECT_EQ(m_input->read(app).text_string(), "keep me");
        EXPECT_EQ(composer.file_path_vec_entity.read(app).size(), 1u);
    });
    // A refused message must not stay on screen either, because no row stands behind it.
    for (const auto& column : threads())
        EXPECT_TRUE(messages(column).empty());

    // Text typed while the store was refusing is newer: it stays.
    compose("newer");
    send();
    // This runs before the engine has had a turn to handle the refusal, so the composer is no
    // longer empty when the text would be given back.
    compose("newest");
    // Two more failures on top of the first two make four; the toast is the same, so one is still
    // shown.
    ASSERT_TRUE(counted(4));
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.transient_conversation.read(app).message_content, SharedString("newest"));
    });
}

// One message carries a dead link, three attachments and a web search. The test follows them into
// the message's parts first and then into the request, where parts have the same order but another
// form.
TEST_F(Engine, LinksSearchAndAttachmentsBecomeContentAndRequestText)
{
    auto id = open_conversation({"echo"});
    with_app([&](App& app, const AIChatWindowState& s) {
        // With the search switched on, a page that the user did not link can end up in the
        // content. The link in the text itself leads to a page that cannot be fetched.
        s.conversation.update(app, [](xmodels::Conversation& c, rizu::Context<xmodels::Conversation>&) {
            c.is_web_search_enabled = true;
        });
    });
    (void)id;
    auto dir = data_dir();
    testing::write_file(dir / "notes.txt", "note text");
    testing::write_file(dir / "paper.pdf", testing::make_pdf("Paper body"));
    testing::write_file(dir / "pic.png", testing::png_bytes());
    const std::string text = "see " + m_server.url("/gone") + " now";
    compose(text, {{SharedString((dir / "notes.txt").string()), ai::FileType::Txt},
                   {SharedString((dir / "paper.pdf").string()), ai::FileType::Pdf},
                   {SharedString((dir / "pic.png").string()), ai::FileType::Png}});
    send();
    // No waiting here: the composer is cleared by the send itself, before links are fetched and
    // files are copied.
    with_app([](App& app, const AIChatWindowState& s) {
        const auto& composer = s.transient_conversation.read(app);
        EXPECT_FALSE(composer.message_content);
        EXPECT_TRUE(composer.file_path_vec_entity.read(app).empty()) << "the attachments went with the message";
    });
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto list = messages(column);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].async_status, AsyncStatus::Succeeded);
    // The reference points into the local list, which has to stay alive for as long as the parts
    // are used.
    const auto& parts = *list[0].content->as_parts();
    // The page answered 404 is left out; the page found by the search is in.
    ASSERT_EQ(parts.size(), 5u);
    // The five parts are the typed text, the page found by the search and the three attachments.
    // The text keeps the dead link as typed; it just gets no part of its own.
    EXPECT_EQ(parts[0].text()->view(), text);
    const auto& link = std::get<ai::Link>(parts[1]);
    EXPECT_EQ(link.url.view(), m_server.url("/page"));
    // Parts 2 to 4 are the attachments in the order they were added: the text file, the PDF and
    // the picture.
    for (std::size_t i = 2; i < 5; ++i) {
        const auto& f = std::get<ai::File>(parts[i]);
        std::filesystem::path copy(std::string(f.path.view()));
        // The message refers to a copy in the data folder and not to the file the user picked, so
        // the original can change or vanish later.
        EXPECT_EQ(copy.parent_path(), dir / "files");
        // The copy has a 36 character name, while "notes.txt" has 9, so the name the user knows
        // survives in the part's name field, checked below for the first file.
        EXPECT_EQ(copy.filename().string().size(), 36u);
    }
    EXPECT_EQ(std::get<ai::File>(parts[2]).name, SharedString("notes.txt"));
    EXPECT_EQ(text_of(stored_content(list[0].id)), text_of(list[0].content));

    // Links and documents are sent as text with a short heading that names their source, so the
    // model can tell them apart. The picture goes as base64 data.
    auto sent = requests().back()["messages"][0]["parts"];
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1]["text"], "Link url: " + m_server.url("/page") + "\n\nLink content: Page text");
    EXPECT_EQ(sent[2]["text"], "File name: notes.txt:\n\nFile content: note text");
    // Comparing the start is enough here, so whatever the text extraction leaves after the body
    // does not matter.
    EXPECT_TRUE(sent[3]["text"].get<std::string>().starts_with("File name: paper.pdf:\n\nFile content: Paper body"));
    EXPECT_TRUE(sent[4].contains("base64"));
}

// The reply brings images around a text, one of which cannot be saved. What could be saved is kept
// in its order, yet the reply as a whole counts as failed.
TEST_F(Engine, GeneratedImagesBecomeFilesAndAFailedOneMarksTheReplyErrored)
{
    open_conversation({"images"});
    compose("draw");
    send();
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto reply = messages(column)[1];
    EXPECT_EQ(reply.async_status, AsyncStatus::Errored);
    ASSERT_TRUE(reply.content);
    const auto& parts = *reply.content->as_parts();
    // The failed image leaves no empty slot: the parts are an image, the text and an image.
    ASSERT_EQ(parts.size(), 3u);
    for (std::size_t i : {0u, 2u}) {
        const auto& f = std::get<ai::File>(parts[i]);
        std::filesystem::path path(std::string(f.path.view()));
        EXPECT_EQ(path.parent_path(), data_dir() / "files");
        EXPECT_EQ(path.extension(), ".png");
        EXPECT_EQ(f.file_type, ai::FileType::Png);
        EXPECT_FALSE(f.name);
        // The bytes are compared as well, since a file with the right name could still be cut
        // short or hold the encoded form.
        EXPECT_EQ(testing::read_file(path), testing::png_bytes());
    }
    EXPECT_EQ(parts[1].text()->view(), "look");
    // The text form of a stored message covers its text parts, so the two images do not appear in
    // it.
    EXPECT_EQ(text_of(stored_content(reply.id)), "look");
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_NE(toasts()[0].find("generated file"), std::string::npos);
}

TEST_F(Engine, RemoteFilesFollowRedirectsAndOversizedFilesAndPagesAreLeftOut)
{
    open_conversation({"remote-files"});
    // Both addresses stand in one message, so leaving out the first must not cost the second.
    const std::string text = "see " + m_server.url("/huge-page") + " and " + m_server.url("/page");
    compose(text);
    send();
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto list = messages(column);
    // The page past the limit is left out of the user's content.
    const auto& sent = *list[0].content->as_parts();
    // One part for the text and one for the page that fits the limit.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<ai::Link>(sent[1]).url.view(), m_server.url("/page"));
    // Only the file behind one redirect becomes a file; the loop, the
    // redirect to another scheme and the oversized file are left out, and
    // none of them is stored as a text file.
    auto reply = list[1];
    // A single file left out is enough to mark the reply Errored, although the good one is kept
    // and shown.
    EXPECT_EQ(reply.async_status, AsyncStatus::Errored);
    const auto& parts = *reply.content->as_parts();
    ASSERT_EQ(parts.size(), 1u);
    const auto& file = std::get<ai::File>(parts[0]);
    EXPECT_EQ(file.file_type, ai::FileType::Png);
    EXPECT_EQ(testing::read_file(std::string(file.path.view())), testing::png_bytes());
    // The three are the redirect loop, the redirect to another scheme and the file over the limit,
    // told in one toast with a count.
    EXPECT_EQ(toasts(), std::vector<std::string>{"Unable to save 3 generated file(s) of the reply"});
    std::size_t written = 0;
    // The folder is looked at directly, so a file that was written and then left out of the reply
    // would be noticed too. Each entry adds one when its extension is .png or .txt, and nothing
    // otherwise.
    for (const auto& entry : std::filesystem::directory_iterator(data_dir() / "files"))
        written += entry.path().extension() == ".png" || entry.path().extension() == ".txt";
    EXPECT_EQ(written, 1u);
}

// One model breaks off in the middle of its text and the other refuses the request outright, which
// separates a failed reply with content from one without.
TEST_F(Engine, FailedRepliesAreErroredWithOneToastAndKeepWhatArrived)
{
    open_conversation({"fails", "broken"});
    compose("go");
    send();
    auto columns = threads();
    ASSERT_TRUE(settle([&] { return all_settled(columns[0]) && all_settled(columns[1]); }));
    auto partial = messages(columns[0])[1];
    EXPECT_EQ(partial.async_status, AsyncStatus::Errored);
    EXPECT_EQ(text_of(partial.content), "partial");
    EXPECT_EQ(text_of(stored_content(partial.id)), "partial");
    auto refused = messages(columns[1])[1];
    EXPECT_EQ(refused.async_status, AsyncStatus::Errored);
    // No content at all is expected here, not an empty text, because nothing ever arrived.
    EXPECT_FALSE(refused.content);
    auto shown = toasts();
    // The columns run independently, so their toasts may come in either order; sorting makes the
    // comparison stable.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Overloaded", "Provider error, status 500"}));
    // Each failed reply says why in its own place, as its toast does, and the
    // store keeps it: read back, the replies are still failed.
    EXPECT_EQ(partial.failure, rizu::SharedString("Overloaded"));
    EXPECT_EQ(refused.failure, rizu::SharedString("Provider error, status 500"));
    // Rows are read back thread by thread, the user's message before the reply. With two threads
    // of two messages the replies are at 1 and 3.
    const std::vector<std::int64_t> ids{partial.thread_id, refused.thread_id};
    // The reason shows on screen before it is written, so the rows are polled until both replies
    // have theirs.
    ASSERT_TRUE(settle([&] {
        auto read = xdb::message::read_messages(pool(), ids);
        // The size is tested before the elements, which keeps the two index accesses within the
        // list while rows are still missing.
        return read && read->size() == 4 && (*read)[1].failure && (*read)[3].failure;
    }));
    auto read = xdb::message::read_messages(pool(), ids).value();
    EXPECT_EQ(read[1].async_status, AsyncStatus::Errored);
    EXPECT_EQ(read[1].failure, rizu::SharedString("Overloaded"));
    EXPECT_EQ(read[3].failure, rizu::SharedString("Provider error, status 500"));
    EXPECT_EQ(read[0].async_status, AsyncStatus::Ready) << "the user's message";

    // Sent again, the same failure is counted on its toast, not shown twice.
    compose("again");
    send();
    // The toast follows the reply's end: wait for both counts.
    ASSERT_TRUE(settle([&] { return toasts_raised() == 4; }));
    EXPECT_EQ(toasts().size(), 2u);
    EXPECT_EQ(messages(columns[0]).size(), 4u);
}

// Records of a stream that cannot be read are left out of an otherwise good
// reply, which says so in a toast.
TEST_F(Engine, ARecordLeftOutOfAGoodReplyIsToldInAToast)
{
    open_conversation({"skips"});
    compose("go");
    send();
    auto column = threads()[0];
    // Settling comes first because the toast check below does not wait by itself.
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto reply = messages(column)[1];
    EXPECT_EQ(reply.async_status, AsyncStatus::Succeeded);
    // Records that cannot be read do not end the stream: the text around them is joined and the
    // reply still succeeds, with a count of what was dropped.
    EXPECT_EQ(text_of(reply.content), "whole enough");
    EXPECT_EQ(toasts(), std::vector<std::string>{"2 parts of the reply could not be read and were left out"});
}

TEST_F(Engine, ContextLimitAndReasoningShapeTheRequest)
{
    open_conversation({"echo"});
    auto column = threads()[0];
    // Tracks how many messages the column should hold. A send adds two, the user's text and the
    // reply, and the increment inside the wait keeps the number in step.
    std::size_t count = 0;
    for (std::string text : {"one", "two"}) {
        compose(text);
        send();
        // The second text must not go out before the first reply has ended, or the request would
        // lack that reply.
        ASSERT_TRUE(replied(column, count += 2));
    }
    // Unlimited: every message with content, replies with their provider ids.
    auto all = requests().back()["messages"];
    // The three are "one", its reply and "two". The placeholder for the answer to "two" has no
    // content yet and is not sent.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]["provider_message_id"], "resp-1");

    struct Case {
        std::int64_t limit;
        std::size_t sent;
    };
    // Limits of 1, 0 and -3 all send one message, and 2 sends two. A limit below one therefore
    // cannot empty the request: the new message is in it each time.
    for (auto c : {Case{1, 1}, Case{0, 1}, Case{-3, 1}, Case{2, 2}}) {
        // The settings are changed on the entity alone, with no store write, so the next send must
        // take them from what is on screen.
        m_app->update([&](App& app) {
            column.update(app, [&](xmodels::Thread& t, rizu::Context<xmodels::Thread>&) {
                t.message_context_limit = c.limit;
                t.reasoning_effort = xmodels::ReasoningEffort::Two;
                t.top_k = 5;
            });
        });
        compose("again");
        send();
        ASSERT_TRUE(replied(column, count += 2));
        auto request = requests().back();
        EXPECT_EQ(request["messages"].size(), c.sent) << c.limit;
        EXPECT_EQ(request["messages"].back()["parts"][0]["text"], "again");
        EXPECT_EQ(request["reasoning_effort"], "TWO");
        EXPECT_EQ(request["top_k"], 5);
    }
}

// A stop in the middle of a stream must freeze the message: the text received so far stays, and
// chunks released afterwards change nothing.
TEST_F(Engine, StopKeepsTheReceivedTextAndMarksTheMessageReady)
{
    open_conversation({"stepped"});
    compose("hi");
    send();
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return messages(column).size() == 2; }));
    m_gate.open_one();
    // Entity and store are both waited for, so the stop meets a message whose text is already
    // written and not one with a write on its way.
    ASSERT_TRUE(settle([&] {
        auto m = messages(column)[1];
        return text_of(m.content) == "Hel" && text_of(stored_content(m.id)) == "Hel";
    }));
    auto id = messages(column)[1].id;
    stop(column, id);
    // The two chunks left of the reply are released after the stop. Without them the text would
    // stay at "Hel" whether or not the stop worked.
    m_gate.open_one();
    m_gate.open_one();
    expect_stopped(column, id, "Hel");
}

// The first reply runs through at once and the second is gated, which leaves time to see the old
// text still in place while the new one is awaited.
TEST_F(Engine, RegenerationKeepsTheOldReplyUntilTheNewOneStartsAndStoresItsId)
{
    open_conversation({"echo"});
    auto column = threads()[0];
    compose("first");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto reply = messages(column)[1];
    // The first reply's last write has to land before the regeneration begins, so that it cannot
    // be mistaken for, or mixed with, the new one's writes.
    ASSERT_TRUE(settle([&] { return text_of(stored_content(reply.id)) == "echo: first"; }));
    auto thread_id = m_app->update([&](App& app) { return column.read(app).id; });
    // The column now answers in steps.
    m_app->update([&](App& app) {
        // Changing the model of the existing thread makes the same message be answered again by
        // the gated reply.
        column.update(app, [](xmodels::Thread& t, rizu::Context<xmodels::Thread>&) { t.model_id = SharedString("stepped"); });
    });
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, reply.id);
    });
    settle([&] { return requests().size() == 2; });
    // The request is out but no chunk has been released, so the message is Awaiting while it still
    // shows its old text.
    auto waiting = messages(column)[1];
    EXPECT_EQ(waiting.async_status, AsyncStatus::Awaiting);
    EXPECT_EQ(text_of(waiting.content), "echo: first");
    // The request holds the user's message alone: the reply being replaced is not sent as context
    // for its own replacement.
    EXPECT_EQ(requests().back()["messages"].size(), 1u);
    m_gate.open_one();
    // The first new chunk replaces the old text as a whole; it is not added to it.
    ASSERT_TRUE(settle([&] { return text_of(messages(column)[1].content) == "Hel"; }));
    m_gate.open_one();
    m_gate.open_one();
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto done = messages(column)[1];
    ASSERT_TRUE(settle([&] { return text_of(stored_content(done.id)) == "Hello world"; }));
    EXPECT_EQ(done.async_status, AsyncStatus::Succeeded);
    EXPECT_EQ(text_of(done.content), "Hello world");
    EXPECT_EQ(text_of(stored_content(done.id)), "Hello world");
    ASSERT_TRUE(settle([&] { return raw("messages", "provider_message_id", done.id) == "text:s-2"; }));
    // The new reply takes over the existing message, so the thread does not grow.
    EXPECT_EQ(messages(column).size(), 2u);
}

// Overlapping runs on one message are tried in two ways: a second click before the first run has
// asked, and a click while text is streaming. Requests and gate openings are counted to show which
// runs went ahead.
TEST_F(Engine, RegeneratingARunningMessageStopsTheRunningReplyFirst)
{
    open_conversation({"echo"});
    auto column = threads()[0];
    compose("first");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    auto id = messages(column)[1].id;
    auto thread_id = m_app->update([&](App& app) { return column.read(app).id; });
    m_app->update([&](App& app) {
        column.update(app, [](xmodels::Thread& t, rizu::Context<xmodels::Thread>&) { t.model_id = SharedString("stepped"); });
    });
    auto regenerate = [&] {
        with_app([&](App& app, const AIChatWindowState&) {
            conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, id);
        });
    };
    // A text counts as shown when the entity and the stored row agree on it, which catches a
    // stopped run that still writes behind the screen.
    auto shows = [&](const std::string& text) {
        return settle([&] {
            auto m = messages(column)[1];
            return text_of(m.content) == text && text_of(stored_content(id)) == text;
        });
    };

    // Twice in a row, then Stop: the first run is stopped before it asks,
    // and nothing streams into the message after the Stop.
    regenerate();
    regenerate();
    // The first send made one request, so two in total mean that just one of the two clicks
    // reached the model.
    ASSERT_TRUE(settle([&] { return requests().size() == 2; }));
    m_gate.open_one();
    ASSERT_TRUE(shows("Hel"));
    stop(column, id);
    // The stopped stream's two other chunks go to a closed connection.
    m_gate.open_one();
    m_gate.open_one();
    expect_stopped(column, id, "Hel");
    // Openings that no stream has taken yet would be used up by the next one and shift its chunks,
    // so the gate has to be empty before going on.
    ASSERT_TRUE(settle([&] { return m_gate.unclaimed() == 0; }));

    // Regenerating while the reply streams: one stream, one text. The
    // stopped stream and the new one each take the chunks they wait for.
    regenerate();
    ASSERT_TRUE(settle([&] { return requests().size() == 3; }));
    m_gate.open_one();
    // The opening must go to the running stream before it is replaced; otherwise it might be left
    // for the new one and the sum below would not add up.
    ASSERT_TRUE(settle([&] { return m_gate.unclaimed() == 0; }));
    regenerate();
    ASSERT_TRUE(settle([&] { return requests().size() == 4; }));
    // The replaced stream has taken one of its three chunks and still waits for two, and the new
    // stream needs three, which makes five.
    for (int i = 0; i < 5; ++i)
        m_gate.open_one();
    ASSERT_TRUE(settle([&] { return all_settled(column); }));
    drain();
    EXPECT_EQ(messages(column)[1].async_status, AsyncStatus::Succeeded);
    EXPECT_TRUE(shows("Hello world"));
    // No opening left over confirms that the two streams took all five between them.
    EXPECT_EQ(m_gate.unclaimed(), 0);
    EXPECT_TRUE(toasts().empty());
}

// A text model and an image model are both used, because a regeneration must stop on deletion
// whichever kind of reply it makes.
TEST_F(Engine, DeletingAMessageBeingRegeneratedStopsTheRegeneration)
{
    open_conversation({"echo", "painter"});
    compose("first");
    send();
    auto columns = threads();
    ASSERT_TRUE(settle([&] { return all_settled(columns[0]) && all_settled(columns[1]); }));
    for (const auto& column : columns) {
        auto thread_id = m_app->update([&](App& app) { return column.read(app).id; });
        auto id = messages(column)[1].id;
        // Deleted after the click, before the regeneration's first step:
        // the deletion stops it, so it neither asks the model nor complains.
        with_app([&](App& app, const AIChatWindowState&) {
            // Both calls sit in one update, so no step of the regeneration can run between the
            // click and the deletion.
            conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, id);
            xmodels::message::delete_message(app, *m_state, thread_id, id);
        });
    }
    // The count is taken before the queued work runs; a regeneration that survived its message
    // would raise it during the drain.
    const auto asked = requests().size();
    drain();
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(requests().size(), asked);
    with_app([&](App& app, const AIChatWindowState& s) {
        // A stopped regeneration must also leave the task manager, where it would otherwise stay
        // under a key whose message is gone.
        EXPECT_EQ(s.message_task_manager.read(app).live_key_count(), 0u);
    });
}

// Replies that have ended leave the window's task manager, however many
// there were; stopping one afterwards changes nothing.
TEST_F(Engine, EndedRepliesAndRegenerationsLeaveNoTaskBehind)
{
    open_conversation({"echo", "echo", "echo"});
    auto columns = threads();
    for (int round = 0; round < 3; ++round) {
        compose("round " + std::to_string(round));
        send();
        ASSERT_TRUE(settle([&] {
            for (const auto& column : columns) {
                // After round 0 a column holds 2 messages, after round 1 it holds 4 and after
                // round 2 it holds 6. The count keeps the reply of the previous round from ending
                // the wait early.
                if (messages(column).size() != 2u * (round + 1) || !all_settled(column))
                    return false;
            }
            return true;
        })) << round;
    }
    auto thread_id = m_app->update([&](App& app) { return columns[0].read(app).id; });
    auto last = messages(columns[0]).back();
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, last.id);
    });
    // Three rounds in three columns are 9 requests, and the regeneration is the tenth.
    ASSERT_TRUE(settle([&] { return requests().size() == 10 && all_settled(columns[0]); }));
    // A reply can look finished before its task has been cleared away, so the remaining work is
    // run before the manager is inspected.
    drain();
    with_app([&](App& app, const AIChatWindowState& s) {
        const auto& manager = s.message_task_manager.read(app);
        EXPECT_EQ(manager.live_key_count(), 0u);
        // Live keys and tasks are checked apart, since a finished task could be kept even after
        // its key has gone.
        EXPECT_EQ(manager.task_count(), 0u);
        EXPECT_FALSE(manager.message_key(last.id));
    });
    stop(columns[1], messages(columns[1]).back().id);
    drain();
    EXPECT_EQ(text_of(messages(columns[1]).back().content), "echo: round 2");
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Engine, AReplyTheStoreRefusesIsErroredWithAToastImagesIncluded)
{
    open_conversation({"painter", "echo"});
    {
        auto c = connection();
        // The condition matches the replies and not the user's "a cat": a saved image has .png in
        // its path, and the text reply starts with "echo:". The send itself therefore succeeds and
        // the failure comes with the reply's content.
        ASSERT_TRUE(c->execute(R"(CREATE TRIGGER "refuse" BEFORE UPDATE OF "content" ON "messages"
            WHEN NEW."content" LIKE '%.png%' OR NEW."content" LIKE '%echo:%'
            BEGIN SELECT RAISE(ABORT, 'disk full'); END)"));
    }
    compose("a cat");
    send();
    auto columns = threads();
    // A reply shows its end before its last write fails.
    ASSERT_TRUE(settle([&] { return toasts_raised() == 2 && all_settled(columns[0]) && all_settled(columns[1]); }));
    for (const auto& column : columns) {
        auto reply = messages(column)[1];
        EXPECT_EQ(reply.async_status, AsyncStatus::Errored);
        // The row exists from the moment the reply was awaited, but it never received content, so
        // the stored text is absent.
        EXPECT_FALSE(stored_content(reply.id));
    }
    EXPECT_EQ(toasts(), std::vector<std::string>{"Unable to save the reply"}) << "the same failure, counted";

    // A regenerated image the store refuses ends the same way.
    auto thread_id = m_app->update([&](App& app) { return columns[0].read(app).id; });
    auto id = messages(columns[0])[1].id;
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, id);
    });
    // The two failures from before and this one make three. The status alone would not do, as the
    // message was already Errored before the regeneration.
    ASSERT_TRUE(settle([&] { return toasts_raised() == 3 && all_settled(columns[0]); }));
    EXPECT_EQ(messages(columns[0])[1].async_status, AsyncStatus::Errored);
    EXPECT_EQ(toasts().back(), "Unable to save the reply");
}

TEST_F(Engine, ImageRepliesAndTheirRegeneration)
{
    open_conversation({"painter", "bad-painter"});
    auto columns = threads();
    compose("a cat");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(columns[0]) && all_settled(columns[1]); }));
    auto image = messages(columns[0])[1];
    EXPECT_EQ(image.async_status, AsyncStatus::Succeeded);
    // The type is taken by std::get and the part by at, so a reply that holds text or nothing at
    // all throws here and fails the test.
    const auto& file = std::get<ai::File>(image.content->as_parts()->at(0));
    EXPECT_TRUE(std::string(file.path.view()).ends_with(".png"));
    EXPECT_EQ(raw("messages", "provider_message_id", image.id), "text:img-1");
    // An image request has the user's text in a field of its own and no list of messages like the
    // chat requests.
    EXPECT_EQ(requests().back()["content"], "a cat");
    EXPECT_EQ(requests().back()["size"], "1024x1024");
    auto refused = messages(columns[1])[1];
    EXPECT_EQ(refused.async_status, AsyncStatus::Errored);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Image error: content policy"});

    auto thread_id = m_app->update([&](App& app) { return columns[0].read(app).id; });
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::regenerate_message(app, *m_state, *m_app_state, thread_id, image.id);
    });
    ASSERT_TRUE(settle([&] { return requests().size() == 2 && all_settled(columns[0]); }));
    auto again = messages(columns[0])[1];
    EXPECT_EQ(again.async_status, AsyncStatus::Succeeded);
    // Regenerating writes a new file under another path, so the message never points at a file
    // that is being overwritten.
    EXPECT_NE(std::get<ai::File>(again.content->as_parts()->at(0)).path, file.path);
    // The prompt of the second request is again the user's message, found from the reply that is
    // being regenerated.
    EXPECT_EQ(requests().back()["content"], "a cat");
}

// Follows a first message from the new-conversation screen to its title. The settings chosen there
// must move into the conversation and its thread, and the screen must then be ready for the next
// start.
TEST_F(Engine, StartingAConversationStoresItResetsTheComposerAndMakesATitle)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("echo");
            t.system_prompt = SharedString("be brief");
        });
        s.transient_conversation.update(app, [](xmodels::TransientConversation& t,
                                                rizu::Context<xmodels::TransientConversation>&) {
            t.is_temporary = true;
            t.is_web_search_enabled = true;
        });
    });
    // The spaces around the text are deliberate: they have to survive in the message, in the
    // request and in the reply that the title is made from.
    compose("  name this  ");
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    // The title is the last step, as it is asked for with the finished reply, so a name on the
    // conversation means that all the earlier steps are done.
    ASSERT_TRUE(settle([&] {
        return with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).name.has_value(); });
    }));
    auto id = with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).id; });
    // The title request carries the reply; its answer is stored without line feeds.
    auto title_request = requests().back()["messages"][0]["parts"][0]["text"].get<std::string>();
    // The reply is "echo: " followed by the text with its two leading spaces, which gives the
    // three spaces after the colon.
    EXPECT_TRUE(title_request.starts_with("Summarize title with max 5 words without punctuation, without new lines, "
                                          "do not use markdown.\necho:   name this  "));
    // The echoed answer is longer than a title may be: its first 100 characters.
    const std::string title = "echo: Summarize title with max 5 words without punctuation, without new lines, do not "
                              "use markdown.e";
    // The parts add up to 6 characters for "echo: ", 93 for the instruction and 1 for the first
    // letter of the reply behind it. The line feed between the instruction and the reply is
    // dropped and takes no place.
    ASSERT_EQ(title.size(), 100u);
    EXPECT_EQ(raw("conversations", "name", id), "text:" + title);
    EXPECT_EQ(raw("conversations", "is_temporary", id), "integer:1");
    EXPECT_EQ(raw("conversations", "is_web_search_enabled", id), "integer:1");
    with_app([&](App& app, const AIChatWindowState& s) {
        const auto& c = s.conversation.read(app);
        EXPECT_EQ(c.name, SharedString(title));
        EXPECT_TRUE(c.is_temporary);
        // The list of previews gets an entry for the new conversation without being read again
        // from the store, and its name follows the title.
        const auto& previews = s.conversation_preview_vec_entity.read(app);
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0].read(app).name, SharedString(title));
        EXPECT_EQ(previews[0].read(app).is_temporary, true);
        const auto& composer = s.transient_conversation.read(app);
        EXPECT_FALSE(composer.message_content);
        EXPECT_FALSE(composer.is_temporary);
        EXPECT_FALSE(composer.is_web_search_enabled);
        const auto& settings = s.transient_thread.read(app);
        // The model choice stays for the next conversation, while the system prompt belonged to
        // this one and is cleared.
        EXPECT_EQ(settings.model_id, SharedString("echo"));
        EXPECT_FALSE(settings.system_prompt);
        EXPECT_EQ(s.content_tab.read(app).value, xmodels::AIChatContentTab::conversation);
        auto thread = c.thread_vec_entity.read(app).at(0).read(app);
        // The prompt that was cleared from the screen must have arrived in the thread.
        EXPECT_EQ(thread.system_prompt, SharedString("be brief"));
    });
    // The message sent keeps its spaces.
    auto column = threads()[0];
    EXPECT_EQ(text_of(messages(column)[0].content), "  name this  ");
}

// Titles arrive in pieces of any size, so the function is fed piece by piece and must count
// characters, not bytes, even when a piece ends inside one.
TEST(ConversationTitle, LineFeedsAreLeftOutAndTheTitleIsCutAtACharacterBoundary)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string title;
        bool full;
    };
    // This character takes two bytes in UTF-8 and the next one four, so a limit counted in bytes
    // would cut in the wrong place.
    const std::string e_acute = "\xC3\xA9";
    const std::string smile = "\xF0\x9F\x98\x80";
    std::string hundred_e;
    for (int i = 0; i < 100; ++i)
        hundred_e += e_acute;
    // In the second case 99 letters and the four-byte character make exactly 100 characters in 103
    // bytes. In the third the cut at byte 101 splits the 51st character, whose halves must be
    // joined again. The last case shows that line feeds are not counted towards the limit.
    const Case cases[] = {
        {{"Short\n", "\ntitle"}, "Shorttitle", false},
        {{std::string(99, 'a') + smile + "tail"}, std::string(99, 'a') + smile, true},
        {{hundred_e.substr(0, 101), hundred_e.substr(101) + e_acute}, hundred_e, true},
        {{std::string(5 * 1024 * 1024, 'x')}, std::string(100, 'x'), true},
        {{std::string(100, '\n')}, "", false},
    };
    for (const auto& c : cases) {
        std::string title;
        bool full = false;
        // The return value after the last piece is the one compared. It tells whether the title
        // has reached its limit, so a caller can stop reading.
        for (const auto& piece : c.pieces)
            full = conversation::append_to_title(title, piece);
        EXPECT_EQ(title, c.title) << c.pieces.front().substr(0, 20);
        EXPECT_EQ(full, c.full) << c.pieces.front().substr(0, 20);
    }
}

// Streams of every pace, frames at 60 a second over two seconds of a fake
// clock: text shows within a frame of its arrival when it comes slowly, at
// most 30 times a second (and once at its start) when it comes fast, and
// streams that began apart show in the same frames.
TEST(ShowPace, FastStreamsShowAboutThirtyTimesASecondInSharedFramesSlowOnesAtOnce)
{
    using namespace std::chrono;
    // The bounds on the shows and on the longest wait hold for the whole two seconds of one
    // stream.
    struct Case {
        milliseconds chunk_every;
        milliseconds first_at;
        int min_shows, max_shows;
        milliseconds max_wait;
    };
    // Integer division gives 16,666,666 ns, a little under a sixtieth of a second.
    const nanoseconds frame_every = nanoseconds(1'000'000'000 / 60);
    const nanoseconds tick = conversation::ShowPace::interval;
    // At 30 shows a second, two seconds give about 60, hence 58 to 61 with the extra one at the
    // start. A chunk every 40 ms gives 2000 / 40 = 50 shows and one every 100 ms gives 20. A wait
    // of 34 ms is about two frames and 17 ms about one.
    const Case cases[] = {
        {1ms, 0ms, 58, 61, 34ms},   {5ms, 7ms, 58, 61, 34ms},    {20ms, 3ms, 58, 61, 34ms},
        {40ms, 11ms, 50, 50, 17ms}, {100ms, 0ms, 20, 20, 17ms},
    };
    // Frames that showed text, per case; the fast cases share theirs.
    std::vector<std::vector<rizu::Instant>> shows;
    const rizu::Instant start{seconds(1000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk_every.count());
        // Each stream has its own pace object, so streams can share frames just through the times
        // passed in, not through a common state.
        conversation::ShowPace pace;
        std::vector<rizu::Instant> shown;
        std::optional<rizu::Instant> held_since;
        rizu::Instant next_chunk = start + c.first_at;
        nanoseconds longest{0};
        for (rizu::Instant frame = start; frame < start + seconds(2); frame += frame_every) {
            // Takes in all chunks that have arrived by this frame. The time of the oldest one not
            // yet shown is kept, because that is the text that has waited longest.
            for (; next_chunk <= frame; next_chunk += c.chunk_every)
                if (!held_since)
                    held_since = next_chunk;
            // Asking whether a show is due and recording it are separate calls, and the second
            // must follow only when the text is really shown; the pace counts from it.
            if (held_since && pace.due(frame)) {
                longest = std::max(longest, frame - *held_since);
                pace.shown(frame);
                shown.push_back(frame);
                held_since.reset();
            }
        }
        EXPECT_GE(static_cast<int>(shown.size()), c.min_shows);
        EXPECT_LE(static_cast<int>(shown.size()), c.max_shows);
        EXPECT_LE(longest, nanoseconds(c.max_wait)) << "text waited";
        // The first text shows at once, however near the next tick.
        for (std::size_t i = 2; i < shown.size(); ++i)
            EXPECT_GE(shown[i] - shown[i - 1], tick - 1ms) << "shown twice within a tick";
        // Kept beyond the loop body for the comparison below, which uses the first three cases,
        // the fast ones.
        shows.push_back(std::move(shown));
    }
    // After their first show, the fast streams' frames are the same.
    for (std::size_t c = 1; c < 3; ++c)
        EXPECT_EQ(std::vector(shows[c].begin() + 2, shows[c].end()),
                  std::vector(shows[0].begin() + 2, shows[0].begin() + 2 + (shows[c].size() - 2)));
}

// The title is made from a reply of many chunks, so the limit has to hold while the answer is
// still streaming in.
TEST_F(Engine, AModelThatAnswersAtLengthGetsATitleOfAHundredCharacters)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("many");
        });
    });
    compose("go");
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    ASSERT_TRUE(settle([&] {
        return with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).name.has_value(); });
    }));
    std::string answer;
    for (int i = 0; i < testing::many_chunks; ++i)
        answer += fmt::format("w{} ", i);
    // The words are plain ASCII with one byte per character, so cutting by bytes gives the same
    // result as cutting by characters.
    const std::string title = answer.substr(0, conversation::max_title_chars);
    auto id = with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).id; });
    EXPECT_EQ(raw("conversations", "name", id), "text:" + title);
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation.read(app).name, SharedString(title));
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app).at(0).read(app).name, SharedString(title));
    });
}

// Creating a conversation takes several asynchronous steps, during which the window still looks as
// if none had been started. A second start in that time must be ignored.
TEST_F(Engine, EnterPressedTwiceBeforeTheConversationExistsStartsOne)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("echo");
        });
    });
    compose("hello");
    with_app([&](App& app, const AIChatWindowState&) {
        // The two calls share one update, so the second comes before any step of the first has
        // run.
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    ASSERT_TRUE(settle([&] {
        return with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).name.has_value(); });
    }));
    // A second conversation would come later than the first one's title, so the remaining work is
    // run before counting.
    drain();
    EXPECT_EQ(requests().size(), 2u) << "one reply and its title";
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app).size(), 1u);
    });

    // Once it exists, the next start is a new conversation again.
    compose("again");
    // The guard must be lifted again once the first start is done, or no further conversation
    // could be started from this window.
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    ASSERT_TRUE(settle([&] {
        return with_app([](App& app, const AIChatWindowState& s) {
            return s.conversation_preview_vec_entity.read(app).size() == 2;
        });
    }));
}

// No model is chosen in either attempt, and still the blank text gets its own message, so the text
// is checked before the model.
TEST_F(Engine, StartingRefusesBlankTextAndMissingModel)
{
    compose("   ");
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    compose("hello");
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please enter a message", "Please select a model"}));
}

// The failure comes from the store after the start has been accepted, so what the user entered
// must still be there for another try.
TEST_F(Engine, AFailedStartKeepsTheTextTheAttachmentsAndTheTemporarySwitch)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("echo");
        });
        s.transient_conversation.update(app, [](xmodels::TransientConversation& t,
                                                rizu::Context<xmodels::TransientConversation>&) {
            t.is_temporary = true;
        });
    });
    // Without this table the thread of the new conversation cannot be stored, which makes the
    // creation fail.
    ASSERT_TRUE(connection()->execute(R"(DROP TABLE "threads")"));
    compose("hello");
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    ASSERT_TRUE(settle([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Unable to create conversation"}));
    with_app([&](App& app, const AIChatWindowState& s) {
        const auto& composer = s.transient_conversation.read(app);
        EXPECT_TRUE(composer.is_temporary);
        EXPECT_EQ(composer.message_content, SharedString("hello"));
        // The content tab keeps the value 0, so the window does not switch to a conversation that
        // was never made.
        EXPECT_EQ(s.content_tab.read(app).value, 0);
    });
}

// The gated model answers both the message and the title request, which leaves a moment between
// the two to move the window elsewhere.
TEST_F(Engine, ATitleIsAppliedOnlyToTheConversationItWasAskedFor)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("stepped");
        });
    });
    compose("hi");
    with_app([&](App& app, const AIChatWindowState&) {
        conversation::start_conversation(app, *m_input, *m_state, *m_app_state);
    });
    ASSERT_TRUE(settle([&] { return requests().size() == 1; }));
    // The id has to be kept now, because the window shows another conversation by the time the
    // title arrives.
    auto first = with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).id; });
    for (int i = 0; i < 3; ++i)
        m_gate.open_one();
    // The second request is the one for the title. It goes out once the three chunks of the reply
    // have been released.
    ASSERT_TRUE(settle([&] { return requests().size() == 2; }));
    // The window moves to another conversation while the title is made.
    auto other = open_conversation({"echo"});
    for (int i = 0; i < 3; ++i)
        m_gate.open_one();
    // The row of the first conversation gets its title even though the window has left it; the
    // entity on screen must not.
    ASSERT_TRUE(settle([&] { return raw("conversations", "name", first) == "text:Hello world"; }));
    drain();
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation.read(app).id, other);
        EXPECT_FALSE(s.conversation.read(app).name);
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).name, SharedString("Hello world"));
    });
}

// Three requests on top of the existing column would make four, and all of them are made before
// any has finished. Exactly one must be refused.
TEST_F(Engine, AddingThreadsStopsAtThreeEvenWhenRequestsRace)
{
    auto id = open_conversation({"echo"});
    with_app([&](App& app, const AIChatWindowState&) {
        for (int i = 0; i < 3; ++i)
            window::create_thread(app, id, SharedString("openai"), SharedString("echo"), *m_state);
    });
    ASSERT_TRUE(settle([&] { return threads().size() == 3 && !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Conversation is limited to a maximum of 3 threads"});
    auto c = connection();
    // Counting rows as well shows that the limit holds in the store, not just in the list of
    // columns.
    EXPECT_EQ(xdb::thread::count_threads(*c, id).value(), 3);
    // The new column shows what its row holds.
    auto columns = threads();
    auto added = m_app->update([&](App& app) { return columns[2].read(app); });
    EXPECT_EQ(added.model_id, SharedString("echo"));
    EXPECT_EQ(raw("threads", "model_id", added.id), "text:echo");
}

// Both threads have to start from the settings chosen on the screen, in their entities and in
// their rows.
TEST_F(Engine, TwoThreadConversationFromTheNewConversationScreen)
{
    with_app([&](App& app, const AIChatWindowState& s) {
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>&) {
            t.provider_id = SharedString("openai");
            t.model_id = SharedString("echo");
            t.temperature = 0.5;
        });
    });
    // The task is kept in a local until it has completed, so its end can be polled.
    auto task = m_app->update([&](App& app) { return window::create_conversation_and_threads(app, 2, *m_state); });
    ASSERT_TRUE(settle([&] { return task.is_complete(); }));
    auto columns = threads();
    ASSERT_EQ(columns.size(), 2u);
    for (const auto& column : columns) {
        auto t = m_app->update([&](App& app) { return column.read(app); });
        // The value 0.5 has an exact binary form, so a plain comparison works here and in the raw
        // text below.
        EXPECT_EQ(t.temperature, 0.5);
        EXPECT_EQ(raw("threads", "temperature", t.id), "real:0.5");
    }
    // Creating the columns sends no message, so the provider must not have been asked anything.
    EXPECT_TRUE(requests().empty());
}

// The order of two overlapping loads is forced: the first one's result is taken off the queue, the
// second runs to its end, and then the first is let go. Afterwards the first conversation is
// loaded alone to show that it can still be opened.
TEST_F(Engine, LoadingAConversationAndALaterLoadWins)
{
    auto first = open_conversation({"echo", "echo"});
    compose("remember");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(threads()[0]) && all_settled(threads()[1]); }));
    auto second = open_conversation({"echo"});

    compose("second");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(threads()[0]); }));
    // The replies' writes end on other threads; the steps below take the next
    // runnable to be the first load's, so nothing else may still be in flight.
    auto reply_id = messages(threads()[0])[1].id;
    ASSERT_TRUE(settle([&] { return text_of(stored_content(reply_id)) == "echo: second"; }));
    auto dispatcher = m_platform->test_dispatcher();
    // A single look at empty queues proves little, since work on another thread may be about to
    // queue something. Fifty idle looks in a row are asked for, and any activity starts the count
    // again.
    int quiet_polls = 0;
    ASSERT_TRUE(settle([&] {
        const bool idle = dispatcher->main_thread_queued() == 0 && dispatcher->background_queued() == 0;
        quiet_polls = idle ? quiet_polls + 1 : 0;
        return quiet_polls >= 50;
    }));

    // The first load's read ends first, but its result is held back until
    // the second load has finished: the second still owns the window.
    auto load_first = m_app->update([&](App& app) { return conversation::open_conversation(app, *m_state, first); });
    auto held = take_next_hand_back();
    ASSERT_TRUE(held);
    auto load_second = m_app->update([&](App& app) { return conversation::open_conversation(app, *m_state, second); });
    ASSERT_TRUE(settle([&] { return load_second.is_complete(); }));
    // The first load is still pending, so its late result really comes after the second has
    // finished.
    EXPECT_FALSE(load_first.is_complete());
    // The held result arrives now. The load must complete without putting its conversation back
    // into the window.
    held->run();
    ASSERT_TRUE(settle([&] { return load_first.is_complete(); }));
    EXPECT_EQ(with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).id; }), second);
    auto shown = threads();
    // The first conversation has two columns and the second has one, so the number alone would
    // reveal a mix of both.
    ASSERT_EQ(shown.size(), 1u);
    auto shown_messages = messages(shown[0]);
    ASSERT_EQ(shown_messages.size(), 2u);
    EXPECT_EQ(text_of(shown_messages[1].content), "echo: second");
    EXPECT_EQ(m_app->update([&](App& app) { return shown[0].read(app).conversation_id; }), second);

    auto reload = m_app->update([&](App& app) { return conversation::open_conversation(app, *m_state, first); });
    ASSERT_TRUE(settle([&] { return reload.is_complete(); }));
    auto columns = threads();
    ASSERT_EQ(columns.size(), 2u);
    // The second column is checked, so the messages must have been assigned to their own threads
    // and not all to the first.
    auto reloaded = messages(columns[1]);
    ASSERT_EQ(reloaded.size(), 2u);
    EXPECT_EQ(text_of(reloaded[1].content), "echo: remember");
    // The status of a run is not carried over: a reply that was Succeeded when it ended comes back
    // from the store as Ready.
    EXPECT_EQ(reloaded[1].async_status, AsyncStatus::Ready);
    EXPECT_EQ(reloaded[1].provider_message_id, SharedString("resp-1"));
}

TEST_F(Engine, PreviewsAndBookmarksAreReadIntoTheirLists)
{
    auto id = open_conversation({"echo"});
    compose("pin me");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(threads()[0]); }));
    auto message_id = messages(threads()[0])[1].id;
    {
        // The pin is set directly in the store, past the entities, so the bookmark list can only
        // be right if it is read from there. The block gives the connection back before the reads
        // start.
        auto c = connection();
        ASSERT_TRUE(xdb::message::update_message_is_pinned(*c, message_id, true));
    }
    // Both reads are started before either is waited for, so neither may depend on the other being
    // finished.
    auto previews = m_app->update([&](App& app) { return window::read_conversation_preview_vec_entity(app, *m_state); });
    auto bookmarks = m_app->update([&](App& app) { return window::read_bookmarked_message_vec_entity(app, *m_state); });
    ASSERT_TRUE(settle([&] { return previews.is_complete() && bookmarks.is_complete(); }));
    with_app([&](App& app, const AIChatWindowState& s) {
        ASSERT_EQ(s.conversation_preview_vec_entity.read(app).size(), 1u);
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).id, id);
        ASSERT_EQ(s.bookmark_message_vec_entity.read(app).size(), 1u);
        EXPECT_EQ(s.bookmark_message_vec_entity.read(app)[0].read(app).id, message_id);
    });
}

// Many writes to the same rows are made without a pause between them. The last value made must be
// the one that stays, whatever threads the writes run on.
TEST_F(Engine, SettingsWritesOfOneRowLandInTheOrderTheyWereMade)
{
    open_conversation({"echo"});
    auto column = threads()[0];
    auto id = m_app->update([&](App& app) { return column.read(app).id; });
    // All writes are made within one update, so none has been waited for when the next is made.
    m_app->update([&](App& app) {
        for (int i = 1; i <= 20; ++i) {
            column.update(app, [&](xmodels::Thread& t, rizu::Context<xmodels::Thread>&) { t.top_k = i; });
            xerod::thread::update_thread(app, column.read(app));
        }
        // This is the last write to the thread's row. Once its model id is visible the 20 earlier
        // ones have landed too, so the columns below can be read without waiting.
        xerod::thread::update_thread_provider_id_model_id(app, id, "other", "model-b");
        auto conversation_id = column.read(app).conversation_id;
        // Two writes to another table: "p2" was made last and has to be the value left in the row.
        xerod::conversation::update_conversation_provider_id(app, conversation_id, "p1");
        xerod::conversation::update_conversation_provider_id(app, conversation_id, "p2");
    });
    ASSERT_TRUE(settle([&] { return raw("threads", "model_id", id) == "text:model-b"; }));
    EXPECT_EQ(raw("threads", "top_k", id), "integer:20");
    EXPECT_EQ(raw("threads", "provider_id", id), "text:other");
    auto conversation_id = m_app->update([&](App& app) { return column.read(app).conversation_id; });
    ASSERT_TRUE(settle([&] { return raw("conversations", "provider_id", conversation_id) == "text:p2"; }));

    // Quick toggles of a switch end with the value on screen.
    with_app([&](App& app, const AIChatWindowState&) {
        for (int i = 0; i < 9; ++i)
            xmodels::conversation::update_conversation_is_web_search_enabled(app, *m_state, conversation_id, i % 2 == 1);
    });
    ASSERT_TRUE(settle([&] { return raw("conversations", "is_web_search_enabled", conversation_id) == "integer:1"; }));
    // The value may be right for a moment while an older write is still to come, so the remaining
    // work is run and the row is read once more.
    drain();
    EXPECT_EQ(raw("conversations", "is_web_search_enabled", conversation_id), "integer:1");
}

// The reply is deleted while it awaits its first chunk. The chunks released afterwards have no
// message to go to and must be dropped without a toast.
TEST_F(Engine, DeletingAStreamingMessageDropsItsItemsWithoutError)
{
    open_conversation({"stepped"});
    compose("hi");
    send();
    auto column = threads()[0];
    ASSERT_TRUE(settle([&] { return messages(column).size() == 2; }));
    auto thread_id = m_app->update([&](App& app) { return column.read(app).id; });
    auto reply_id = messages(column)[1].id;
    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::message::delete_message(app, *m_state, thread_id, reply_id);
    });
    // The row has to be gone before the chunks are released, so a write that brought it back would
    // be noticed below.
    ASSERT_TRUE(settle([&] { return raw("messages", "id", reply_id) == "no row"; }));
    for (int i = 0; i < 3; ++i)
        m_gate.open_one();
    drain();
    // The user's message stays; the deletion takes the reply alone.
    EXPECT_EQ(messages(column).size(), 1u);
    EXPECT_EQ(raw("messages", "id", reply_id), "no row");
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Engine, TheProviderKeyNeverReachesTheLog)
{
    // Captures the log of a whole send, because the provider's settings travel through many of its
    // steps.
    xlog::LogCapture capture;
    open_conversation({"echo"});
    compose("hi");
    send();
    ASSERT_TRUE(settle([&] { return all_settled(threads()[0]); }));
    bool named = false;
    for (const auto& record : capture.records()) {
        // A fragment of the key is searched for, so a record that shows just a part of it fails as
        // well.
        EXPECT_EQ(record.message.find("sk-se"), std::string::npos) << record.message;
        // At least one record must name the provider with its key masked. Without this the test
        // would also pass on a log that never mentions the provider.
        named |= record.message.find("provider=Provider { kind: OpenAI, id: openai, api_key: \"***\" }") !=
                 std::string::npos;
    }
    EXPECT_TRUE(named);
}

} // namespace
} // namespace engine_test
} // namespace vovud_ai_chat
