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
