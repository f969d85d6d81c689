/*
 * Tests the bridge between a UI application and the runtime global: init installs it, spawned work
 * comes back through the test dispatcher, and continuations run on the thread that drives that
 * dispatcher. The drive helper alternates running the dispatcher with short sleeps, in which
 * runtime threads can wake tasks.
 */
#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>

#include "xlog/capture.hpp"
#include "xruntime/xruntime.hpp"

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

rizu::Task<int> forty_two()
{
    co_return 42;
}

// Runs the test dispatcher until `done`, letting runtime threads wake tasks.
template <typename Done>
bool drive(rizu_test::TestDispatcher& dispatcher, Done done)
{
    // Generous: a loaded machine may take long to run the runtime threads.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        dispatcher.run_until_parked();
        std::this_thread::sleep_for(1ms);
    }
    // Asked again so that work finishing in the last pass counts even when the deadline has
    // passed.
    return done();
}

} // namespace

TEST(AppRuntime, InitInstallsTheGlobalAndContinuationsRunOnTheMainThread)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    {
        xlog::LogCapture capture;
        xruntime::init(*app);
        ASSERT_EQ(capture.records(xlog::Level::Info, "xruntime").size(), 1u);
    }
    ASSERT_TRUE(app->has_global<xruntime::AsyncRuntime>());

    auto value = xruntime::spawn_runtime(*app, forty_two());
    ASSERT_TRUE(drive(*platform->test_dispatcher(), [&] { return value.is_complete(); }));

    // Zero means "not run yet": the continuation writes 42, which ends the wait below.
    auto seen = std::make_shared<int>(0);
    auto main_thread = std::this_thread::get_id();
    auto on_main = std::make_shared<bool>(false);
    auto task = xruntime::spawn_runtime_task(*app, forty_two(), [seen, on_main, main_thread](int v, rizu::AsyncApp async) {
        *seen = v;
        *on_main = std::this_thread::get_id() == main_thread && async.upgrade() != nullptr;
    });
    ASSERT_TRUE(drive(*platform->test_dispatcher(), [&] { return *seen != 0; }));
    EXPECT_EQ(*seen, 42);
    EXPECT_TRUE(*on_main);
}

TEST(AppRuntime, AsyncHandleFailsSoftlyOnceTheAppIsGone)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    xruntime::init(*app);
    auto async = app->to_async();
    auto live = xruntime::spawn_runtime(async, forty_two());
    ASSERT_TRUE(live);
    ASSERT_TRUE(drive(*platform->test_dispatcher(), [&] { return live->is_complete(); }));
    // The handle in `async` does not keep the application alive, so its upgrade now fails and
    // spawn_runtime returns the error without spawning.
    app.reset();
    auto gone = xruntime::spawn_runtime(async, forty_two());
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "app was released");
}

TEST(AppRuntimeDeathTest, SpawningBeforeInitStopsTheProcess)
{
    // The statement runs in a child process. No init comes first, so the global lookup in
    // runtime_of ends that process.
    EXPECT_DEATH(
        {
            auto app = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
            auto task = xruntime::spawn_runtime(*app, forty_two());
        },
        "no global of type xruntime::AsyncRuntime exists");
}
