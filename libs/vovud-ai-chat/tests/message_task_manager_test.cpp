#include <gtest/gtest.h>

#include "rizu-test/test_platform.hpp"
#include "rizu/app.hpp"
#include "vovud-ai-chat/engine/message_task_manager.hpp"

namespace vovud_ai_chat {
namespace {

using xerod::message_task::MessageTaskKey;
using xerod::message_task::MessageTaskManager;

// A foreground task that counts whether it ran to its end.
rizu::Task<void> count_end(int* ended)
{
    ++*ended;
    co_return;
}

class MessageTasks : public ::testing::Test {
protected:
    rizu::Task<void> spawn(int* ended) { return m_app->foreground_executor().spawn(count_end(ended)); }
    void run() { m_platform->test_dispatcher()->run_until_parked(); }

    std::shared_ptr<rizu_test::TestPlatform> m_platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<rizu::App> m_app = rizu::App::create(m_platform);
};

TEST_F(MessageTasks, FreedKeysComeBackWithANewerOddVersion)
{
    MessageTaskManager manager;
    auto first = manager.insert();
    EXPECT_EQ(first, (MessageTaskKey{0, 1}));
    manager.set_message_key(7, first);
    manager.remove_message(7);
    EXPECT_EQ(manager.insert(), (MessageTaskKey{0, 3}));
    EXPECT_EQ(manager.insert(), (MessageTaskKey{1, 1}));
    EXPECT_EQ(manager.live_key_count(), 2u);
}

TEST_F(MessageTasks, SettingTwiceKeepsOnlyTheSecondTask)
{
    MessageTaskManager manager;
    auto key = manager.insert();
    int first = 0, second = 0;
    manager.set(key, spawn(&first));
    manager.set(key, spawn(&second));
    run();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(MessageTasks, ATaskForAnOlderKeyThanTheStoredOneIsDroppedAtOnce)
{
    MessageTaskManager manager;
    auto old_key = manager.insert();
    manager.set_message_key(1, old_key);
    manager.remove_message(1);
    auto new_key = manager.insert();
    int newer = 0, older = 0;
    manager.set(new_key, spawn(&newer));
    manager.set(old_key, spawn(&older));
    run();
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(older, 0);
    EXPECT_TRUE(manager.has_task(new_key));
}

TEST_F(MessageTasks, RemovingAMessageCancelsOnlyItsLatestTask)
{
    MessageTaskManager manager;
    auto first = manager.insert();
    auto second = manager.insert();
    int a = 0, b = 0;
    manager.set(first, spawn(&a));
    manager.set(second, spawn(&b));
    manager.set_message_key(5, first);
    manager.set_message_key(5, second);
    manager.remove_message(5);
    manager.remove_message(99);
    run();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(manager.message_key(5));
    EXPECT_TRUE(manager.has_task(first));
}

// A long-open window keeps only the replies still running.
TEST_F(MessageTasks, EndedTasksLeaveWithTheirKeysAndMessagesWhenTheNextIsSet)
{
    MessageTaskManager manager;
    int ended = 0;
    for (std::int64_t id = 0; id < 5; ++id) {
        auto key = manager.insert();
        manager.set(key, spawn(&ended));
        manager.set_message_key(id, key);
    }
    run();
    ASSERT_EQ(ended, 5);
    auto next = manager.insert();
    manager.set(next, spawn(&ended));
    manager.set_message_key(9, next);
    EXPECT_EQ(manager.live_key_count(), 1u);
    EXPECT_EQ(manager.task_count(), 1u);
    for (std::int64_t id = 0; id < 5; ++id)
        EXPECT_FALSE(manager.message_key(id)) << id;
    // Stopping an ended reply touches nothing else.
    manager.remove_message(2);
    run();
    EXPECT_EQ(ended, 6);
    EXPECT_EQ(manager.message_key(9), next);
    // Its own ended task does not free the key being set again.
    manager.set(next, spawn(&ended));
    EXPECT_EQ(manager.live_key_count(), 1u);
    EXPECT_TRUE(manager.has_task(next));
}

TEST_F(MessageTasks, FinishingFreesTheKeyAndItsMessageButLetsTheTaskRunToItsEnd)
{
    MessageTaskManager manager;
    auto done = manager.insert();
    auto running = manager.insert();
    int finished = 0, other = 0;
    manager.set(done, spawn(&finished));
    manager.set(running, spawn(&other));
    manager.set_message_key(1, done);
    manager.set_message_key(2, running);
    manager.finish(done);
    manager.finish(done);
    EXPECT_EQ(manager.live_key_count(), 1u);
    EXPECT_EQ(manager.task_count(), 1u);
    EXPECT_FALSE(manager.message_key(1));
    EXPECT_EQ(manager.message_key(2), running);
    // The freed slot goes to a new reply, which a late finish of the old key
    // leaves alone.
    auto reused = manager.insert();
    ASSERT_EQ(reused.index, done.index);
    manager.set(reused, spawn(&other));
    manager.set_message_key(3, reused);
    manager.finish(done);
    EXPECT_TRUE(manager.has_task(reused));
    EXPECT_EQ(manager.message_key(3), reused);
    run();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(other, 2);
}

TEST_F(MessageTasks, TheNullKeyStoresNothing)
{
    MessageTaskManager manager;
    int ended = 0;
    manager.set(MessageTaskKey::null(), spawn(&ended));
    run();
    EXPECT_EQ(ended, 0);
}

} // namespace
} // namespace vovud_ai_chat
