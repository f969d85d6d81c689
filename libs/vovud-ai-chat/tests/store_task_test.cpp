/*
 * Drives the main database that the whole process shares through start-up, use and closing, with a
 * real folder on disk. Store calls take no pool argument: they find the database in shared state
 * that start-up fills, with either a pool or an error. The tests therefore reset that state around
 * themselves. The first two pass the runtime and folder directly, while the last goes through an
 * app's globals and its quit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <thread>

#include "rizu-test/test_dispatcher.hpp"
#include "rizu-test/test_platform.hpp"
#include "rizu/platform_scheduler.hpp"
#include "store/main_db_cell.hpp"
#include "store_fixture.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/launch.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat {
namespace {

using namespace std::chrono_literals;

class MainDbCell : public ::testing::Test {
protected:
    void SetUp() override { xdb::detail::reset_main_db_for_testing(); }
    void TearDown() override { xdb::detail::reset_main_db_for_testing(); }

    // Members are destroyed in reverse order, so the folder outlives the runtime whose threads may
    // still use it.
    testing::TempDir m_dir;
    xruntime::Runtime m_runtime{2};
    std::shared_ptr<rizu_test::TestDispatcher> m_dispatcher = std::make_shared<rizu_test::TestDispatcher>();
    std::shared_ptr<rizu::PlatformScheduler> m_scheduler = std::make_shared<rizu::PlatformScheduler>(m_dispatcher);
};

TEST_F(MainDbCell, StoreCallsStartedBeforeStartUpWaitForThePool)
{
    // Started first: blocks its pool thread in main_db_wait.
    auto early = xdb::spawn_store(m_runtime, [] { return xdb::prompt::read_prompts(); });
    // Gives the early call time to reach its wait. On a slow machine it may start after init, and
    // then the test passes without covering the wait.
    std::this_thread::sleep_for(20ms);
    xdb::init(m_runtime, m_dir.path());

    // Two layers: the outer value says the task finished, the inner one whether the store call
    // succeeded.
    auto prompts = m_scheduler->block(std::move(early));
    ASSERT_TRUE(prompts.has_value());
    ASSERT_TRUE(*prompts) << prompts->error().to_string();
    EXPECT_EQ((*prompts)->size(), 218u);

    auto created = m_scheduler->block(xdb::spawn_store(m_runtime, [] {
        return xdb::with_connection([](::xdb::Connection& c) {
            return xdb::conversation::create_conversation(c, std::nullopt, false, false);
        });
    }));
    ASSERT_TRUE(created && *created);
    EXPECT_EQ(**created, 1);

    ASSERT_TRUE(m_scheduler->block(xdb::close_db_on_quit(m_runtime)));
    auto after = xdb::with_connection([](::xdb::Connection&) -> xstd::Result<void> { return {}; });
    ASSERT_FALSE(after);
    EXPECT_NE(after.error().to_string().find("closed"), std::string::npos) << after.error().to_string();
}

TEST_F(MainDbCell, AFailedStartUpIsReportedToEveryStoreCall)
{
    // A plain file takes the name start-up needs for its folder. The temporary stream closes at
    // the end of this statement, before init runs.
    std::ofstream(m_dir.path() / "db") << "not a folder";
    xdb::init(m_runtime, m_dir.path());
    auto prompts = xdb::prompt::read_prompts();
    ASSERT_FALSE(prompts);
    EXPECT_TRUE(prompts.error().to_string().starts_with("db dir should be created"));
}

} // namespace
} // namespace vovud_ai_chat

namespace vovud_ai_chat {
namespace {

TEST(Launch, OpensTheDatabaseFromTheGlobalsAndClosesItAtQuit)
{
    xdb::detail::reset_main_db_for_testing();
    testing::TempDir dir;
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    app->update([&](rizu::App& app) {
        // Both globals must be set before init, which is handed only the app.
        app.set_global(xruntime::AsyncRuntime{});
        app.set_global(xmodels::DataFolder{dir.path()});
        xdb::init(app);
        xdb::register_close_db_on_quit(app);
    });
    auto pool = xdb::main_db();
    ASSERT_TRUE(pool) << pool.error().to_string();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "db" / "main.sqlite"));
    EXPECT_FALSE(pool->is_closed());

    app->quit();
    // Alternates dispatcher work with short sleeps, giving up after 500 rounds, at least one
    // second.
    for (int i = 0; i < 500 && !pool->is_closed(); ++i) {
        platform->test_dispatcher()->run_until_parked();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(pool->is_closed());
    xdb::detail::reset_main_db_for_testing();
}

} // namespace
} // namespace vovud_ai_chat
