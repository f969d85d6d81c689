/*
 * Drives the store operations on a window state and checks both of their effects: the entities
 * change during the call, while the database and the files follow in queued work.
 * open_conversation() writes rows and files directly and then builds entities with the same ids,
 * so that an operation finds its target on both sides. A test typically calls an operation inside
 * with_app(), checks the entities at once, and waits with settle() or eventually_raw() for the
 * store. The published store outlives a single test object, so SetUp() and TearDown() both reset
 * it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "rizu-test/test_platform.hpp"
#include "store/main_db_cell.hpp"
#include "store_fixture.hpp"
#include "vovud-ai-chat/engine/message_task_manager.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/load_conversation.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/capture.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using rizu::App;
using rizu::Entity;
using xmodels::AIChatWindowState;
using xmodels::ConversationPreview;
using xmodels::Message;
using xmodels::Thread;

class StoreOperations : public testing::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        xdb::detail::reset_main_db_for_testing();
        xdb::publish_main_db(pool());
        m_app->update([&](App& app) {
            app.set_global(xruntime::AsyncRuntime{});
            app.set_global(xmodels::DataFolder{data_dir()});
            m_state = app.new_entity<AIChatWindowState>([&] { return AIChatWindowState::create(app); });
        });
    }
    // Takes SetUp() down in reverse: the state handle, then the app it belongs to, then the
    // dispatcher, and the published store last.
    void TearDown() override
    {
        // Store work still queued finishes while the store is published.
        m_state.reset();
        m_app.reset();
        m_platform->test_dispatcher()->shut_down();
        xdb::detail::reset_main_db_for_testing();
    }

    // Runs the main-thread and background queues until `done` holds; the
    // runtime's own threads run meanwhile.
    template <typename Pred>
    bool settle(Pred done)
    {
        // 2500 turns of 2 ms give up after at least 5 s. The queues run before each look at the
        // condition, so work already waiting in them needs no sleep.
        for (int i = 0; i < 2500; ++i) {
            m_platform->test_dispatcher()->run_until_parked();
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Holds at the first look if the value is already there, so it shows a change only when the
    // column held something else before.
    bool eventually_raw(std::string_view table, std::string_view column, std::int64_t id, std::string_view expected)
    {
        return settle([&] { return raw(table, column, id) == expected; });
    }

    // A stored conversation with `threads` threads of two messages each, open
    // in the window and listed in the sidebar.
    std::int64_t open_conversation(int threads, bool temporary = false)
    {
        // Each call replaces the open conversation but adds to the sidebar's list: after two calls
        // both are listed and the second one is open.
        auto c = connection();
        // The test plants the files a reply would have written.
        fs::create_directories(data_dir() / "files");
        auto id = xdb::conversation::create_conversation(*c, "p", temporary, false).value();
        std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> rows;
        for (int t = 0; t < threads; ++t) {
            auto thread_id = xdb::thread::create_thread(*c, id, {}).value();
            std::vector<std::int64_t> messages;
            for (auto role : {xmodels::Role::User, xmodels::Role::Assistant}) {
                // The last number is the message's place in its thread: file-1-0 belongs to the
                // user's message of thread 1, file-1-1 to the reply. Tests rebuild these names to
                // look for the files.
                auto file = data_dir() / "files" / fmt::format("file-{}-{}", thread_id, messages.size());
                std::ofstream(file) << "x";
                ai::Content content(std::vector<ai::Part>{
                    ai::TextPart{"text"}, ai::File{rizu::SharedString(file.string()), std::nullopt, ai::FileType::Txt}});
                messages.push_back(xdb::message::create_message(*c, thread_id, role, content).value());
            }
            rows.emplace_back(thread_id, messages);
        }
        m_app->update([&](App& app) {
            // A copy of the state is enough: its handles lead to the same entities, so updates
            // through it reach the window's state.
            auto state = m_state->read(app);
            auto thread_list = xmodels::VecEntity<Thread>::create(app);
            for (const auto& [thread_id, messages] : rows) {
                auto message_list = xmodels::VecEntity<Message>::create(app);
                for (auto message_id : messages)
                    message_list.push(app, Message{.id = message_id, .thread_id = thread_id});
                thread_list.push(app, Thread{.id = thread_id, .conversation_id = id, .message_vec_entity = message_list});
            }
            state.conversation.update(app, [&](xmodels::Conversation& conv, rizu::Context<xmodels::Conversation>&) {
                conv = xmodels::Conversation{.id = id, .thread_vec_entity = thread_list, .is_temporary = temporary};
            });
            state.conversation_preview_vec_entity.push(app, ConversationPreview{.id = id, .is_temporary = temporary ? std::optional(true) : std::nullopt});
        });
        return id;
    }

    // Returns by value, so a test can take ids and handles out of the update without keeping a
    // reference into an entity.
    template <typename F>
    auto with_app(F f)
    {
        return m_app->update([&](App& app) { return f(app, m_state->read(app)); });
    }

    // A snapshot of the handles. Later deletions do not shorten it, so a test calls this again for
    // the current count.
    std::vector<Entity<Thread>> threads()
    {
        return with_app([](App& app, const AIChatWindowState& s) { return s.conversation.read(app).thread_vec_entity.read(app); });
    }
    std::vector<std::int64_t> ids(const xmodels::VecEntity<Message>& list)
    {
        return m_app->update([&](App& app) {
            std::vector<std::int64_t> out;
            for (const auto& m : list.read(app))
                out.push_back(m.read(app).id);
            return out;
        });
    }

    std::shared_ptr<rizu_test::TestPlatform> m_platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> m_app = App::create(m_platform);
    std::optional<Entity<AIChatWindowState>> m_state;
};

// The last argument is the value the switch has now, not the one wanted: false turns it on and
// true turns it off. Off is stored as NULL, not as 0.
TEST_F(StoreOperations, ConversationSwitchesChangeTheScreenThenTheStore)
{
    auto id = open_conversation(1);
    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::conversation::update_conversation_is_web_search_enabled(app, *m_state, id, false);
    });
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_TRUE(s.conversation.read(app).is_web_search_enabled);
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).is_web_search_enabled, true);
    });
    EXPECT_TRUE(eventually_raw("conversations", "is_web_search_enabled", id, "integer:1"));

    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::conversation::update_conversation_is_web_search_enabled(app, *m_state, id, true);
    });
    EXPECT_TRUE(eventually_raw("conversations", "is_web_search_enabled", id, "null:"));

    // Without a sidebar entry the column is still written.
    with_app([&](App& app, const AIChatWindowState& s) {
        s.conversation_preview_vec_entity.clear(app);
        xmodels::conversation::update_conversation_is_temporary(app, *m_state, id, false);
    });
    EXPECT_TRUE(eventually_raw("conversations", "is_temporary", id, "integer:1"));
}

TEST_F(StoreOperations, StarTogglesThePreviewAndTheColumn)
{
    auto id = open_conversation(0);
    for (auto [pinned, stored] : {std::pair{true, "integer:1"}, std::pair{false, "null:"}}) {
        with_app([&](App& app, const AIChatWindowState&) {
            xmodels::conversation::change_conversation_is_pinned(app, *m_state, id);
        });
        with_app([&](App& app, const AIChatWindowState& s) {
            // After the second press the preview holds an explicit false while the column is NULL;
            // an empty optional would not equal false.
            EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).is_pinned, pinned);
        });
        EXPECT_TRUE(eventually_raw("conversations", "is_pinned", id, stored));
    }
}

TEST_F(StoreOperations, ReasoningButtonCyclesAndStoresNullAfterFourPresses)
{
    open_conversation(1);
    auto thread = threads()[0];
    auto thread_id = with_app([&](App& app, const AIChatWindowState&) { return thread.read(app).id; });
    // The presses go through ONE, TWO and THREE and then back to NULL. Each value is awaited
    // before the next press, so no step can be hidden by a later write.
    for (auto stored : {"text:ONE", "text:TWO", "text:THREE", "null:"}) {
        with_app([&](App& app, const AIChatWindowState&) { xmodels::thread::step_reasoning_effort(app, thread); });
        EXPECT_TRUE(eventually_raw("threads", "reasoning_effort", thread_id, stored)) << stored;
    }
}

TEST_F(StoreOperations, BookmarksPutTheMessageFirstAndRemoveEveryEntryOfIt)
{
    open_conversation(1);
    auto thread = threads()[0];
    auto [thread_id, message_id, bookmarks] = with_app([&](App& app, const AIChatWindowState& s) {
        const auto& t = thread.read(app);
        return std::tuple{t.id, t.message_vec_entity.read(app)[1].read(app).id, s.bookmark_message_vec_entity};
    });
    // An entry loaded at start-up for the same message.
    with_app([&](App& app, const AIChatWindowState&) {
        // 999 is an unrelated entry that has to survive each step. The second entry is for the
        // message itself, whose handle in the thread is still without a bookmark.
        bookmarks.push(app, Message{.id = 999, .thread_id = 77});
        bookmarks.push(app, Message{.id = message_id, .thread_id = thread_id, .is_pinned = true});
        xmodels::message::change_bookmarked_message(app, *m_state, thread_id, message_id);
    });
    // It was bookmarked in the store view but not in the thread: now it is.
    EXPECT_EQ(ids(bookmarks), (std::vector<std::int64_t>{message_id, 999, message_id}));
    EXPECT_TRUE(eventually_raw("messages", "is_pinned", message_id, "integer:1"));

    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::message::change_bookmarked_message(app, *m_state, thread_id, message_id);
    });
    // The second call finds the thread's message pinned and takes both of its entries out in one
    // go.
    EXPECT_EQ(ids(bookmarks), (std::vector<std::int64_t>{999}));
    EXPECT_TRUE(eventually_raw("messages", "is_pinned", message_id, "null:"));

    // The drawer's delete works also for a conversation that is not open.
    {
        auto c = connection();
        // The column was NULL again after the step above; setting it directly makes the NULL at
        // the end a change that the drawer's delete has to bring about.
        ASSERT_TRUE(xdb::message::update_message_is_pinned(*c, message_id, true));
    }
    with_app([&](App& app, const AIChatWindowState&) {
        bookmarks.push(app, Message{.id = message_id, .thread_id = thread_id, .is_pinned = true});
        // No thread here has the id 12345: the message id alone finds the entry and the row.
        xmodels::message::delete_bookmarked_message(app, *m_state, 12345, message_id);
    });
    EXPECT_EQ(ids(bookmarks), (std::vector<std::int64_t>{999}));
    EXPECT_TRUE(eventually_raw("messages", "is_pinned", message_id, "null:"));
}

TEST_F(StoreOperations, DeletingAMessageAndAThreadRemovesHandlesRowsAndFiles)
{
    open_conversation(2);
    auto list = threads();
    auto [t1, t2, messages, m1] = with_app([&](App& app, const AIChatWindowState&) {
        const auto& first = list[0].read(app);
        return std::tuple{first.id, list[1].read(app).id, first.message_vec_entity,
                          first.message_vec_entity.read(app)[0].read(app).id};
    });
    auto file = data_dir() / "files" / fmt::format("file-{}-0", t1);
    ASSERT_TRUE(fs::exists(file));
    with_app([&](App& app, const AIChatWindowState&) { xmodels::message::delete_message(app, *m_state, t1, m1); });
    // The handle list shrinks during the call; the row and the file go later and are each waited
    // for.
    EXPECT_EQ(ids(messages).size(), 1u);
    EXPECT_TRUE(eventually_raw("messages", "id", m1, "no row"));
    EXPECT_TRUE(settle([&] { return !fs::exists(file); }));

    with_app([&](App& app, const AIChatWindowState&) { xmodels::thread::delete_thread(app, *m_state, t2); });
    EXPECT_EQ(threads().size(), 1u);
    EXPECT_TRUE(eventually_raw("threads", "id", t2, "no row"));
    // The thread's deletion reaches the files of its messages too, here that of its second one.
    EXPECT_TRUE(settle([&] { return !fs::exists(data_dir() / "files" / fmt::format("file-{}-1", t2)); }));
}

// A reply that has not yet run its next step, as a streaming one waits.
rizu::Task<void> count_step(int* steps)
{
    // Moves only if the task gets a turn, so a count of 0 means that the task was dropped before
    // its first step.
    ++*steps;
    co_return;
}

TEST_F(StoreOperations, DeletingStopsTheMessagesReplyFirst_AndAnnouncesTheRemovedRow)
{
    open_conversation(2);
    auto all = threads();
    auto [t1, t2, m1, m2, messages] = with_app([&](App& app, const AIChatWindowState&) {
        const auto& first = all[0].read(app);
        const auto& second = all[1].read(app);
        return std::tuple(first.id, second.id, first.message_vec_entity.read(app)[1].read(app).id,
                          second.message_vec_entity.read(app)[1].read(app).id, first.message_vec_entity);
    });
    int steps = 0;
    with_app([&](App& app, const AIChatWindowState& s) {
        // Registers a waiting reply for one message of each thread: insert() gives a key,
        // set_message_key() ties the message to it, and set() hands the task over. The deletions
        // are given only message and thread ids, so this tie is what leads them to the tasks.
        s.message_task_manager.update(app, [&](auto& manager, auto&) {
            for (auto id : {m1, m2}) {
                auto key = manager.insert();
                manager.set_message_key(id, key);
                manager.set(key, app.foreground_executor().spawn(count_step(&steps)));
            }
        });
    });
    std::vector<std::size_t> removed;
    auto subscription = with_app([&](App& app, const AIChatWindowState&) {
        return app.subscribe<xmodels::VecEntityRemoved>(
            messages.entity, [&](const auto&, const xmodels::VecEntityRemoved& e, App&) { removed.push_back(e.index); });
    });
    // The dispatcher has not run since the tasks were spawned, and the three calls share one
    // update, so neither reply has had a turn when it is stopped.
    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::message::delete_message(app, *m_state, t1, m1);
        xmodels::thread::delete_thread(app, *m_state, t2);
        // Gone already: nothing more happens.
        xmodels::message::delete_message(app, *m_state, t1, m1);
    });
    m_platform->test_dispatcher()->run_until_parked();
    EXPECT_EQ(steps, 0);
    // Index 1 was m1's place behind the user's message. It is recorded once, although m1 is
    // deleted twice, and the second thread has a list of its own.
    EXPECT_EQ(removed, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(eventually_raw("messages", "id", m1, "no row"));
    EXPECT_TRUE(eventually_raw("threads", "id", t2, "no row"));
    with_app([&](App&, const AIChatWindowState& s) {
        EXPECT_EQ(s.message_task_manager.read(*m_app).live_key_count(), 0u);
    });
}

TEST_F(StoreOperations, DeletingAConversationClearsItsPreviewRowsFilesAndBookmarks)
{
    auto id = open_conversation(1);
    auto thread = threads()[0];
    auto thread_id = with_app([&](App& app, const AIChatWindowState& s) {
        // Two bookmarks from different threads: the one of thread 1 must go with the conversation,
        // the one of thread 50 must stay.
        s.bookmark_message_vec_entity.push(app, Message{.id = 1, .thread_id = 1});
        s.bookmark_message_vec_entity.push(app, Message{.id = 50, .thread_id = 50});
        return thread.read(app).id;
    });
    // The bookmark above and the file name below are written for thread 1, the first id of a fresh
    // store; with another id the later checks would say nothing.
    ASSERT_EQ(thread_id, 1);
    with_app([&](App& app, const AIChatWindowState& s) {
        xmodels::conversation::delete_conversation(app, *m_state, id);
        EXPECT_TRUE(s.conversation_preview_vec_entity.read(app).empty());
    });
    auto bookmarks = with_app([](App&, const AIChatWindowState& s) { return s.bookmark_message_vec_entity; });
    // The bookmarks are waited for, the row and the file are not: the test relies on the bookmarks
    // being cleared only after those are gone.
    EXPECT_TRUE(settle([&] { return ids(bookmarks) == std::vector<std::int64_t>{50}; }));
    EXPECT_EQ(raw("conversations", "id", id), "no row");
    EXPECT_FALSE(fs::exists(data_dir() / "files" / "file-1-0"));
}

TEST_F(StoreOperations, TemporaryConversationsLeaveTheStoreAndTheSidebar)
{
    // The temporary conversation is added second and is thus the open one; the plain one is only
    // listed.
    auto keep = open_conversation(1);
    auto temporary = open_conversation(1, true);
    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::conversation::delete_temporary_conversations(app, *m_state);
    });
    EXPECT_TRUE(eventually_raw("conversations", "id", temporary, "no row"));
    EXPECT_EQ(raw("conversations", "id", keep), fmt::format("integer:{}", keep));
    EXPECT_TRUE(settle([&] {
        return with_app([&](App& app, const AIChatWindowState& s) {
            const auto& previews = s.conversation_preview_vec_entity.read(app);
            return previews.size() == 1 && previews[0].read(app).id == keep;
        });
    }));
}

TEST_F(StoreOperations, ACleanUpRightAfterTheSwitchIsTurnedOffKeepsTheConversation)
{
    // Both rows start as temporary in the store. If the clean-up read them before the switch's
    // write, kept would be deleted along with the other.
    auto kept = open_conversation(1, true);
    auto temporary = open_conversation(1, true);
    // Both in one turn: the switch's write is still queued when the clean-up
    // reads which conversations are temporary.
    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::conversation::update_conversation_is_temporary(app, *m_state, kept, true);
        xmodels::conversation::delete_temporary_conversations(app, *m_state);
    });
    // The other row's deletion proves that the clean-up has run; only then does the survival of
    // the kept row mean something.
    ASSERT_TRUE(eventually_raw("conversations", "id", temporary, "no row"));
    EXPECT_TRUE(eventually_raw("conversations", "is_temporary", kept, "null:"));
    EXPECT_EQ(raw("conversations", "id", kept), fmt::format("integer:{}", kept));
    EXPECT_TRUE(settle([&] {
        return with_app([&](App& app, const AIChatWindowState& s) {
            const auto& previews = s.conversation_preview_vec_entity.read(app);
            return previews.size() == 1 && previews[0].read(app).id == kept;
        });
    }));
    with_app([&](App& app, const AIChatWindowState& s) {
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).is_temporary, false);
        // The open conversation is the one added second. Its row is gone from the store, yet its
        // thread stays in the window's state.
        EXPECT_EQ(s.conversation.read(app).thread_vec_entity.read(app).size(), 1u);
    });
}

using Loaded = xstd::Result<std::vector<Entity<Thread>>>;

// The optional is filled only when the loading has ended, so has_value() marks the end and the
// Result inside tells success from failure. The shared pointer is held by the coroutine as well,
// which keeps the place alive until it is written.
rizu::Task<void> store_into(rizu::Task<Loaded> task, std::shared_ptr<std::optional<Loaded>> out)
{
    out->emplace(co_await task);
}

TEST_F(StoreOperations, LoadingAConversationBuildsThreadAndMessageEntities)
{
    auto id = open_conversation(2);
    {
        // The third thread exists only in the store, with settings and without messages. Three
        // loaded threads therefore come from the rows, not from the two entities the window
        // already has.
        auto c = connection();
        xmodels::TransientThread settings{.model_id = rizu::SharedString("m"), .reasoning_effort = xmodels::ReasoningEffort::Two, .top_p = 0.5};
        ASSERT_TRUE(xdb::thread::create_thread(*c, id, settings));
    }
    auto out = std::make_shared<std::optional<Loaded>>();
    m_app->foreground_executor()
        .spawn(store_into(xmodels::thread::read_conversation_threads_messages(m_app->to_async(), id), out))
        .detach();
    ASSERT_TRUE(settle([&] { return out->has_value(); }));
    ASSERT_TRUE(**out) << (*out)->error().to_string();
    auto loaded = ***out;
    ASSERT_EQ(loaded.size(), 3u);
    with_app([&](App& app, const AIChatWindowState&) {
        const auto& first = loaded[0].read(app);
        EXPECT_EQ(first.conversation_id, id);
        const auto& messages = first.message_vec_entity.read(app);
        ASSERT_EQ(messages.size(), 2u);
        // open_conversation() set no role on its entities, so this one was read from the row.
        EXPECT_EQ(messages[1].read(app).role, xmodels::Role::Assistant);
        EXPECT_EQ(messages[1].read(app).thread_id, first.id);
        const auto& third = loaded[2].read(app);
        EXPECT_EQ(third.model_id, rizu::SharedString("m"));
        EXPECT_EQ(third.reasoning_effort, xmodels::ReasoningEffort::Two);
        EXPECT_EQ(third.top_p, 0.5);
        EXPECT_TRUE(third.message_vec_entity.read(app).empty());
    });
}

TEST_F(StoreOperations, AStoreFailureIsOneErrorRecordAndTheScreenKeepsItsChange)
{
    auto id = open_conversation(0);
    {
        auto c = connection();
        // The trigger makes an UPDATE of a conversation row fail with this text, while the rows
        // already written stay readable.
        ASSERT_TRUE(c->execute(R"(CREATE TRIGGER "refuse" BEFORE UPDATE ON "conversations" BEGIN SELECT RAISE(ABORT, 'disk says no'); END)"));
    }
    // Capturing starts after the preparation, so the records are those of the one operation that
    // follows.
    xlog::LogCapture capture;
    with_app([&](App& app, const AIChatWindowState&) {
        xmodels::conversation::change_conversation_is_pinned(app, *m_state, id);
    });
    auto errors = [&] {
        std::vector<xlog::CapturedRecord> out;
        for (auto& r : capture.records())
            if (r.level == xlog::Level::Error)
                out.push_back(r);
        return out;
    };
    ASSERT_TRUE(settle([&] { return !errors().empty(); }));
    auto records = errors();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].message.find("disk says no"), std::string::npos) << records[0].message;
    // The record carries the place of the operation's caller, here this test, which tells a
    // maintainer which action failed.
    EXPECT_NE(records[0].file.find("store_operations_test.cpp"), std::string::npos) << records[0].file;
    with_app([&](App& app, const AIChatWindowState& s) {
        // The star shown is not taken back, so window and store differ after a failure.
        EXPECT_EQ(s.conversation_preview_vec_entity.read(app)[0].read(app).is_pinned, true);
    });
}

} // namespace
} // namespace vovud_ai_chat
