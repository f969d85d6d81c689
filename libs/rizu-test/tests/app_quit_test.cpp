/*
 * Checks what becomes of queued tasks and entity handles once their app is destroyed or its
 * executors are closed. The tests queue work that would raise a shared atomic, tear down the
 * owner, and only then run the dispatcher.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app_fixture.hpp"

using namespace rizu;
using rizu_test::AppFixture;
using rizu_test::Counter;

namespace {

// Copies the handle when it runs, as a queued check of a dead application would.
Task<void> copy_handle(Entity<Counter> entity, std::shared_ptr<std::atomic<int>> ran)
{
    auto copy = entity;
    ++*ran;
    co_return;
}

} // namespace

TEST(AppTeardown, ADestroyedAppDropsItsQueuedTasksUnrunOnBothExecutors)
{
    AppFixture f;
    auto ran = std::make_shared<std::atomic<int>>(0);
    f.app->update([&](App& app) {
        auto entity = app.new_entity<Counter>([] { return Counter{}; });
        app.foreground_executor().spawn(copy_handle(entity, ran)).detach();
        app.background_executor().spawn(copy_handle(entity, ran)).detach();
    });
    // The reset must come before the dispatcher runs, or both detached tasks would still raise the
    // count.
    f.app.reset();
    f.dispatcher.run_until_parked();
    EXPECT_EQ(ran->load(), 0);
}

TEST(AppTeardown, ClosedExecutorsDropWhatIsQueuedAndWhatIsSpawnedLater)
{
    AppFixture f;
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto entity = f.app->update([&](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    f.app->update([&](App& app) { app.foreground_executor().spawn(copy_handle(entity, ran)).detach(); });
    f.app->foreground_executor().close();
    f.app->background_executor().close();
    // The foreground task was queued before the close and this one comes after it, so both orders
    // are covered.
    f.app->update([&](App& app) { app.background_executor().spawn(copy_handle(entity, ran)).detach(); });
    f.dispatcher.run_until_parked();
    EXPECT_EQ(ran->load(), 0);
}

TEST(AppTeardown, AHandleCopiedAfterItsAppWentIsReleased)
{
    std::optional<Entity<Counter>> kept;
    {
        AppFixture f;
        kept = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    }
    auto copy = *kept;
    Entity<Counter> assigned = copy;
    assigned = *kept;
    // Strong handles still exist here, so the upgrade fails because the app is gone, not because
    // the last handle was dropped.
    EXPECT_FALSE(copy.downgrade().upgrade());
    kept.reset();
}
