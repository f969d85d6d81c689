/*
 * Exercises the app object: entity observers, menus, entity tasks, handle leak records, launch,
 * platform callbacks and the HTTP client. Tests that need an app build their own AppFixture,
 * change state inside App::update and check the outcome once it has returned. Asynchronous work
 * moves only when a test drives the dispatcher: run_until_parked() brings tasks to their timers,
 * and advance_clock() then lets those timers fire.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <http-client/http_client.hpp>
#include <rizu/app_http_client.hpp>

#include "app_fixture.hpp"

using namespace rizu;
using rizu_test::AppFixture;
using rizu_test::Counter;

namespace {

struct View {
    int renders = 0;
};

struct Copy final : ActionBase<Copy> {
    static constexpr std::string_view action_name = "editor::Copy";
};

// Returns the raised count, -1 if the entity was released during the wait, or -2 if the app could
// not run the update. Only a weak handle is held across the timer, so a sleeping task does not
// keep its entity alive.
Task<int> bump_later(WeakEntity<Counter> weak, AsyncApp app, BackgroundExecutor background)
{
    co_await background.timer(std::chrono::milliseconds(5));
    auto entity = weak.upgrade();
    if (!entity)
        co_return -1;
    auto result = app.update_entity(*entity, [](Counter& c, Context<Counter>& cx) {
        ++c.value;
        cx.notify();
        return c.value;
    });
    co_return result ? *result : -2;
}

} // namespace

TEST(AppTest, BorrowGuardNotifiesWhenItEnds)
{
    AppFixture f;
    int notified = 0;
    auto entity = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    auto observer = f.app->update([&](App& app) {
        // The comma expression counts the call and then returns true, which keeps the observer
        // subscribed.
        return app.observe(entity.entity_id(), [&](App&) { return ++notified, true; });
    });
    f.app->update([&](App& app) {
        // The guard sends the notification when it is destroyed at the end of this lambda, so
        // writing through it needs no notify call.
        EntityBorrow<Counter> borrow(app, entity);
        borrow->value = 9;
    });
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(f.app->update([&](App& app) { return entity.read(app).value; }), 9);
}

TEST(AppTest, NewEntityObserversSeeTheWindowTheEntityWasMadeIn)
{
    AppFixture f;
    std::vector<std::string> seen;
    auto observer = f.app->observe_new<View>([&](const Entity<View>&, Window* window, App&) {
        seen.push_back(window ? "window" : "none");
    });
    f.app->update([](App& app) { app.new_entity<View>([] { return View{}; }); });
    auto handle = f.app->update([](App& app) {
        return *app.open_window<View>({}, [](Window&, App& cx) { return cx.new_entity<View>([] { return View{}; }); });
    });
    f.app->update([&](App& app) {
        (void)app.update_window(handle, [](Window&, App& cx) { cx.new_entity<View>([] { return View{}; }); });
    });
    // One entry for each way of making a view: in a plain update, as the root of a window being
    // opened, and inside update_window. Only the first has no window.
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "window", "window"}));
}

TEST(AppTest, MenusReachThePlatformAsOwnedCopiesInOrder)
{
    AppFixture f;
    auto copy = std::make_shared<const Copy>();
    f.app->set_menus({Menu{"Edit",
                           {MenuItem::action_item("Copy", copy), MenuItem::separator(),
                            MenuItem::submenu("More", {MenuItem::system_menu("Services", SystemMenuKind::Services)})}}});
    ASSERT_EQ(f.platform->menus.size(), 1u);
    const auto& edit = f.platform->menus[0];
    EXPECT_EQ(edit.name, "Edit");
    // The submenu counts as one item of Edit, giving three in all; the system menu sits one level
    // further down.
    ASSERT_EQ(edit.items.size(), 3u);
    EXPECT_EQ(edit.items[0].kind, OwnedMenuItem::Kind::Action);
    EXPECT_EQ(edit.items[0].action->name(), "editor::Copy");
    EXPECT_EQ(edit.items[1].kind, OwnedMenuItem::Kind::Separator);
    ASSERT_EQ(edit.items[2].items.size(), 1u);
    EXPECT_EQ(edit.items[2].items[0].kind, OwnedMenuItem::Kind::SystemMenu);
}

TEST(AppTest, EntityTaskUpdatesThroughItsWeakHandles)
{
    AppFixture f;
    // Kept in an optional so that the second half of the test can drop the strong handle with
    // reset().
    std::optional<Entity<Counter>> entity =
        f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{1}; }); });
    auto task = f.app->update([&](App& app) {
        return entity->update(app, [](Counter&, Context<Counter>& cx) {
            return cx.spawn([&](WeakEntity<Counter> weak, AsyncApp async) {
                // The arguments are passed by value, so the coroutine does not refer to cx after
                // this update has ended.
                return bump_later(std::move(weak), async, cx.app.background_executor());
            });
        });
    });
    // The task has to reach its timer first; only then does moving the clock by the same 5 ms
    // finish it.
    f.dispatcher.run_until_parked();
    f.dispatcher.advance_clock(std::chrono::milliseconds(5));
    ASSERT_TRUE(task.is_complete());
    // The counter started at 1 and was raised once, hence 2.
    EXPECT_EQ(f.app->foreground_executor().scheduler()->block(std::move(task)), 2);

    auto orphan = f.app->update([&](App& app) {
        return entity->update(app, [](Counter&, Context<Counter>& cx) {
            return cx.spawn([&](WeakEntity<Counter> weak, AsyncApp async) {
                return bump_later(std::move(weak), async, cx.app.background_executor());
            });
        });
    });
    // Dropped before the 5 ms pass, so weak.upgrade() fails when the task wakes and the result is
    // -1.
    entity.reset();
    f.app->update([](App&) {});
    f.dispatcher.run_until_parked();
    f.dispatcher.advance_clock(std::chrono::milliseconds(5));
    ASSERT_TRUE(orphan.is_complete());
    EXPECT_EQ(f.app->foreground_executor().scheduler()->block(std::move(orphan)), -1);
}

TEST(AppTest, LeakDetectorRecordsNothingByDefault)
{
    // With the variable set the table records handles, so an empty record can be expected only
    // without it.
    if (std::getenv("LEAK_BACKTRACE"))
        GTEST_SKIP() << "LEAK_BACKTRACE is set";
    EntityCountTable table;
    auto id = table.reserve();
    EXPECT_TRUE(table.leak_record(id).empty());
}

TEST(AppTest, LeakDetectorRecordsABacktracePerHandleWhenAsked)
{
    // The variable is read once per process: this runs in a fresh process
    // that sets it before any table exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the changed environment does not reach other
    // tests. The outcome comes back as the exit code: 0 only if both handles have an entry with a
    // backtrace.
    EXPECT_EXIT(
        {
            setenv("LEAK_BACKTRACE", "1", 1);
            auto table = std::make_shared<EntityCountTable>();
            auto entity_id = table->reserve();
            AnyEntity first(entity_id, type_id_of<Counter>(), table);
            AnyEntity second = first;
            auto record = table->leak_record(entity_id);
            bool ok = record.size() == 2 && record[0].second && record[1].second;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AppTest, RunLaunchesOnceInsideAnUpdate)
{
    AppFixture f;
    int launches = 0;
    f.app->run([&](App& app) {
        ++launches;
        // Borrowed here and free again after run() returns, which shows that the callback runs
        // inside an update and that the update has ended.
        EXPECT_TRUE(app.is_borrowed());
    });
    EXPECT_EQ(launches, 1);
    EXPECT_FALSE(f.app->is_borrowed());
}

TEST(AppTest, OpeningTheAppMenuDropsPendingInputAndReopenReachesObservers)
{
    AppFixture f;
    auto handle = f.app->update([](App& app) {
        return *app.open_window<View>({}, [](Window&, App& cx) { return cx.new_entity<View>([] { return View{}; }); });
    });
    int input_observed = 0;
    auto observer = f.app->update([&](App& app) {
        auto* window = app.window(handle.id);
        // Set before the observer is registered, so the count below starts with the menu opening
        // and not with this call.
        window->set_pending_input(true);
        return window->observe_pending_input([&](Window&, App&) { return ++input_observed, true; });
    });
    f.platform->simulate_will_open_app_menu();
    EXPECT_EQ(input_observed, 1);
    EXPECT_FALSE(f.app->window(handle.id)->has_pending_input());
    f.platform->simulate_will_open_app_menu();
    EXPECT_EQ(input_observed, 1) << "a window without pending input is left alone";

    int reopened = 0;
    auto on_reopen = f.app->on_reopen([&](App&) { ++reopened; });
    f.platform->simulate_reopen();
    EXPECT_EQ(reopened, 1);
}

namespace {

// Answers every request with status 204.
struct NoContentClient final : http_client::HttpClient {
    std::optional<std::string> user_agent() const override { return std::nullopt; }
    Task<xstd::Result<http_client::Response>> send(http_client::Request) override
    {
        co_return http_client::Response{.status = 204};
    }
    std::optional<std::string> proxy() const override { return std::nullopt; }
};

// Runs one GET on the foreground executor and returns its status or its error. The result stays
// empty until the coroutine ends, so a request that is still waiting when the dispatcher parks is
// reported apart from one that failed.
xstd::Result<std::uint16_t> get_status(AppFixture& f, std::shared_ptr<http_client::HttpClient> client)
{
    std::optional<xstd::Result<std::uint16_t>> out;
    // The lambda takes its inputs as parameters and captures nothing: parameters live in the
    // coroutine frame, while captures would vanish with the temporary lambda. The out reference
    // points at the local above.
    f.app->foreground_executor()
        .spawn([](std::shared_ptr<http_client::HttpClient> client,
                  std::optional<xstd::Result<std::uint16_t>>& out) -> Task<void> {
            auto response = co_await client->get("http://127.0.0.1:9/models", {}, false);
            if (response)
                out = response->status;
            else
                out = std::unexpected(response.error());
        }(std::move(client), out))
        .detach();
    f.dispatcher.run_until_parked();
    if (!out)
        return std::unexpected(xstd::Error("request never finished"));
    return *out;
}

} // namespace

TEST(AppTest, RequestsBeforeTheLaunchInstallsAClientAreRefused)
{
    AppFixture f;
    auto early = get_status(f, f.app->update([](App& app) { return rizu::http_client(app); }));
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().message(), "http client is not provided");

    f.app->update([](App& app) { rizu::set_http_client(app, std::make_shared<NoContentClient>()); });
    // The client is fetched again because the earlier one is the refusing one. An error becomes 0
    // and so fails the comparison with 204.
    EXPECT_EQ(get_status(f, f.app->update([](App& app) { return rizu::http_client(app); })).value_or(0), 204);
}
