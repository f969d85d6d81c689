/*
 * Tests window placement, drawing and closing, global actions, quitting and weak handles on a
 * platform the tests control. They open windows through open(), choose the active one by writing
 * platform->active, raise events with the simulate calls, and read back what the platform or the
 * app recorded. Windows are changed inside App::update, and redraws and close callbacks are
 * checked after it returns. The quit tests measure time on the dispatcher's own clock, which moves
 * on while the app waits for its hooks, so they can expect exact durations.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include "app_fixture.hpp"

namespace app_window_test {

using namespace rizu;
using namespace std::chrono_literals;
using rizu_test::AppFixture;
using rizu_test::Counter;
using rizu_test::TestDisplay;

namespace {

struct RootView {
    std::string name;
};

// The name ends up in the root entity, which lets a test tell windows apart later. Opening can
// fail, so callers either check the result or dereference it where success is expected.
xstd::Result<WindowHandle> open(App& app, WindowOptions options = {}, std::string name = "")
{
    return app.open_window<RootView>(std::move(options), [name](Window&, App& cx) {
        return cx.new_entity<RootView>([&] { return RootView{name}; });
    });
}

Bounds<Pixels> rect(float x, float y, float w, float h)
{
    return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

struct Quit final : ActionBase<Quit> {
    static constexpr std::string_view action_name = "action::Quit";
};

Task<void> never_finishes(oneshot::Receiver<int> receiver)
{
    co_await receiver;
}

// The inner spawn must happen when this body runs during the quit wait, not when the hook is
// called, because only the former is logged.
Task<void> spawn_during_wait(App* app, std::shared_ptr<int> spawned)
{
    app->spawn([](AsyncApp) { return Task<void>::ready(); }).detach();
    ++*spawned;
    co_return;
}

Task<void> sleep(BackgroundExecutor background, Duration d)
{
    co_await background.timer(d);
}

} // namespace

TEST(AppWindowTest, BoundsCascadeFromTheActiveWindowAndFallBackToTheDisplay)
{
    // The active field gives the bounds of a window opened first, if there is one; expected is
    // where a second window without bounds of its own must land.
    struct Case {
        const char* name;
        std::optional<Bounds<Pixels>> active;
        bool with_display;
        std::optional<std::uint32_t> display_id;
        Bounds<Pixels> expected;
    };
    // The display is 1920 by 1080 and the step is 25. An x of 1200 gives 1200 + 25 + 800 = 2025,
    // past 1920, so x becomes 0; a y of 600 gives 600 + 25 + 600 = 1225, past 1080, so y becomes
    // 0. When just one edge is passed, the other axis keeps the active value without the step:
    // 100, not 125. The centred default is (1920 - 1024) / 2 + 25 = 473 and (1080 - 768) / 2 + 25
    // = 181. Without a display no step is added.
    const Case cases[] = {
        {"cascades 25 right and down", rect(100, 100, 800, 600), true, {}, rect(125, 125, 800, 600)},
        {"right edge passed: display left, active top", rect(1200, 100, 800, 600), true, {},
         rect(0, 100, 800, 600)},
        {"right and bottom passed: display top-left", rect(1200, 600, 800, 600), true, {},
         rect(0, 0, 800, 600)},
        {"only bottom passed: active left, display top", rect(100, 600, 800, 600), true, {},
         rect(100, 0, 800, 600)},
        {"no active window: centred default moved", {}, true, {}, rect(473, 181, 1024, 768)},
        {"no display and no active window", {}, false, {}, rect(0, 0, 1024, 768)},
        {"unknown display id acts as no display", {}, true, 99, rect(0, 0, 1024, 768)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        if (c.with_display)
            f.platform->set_displays({std::make_shared<TestDisplay>(1, rect(0, 0, 1920, 1080))});
        f.app->update([&](App& app) {
            if (c.active) {
                auto active = open(app, {.window_bounds = WindowBounds::windowed(*c.active)});
                // Opening a window does not stand in for this line: the test names the active
                // window itself, and the next open cascades from it.
                f.platform->active = *active;
            }
            auto opened = open(app, {.display_id = c.display_id});
            // A failed assertion returns from this lambda only, so the remaining cases still run.
            ASSERT_TRUE(opened);
            auto* window = f.platform->window(*opened);
            EXPECT_EQ(window->bounds.bounds, c.expected);
        });
    }
}

TEST(AppWindowTest, MaximizedWindowZoomsAndKindFollowsTheActiveWindow)
{
    AppFixture f;
    f.app->update([&](App& app) {
        auto first = open(app, {.window_bounds = WindowBounds::maximized(rect(10, 10, 300, 200))});
        EXPECT_EQ(f.platform->window(*first)->zoom_calls, 1);
        f.platform->active = *first;
        // No options are passed, so the maximized kind can only come from the active window. The
        // zoom count shows that it is also applied to the new platform window.
        auto second = open(app);
        EXPECT_EQ(f.platform->window(*second)->bounds.kind, WindowBounds::Kind::Maximized);
        EXPECT_EQ(f.platform->window(*second)->zoom_calls, 1);
    });
}

TEST(AppWindowTest, QueuedWindowsOpenLastRequestFirst)
{
    AppFixture f;
    f.app->update([](App& app) {
        for (const char* name : {"first", "second"}) {
            // The name is captured by copy because the builder runs after the loop variable is
            // gone.
            app.queue_open_window<RootView>({}, [name](Window&, App& cx) {
                return cx.new_entity<RootView>([&] { return RootView{name}; });
            });
        }
    });
    auto windows = f.app->windows();
    ASSERT_EQ(windows.size(), 2u);
    std::vector<std::string> names;
    f.app->update([&](App& app) {
        // The comparison below relies on open_windows() listing windows in the order they were
        // opened.
        for (auto* window : f.platform->open_windows()) {
            auto* w = app.window(window->handle.id);
            names.push_back(app.entities().read<RootView>(w->root()->entity_id()).name);
        }
    });
    EXPECT_EQ(names, (std::vector<std::string>{"second", "first"}));
}

TEST(AppWindowTest, FailedOpenReturnsTheErrorAndFreesTheWindowId)
{
    AppFixture f;
    f.platform->fail_next_open("no GPU");
    auto failed = f.app->update([](App& app) { return open(app); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "no GPU");
    EXPECT_TRUE(f.app->windows().empty());
    auto opened = f.app->update([](App& app) { return open(app); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id.index, 1u) << "the failed open gave its id back";
    // The slot is used again with a higher version, so the new id differs from the one the failed
    // open had.
    EXPECT_GT(opened->id.version, 1u);
}

TEST(AppWindowTest, LastWindowClosingQuitsOnlyInLowQuitModes)
{
    for (std::uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        AppFixture f;
        f.app->set_quit_mode(mode);
        int closed = 0;
        auto on_closed = f.app->on_window_closed([&](Window&, App&) { ++closed; });
        auto a = f.app->update([](App& app) { return *open(app); });
        auto b = f.app->update([](App& app) { return *open(app); });
        f.app->update([&](App& app) { app.window(a.id)->remove_window(); });
        // The other window is still open, so no mode may quit yet. After the second removal modes
        // 0 and 1 ask to quit and mode 2 does not.
        EXPECT_EQ(f.platform->quit_requests, 0);
        f.app->update([&](App& app) { app.window(b.id)->remove_window(); });
        EXPECT_EQ(closed, 2);
        EXPECT_EQ(f.platform->quit_requests, mode <= 1 ? 1 : 0);
        EXPECT_FALSE(f.app->window_ids()->contains(a.id));
    }
}

TEST(AppWindowTest, NotifyingAnEntityTheWindowReadRedrawsIt)
{
    AppFixture f;
    auto handle = f.app->update([](App& app) { return *open(app); });
    auto frames = [&] { return f.app->window(handle.id)->frame_count(); };
    // Opening a window already draws its first frame, so the counts start at 1.
    EXPECT_EQ(frames(), 1u);
    f.app->update([&](App& app) {
        auto root = *app.window(handle.id)->root();
        app.notify(root.entity_id());
    });
    EXPECT_EQ(frames(), 2u);
    // The window never read this counter while drawing, so notifying it must leave the count at 2.
    auto unrelated = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    f.app->update([&](App& app) { app.notify(unrelated.entity_id()); });
    EXPECT_EQ(frames(), 2u);
}

TEST(AppWindowTest, DirtyWindowClosedByANestedUpdateIsSkipped)
{
    AppFixture f;
    auto shared = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    auto a = f.app->update([](App& app) { return *open(app); });
    auto b = f.app->update([](App& app) { return *open(app); });
    f.app->update([&](App& app) {
        for (auto handle : {a, b}) {
            // Both windows read the shared entity while drawing, so a single notify marks both for
            // redraw.
            app.window(handle.id)->on_draw([shared](Window&, App& cx) { (void)shared.read(cx); });
            app.window(handle.id)->refresh();
        }
        app.window(a.id)->on_draw([shared, b](Window&, App& cx) {
            (void)shared.read(cx);
            // Drawing the first window queues the removal of the second. The id is looked up again
            // when this runs, since an earlier draw may already have removed that window.
            cx.defer([b](App& inner) {
                if (auto* window = inner.window(b.id))
                    window->remove_window();
            });
        });
    });
    f.app->update([&](App& app) { app.notify(shared.entity_id()); });
    EXPECT_EQ(f.app->windows().size(), 1u);
    EXPECT_EQ(f.app->windows().front().id, a.id);
}

TEST(AppWindowTest, MenuActionWithGlobalListenersCapturesThenBubblesAndNeverReachesTheWindow)
{
    AppFixture f;
    auto handle = f.app->update([](App& app) { return *open(app); });
    f.platform->active = handle;
    std::vector<std::string> calls;
    std::vector<Subscription> listeners;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by copy because the listener outlives the loop, while the call
        // list is shared by reference.
        listeners.push_back(f.app->on_action(type_id_of<Quit>(), [&, i](const Action&, DispatchPhase phase, App&) {
            calls.push_back(fmt::format("{}{}", phase == DispatchPhase::Capture ? "capture" : "bubble", i));
        }));
    }
    f.platform->simulate_menu_action(Quit{});
    // Capture follows the order of registration and bubble reverses it: 0, 1, then 1, 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"capture0", "capture1", "bubble1", "bubble0"}));
    EXPECT_TRUE(f.platform->simulate_validate_menu_command(Quit{}));

    calls.clear();
    listeners.push_back(f.app->on_action(type_id_of<Quit>(), [&](const Action&, DispatchPhase, App& app) {
        calls.push_back("stopper");
        app.stop_propagation();
    }));
    // This changes only the order in which the test holds its subscriptions. The calls below still
    // follow the order of registration.
    std::swap(listeners.front(), listeners.back());
    f.platform->simulate_menu_action(Quit{});
    // The stopper was registered last, so it comes third in the capture phase and ends the
    // dispatch there; no bubble call follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"capture0", "capture1", "stopper"}));

    listeners.clear();
    // Clearing the vector ended the subscriptions, and without a global listener the command is no
    // longer valid.
    EXPECT_FALSE(f.platform->simulate_validate_menu_command(Quit{}));
}

TEST(AppWindowTest, KeyboardLayoutChangeStoresTheLayoutAndRetainsObservers)
{
    AppFixture f;
    int calls = 0;
    // Returns true on the first call (1 < 2) and false on the second (2 < 2), which removes the
    // observer. The third change is therefore not counted, yet its layout is still stored.
    auto subscription = f.app->on_keyboard_layout_change([&](App&) { return ++calls < 2; });
    EXPECT_EQ(f.app->keyboard_layout()->id(), "us");
    f.platform->simulate_keyboard_layout_change("de", "German");
    f.platform->simulate_keyboard_layout_change("fr", "French");
    f.platform->simulate_keyboard_layout_change("us", "English");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(f.app->keyboard_layout()->name(), "English");
}

TEST(AppQuitTest, QuitWaitsAtMost100MillisecondsForItsHooks)
{
    AppFixture f;
    xlog::LogCapture capture;
    // The sender stays in scope and sends nothing, so the hook that waits on the receiver cannot
    // finish.
    auto [sender, receiver] = oneshot::channel<int>();
    auto never = f.app->on_app_quit(
        [r = std::make_shared<oneshot::Receiver<int>>(std::move(receiver))](App&) mutable {
            // The receiver is moved out here, so this hook is good for one quit only.
            return never_finishes(std::move(*r));
        });
    auto quick = f.app->on_app_quit([](App& app) { return sleep(app.background_executor(), 30ms); });
    int closed = 0;
    auto on_closed = f.app->on_window_closed([&](Window&, App&) { ++closed; });
    f.app->update([](App& app) { (void)open(app); });

    auto start = f.dispatcher.now();
    f.platform->simulate_quit();
    // The quick hook is done after 30 ms, but the other keeps the wait going up to the limit of
    // 100 ms.
    EXPECT_EQ(f.dispatcher.now() - start, 100ms);
    EXPECT_TRUE(f.app->windows().empty());
    EXPECT_EQ(closed, 0) << "quitting does not call window-closed observers";
    auto records = capture.records(xlog::Level::Error, "rizu::app::app_manager::app_manager");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "timed out waiting on app_will_quit");
    EXPECT_FALSE(f.app->is_quitting());
}

TEST(AppQuitTest, HooksThatFinishInTimeEndTheWaitEarly)
{
    AppFixture f;
    xlog::LogCapture capture;
    auto quick = f.app->on_app_quit([](App& app) { return sleep(app.background_executor(), 30ms); });
    auto start = f.dispatcher.now();
    f.platform->simulate_quit();
    // With no hook left to wait for, the quit ends at 30 ms and logs no timeout.
    EXPECT_EQ(f.dispatcher.now() - start, 30ms);
    EXPECT_TRUE(capture.records(xlog::Level::Error, "rizu::app::app_manager::app_manager").empty());
}

TEST(AppQuitTest, SpawningWhileWaitingForQuitHooksLogsOncePerSpawn)
{
    AppFixture f;
    xlog::LogCapture capture;
    auto spawned = std::make_shared<int>(0);
    auto hook = f.app->on_app_quit([spawned](App& app) {
        // Called before the wait: not logged.
        app.spawn([](AsyncApp) { return Task<void>::ready(); }).detach();
        return spawn_during_wait(&app, spawned);
    });
    f.platform->simulate_quit();
    EXPECT_EQ(*spawned, 1);
    auto records = capture.records(xlog::Level::Error, "rizu::app::app::executor");
    ASSERT_EQ(records.size(), 1u);
    // Only the start is compared, because the message goes on after the line break.
    EXPECT_TRUE(records[0].message.starts_with("Can't spawn on main thread after on_app_quit\n"));
}

TEST(WeakHandleTest, WorkThroughReleasedApplicationFailsSoftly)
{
    auto f = std::make_unique<AppFixture>();
    auto async = f->app->to_async();
    auto handle = f->app->update([](App& app) { return *open(app); });
    WeakWindow weak_window(handle, async);

    auto ok = async.update([](App&) { return 3; });
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 3);
    // The window is removed while the app is still alive, so the next error names the window. Once
    // the app is reset as well, the error names the app.
    f->app->update([&](App& app) { app.window(handle.id)->remove_window(); });
    auto gone_window = weak_window.update([](Window&, App&) {});
    ASSERT_FALSE(gone_window);
    EXPECT_EQ(gone_window.error().message(), "window is released");

    f->app.reset();
    auto gone = async.update([](App&) { return 3; });
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "app was released");
    EXPECT_EQ(ok_or_app_released(nullptr).error().message(), "app was released");
}

TEST(WeakHandleTest, LogErrWritesOneErrorRecordAtTheCaller)
{
    xlog::LogCapture capture;
    // A success passes its value through and logs nothing.
    EXPECT_EQ(log_err(xstd::Result<int>(4)), 4);
    EXPECT_TRUE(capture.records().empty());
    // Keep this directly above the log_err call: the record must carry the line of that call.
    int line = __LINE__ + 1;
    EXPECT_FALSE(log_err(xstd::Result<int>(xstd::err("boom"))));
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, xlog::Level::Error);
    EXPECT_EQ(records[0].line, static_cast<std::uint32_t>(line));
    EXPECT_EQ(records[0].target, "rizu-test");
    EXPECT_NE(records[0].message.find("boom"), std::string::npos);
}

TEST(WeakHandleDeathTest, ExpectingAReleasedAppStops)
{
    // The app lives in the inner block, so only the weak pointer is left when upgrade() is called.
    // It ends the process with the message below and does not return an empty handle.
    EXPECT_DEATH(
        {
            std::weak_ptr<App> weak;
            {
                AppFixture f;
                weak = f.app;
            }
            (void)WeakApp(weak).upgrade();
        },
        "app was released before async operation completed");
}

} // namespace app_window_test
