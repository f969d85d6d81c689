/*
 * Runs the application's set-up, menu actions and prompts against a test platform, then checks log
 * records, open windows, quit requests and focus. AppFixture creates the app, starts watching for
 * prompt renderers and then calls xapp::init. Tests dispatch actions through the fixture and read
 * the outcome from the platform, the app or a log capture. Where a test checks log records, the
 * capture is created before the fixture, because init already logs.
 */
#include <gtest/gtest.h>

#include <xlog/capture.hpp>

#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/prompt.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include <xapp/xapp.hpp>

namespace {

using namespace rizu;

struct Empty {
    AnyElement render(Window&, Context<Empty>&) { return {}; }
};

struct AppFixture {
    // The member order matters: app is created from platform, and watch needs app and stores into
    // renderer. The subscription captures this, so a fixture must stay where it was built.
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> app = App::create(platform);
    std::optional<Entity<FallbackPromptRenderer>> renderer;
    Subscription watch = app->observe_new<FallbackPromptRenderer>(
        [this](const Entity<FallbackPromptRenderer>& entity, Window*, App&) { renderer = entity; });

    AppFixture()
    {
        app->update([&](App& cx) { xapp::init(cx, xapp::running_release()); });
    }

    WindowHandle open_active_window()
    {
        auto handle = *app->open_window<Empty>({}, [](Window&, App& cx) {
            return cx.new_entity<Empty>([] { return Empty{}; });
        });
        // Set by hand, so a test chooses whether the app has an active window; the fixture alone
        // leaves it unset.
        platform->active = handle;
        return handle;
    }

    template <typename A>
    void dispatch(A action)
    {
        app->dispatch_menu_action(action);
    }
};

TEST(Xapp, ReleaseRecordAndItsMessage)
{
    const auto& release = xapp::running_release();
    EXPECT_EQ(release.name, "Vovud AI Chat");
    EXPECT_EQ(release.version, "0.12.4");
    EXPECT_EQ(xapp::release_message(release), "Vovud AI Chat STABLE v0.12.4");
    // A copy, so changing the channel leaves the shared release record as it was.
    auto beta = release;
    beta.channel = xapp::ReleaseChannel::Beta;
    EXPECT_EQ(xapp::release_message(beta), "Vovud AI Chat BETA v0.12.4");
    // The expected name has an app_release segment that the C++ namespace lacks, so it is not
    // simply the qualified C++ name.
    EXPECT_EQ(xstd::type_name<xapp::AppRelease>(), "xapp::app_release::AppRelease");
}

TEST(Xapp, ActionsRegisterUnderTheirNames)
{
    rizu::ActionRegistrations list;
    xapp::register_actions(list);
    rizu::ActionManager manager(list.records());
    EXPECT_EQ(manager.name_of(type_id_of<xapp::About>()), "action::About");
    EXPECT_EQ(manager.name_of(type_id_of<xapp::CloseWindow>()), "action::CloseWindow");
    EXPECT_TRUE(manager.build_action("action::Quit", {}).has_value());
}

TEST(Xapp, InitPublishesTheReleaseAndLogs)
{
    xlog::LogCapture capture;
    AppFixture f;
    EXPECT_EQ(f.app->quit_mode(), 1);
    EXPECT_EQ(f.app->global<xapp::AppRelease>().description, "An AI chat app that feels instant.");
    // An assertion that ends the test, since the next line indexes the first record.
    ASSERT_EQ(capture.records(xlog::Level::Info, "xapp::init").size(), 1u);
    EXPECT_EQ(capture.records(xlog::Level::Info, "xapp::init")[0].message, "app release is initialized");
}

TEST(Xapp, WithoutAnActiveWindowOnlyTheDebugRecordsAreWritten)
{
    xlog::LogCapture capture;
    AppFixture f;
    f.dispatch(xapp::About{});
    f.dispatch(xapp::CloseWindow{});
    f.dispatch(xapp::Quit{});
    auto records = capture.records(xlog::Level::Debug, "xapp::xaction");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].message, "about");
    EXPECT_EQ(records[1].message, "close window");
    EXPECT_EQ(records[2].message, "quit");
    EXPECT_FALSE(f.renderer);
    // One request for three dispatches: with no window to close, CloseWindow is not expected to
    // add a second one to that of Quit.
    EXPECT_EQ(f.platform->quit_requests, 1);
}

TEST(Xapp, AboutShowsTheReleaseWithOneOkAnswer)
{
    AppFixture f;
    auto window = f.open_active_window();
    f.dispatch(xapp::About{});
    // The renderer reached the fixture through its subscription; without it the dereference below
    // would be invalid.
    ASSERT_TRUE(f.renderer);
    const auto& shown = f.app->read(*f.renderer);
    EXPECT_EQ(shown.message(), "Vovud AI Chat STABLE v0.12.4");
    EXPECT_EQ(shown.detail(), "An AI chat app that feels instant.");
    ASSERT_EQ(shown.answers().size(), 1u);
    EXPECT_EQ(shown.answers()[0].label, "OK");
    EXPECT_EQ(shown.level(), PromptLevel::Info);
    EXPECT_EQ(f.app->window(window.id)->focused(), shown.focus_handle().id());
}

TEST(Xapp, ClosingTheLastWindowQuits)
{
    AppFixture f;
    f.open_active_window();
    f.dispatch(xapp::CloseWindow{});
    EXPECT_TRUE(f.app->windows().empty());
    // No Quit action was dispatched, so this request follows from closing the only window.
    EXPECT_EQ(f.platform->quit_requests, 1);
}

TEST(Prompt, FirstAnswerWinsAndFocusReturns)
{
    AppFixture f;
    auto handle = f.open_active_window();
    // Focused before the prompt opens, so that the test can tell whether focus comes back to it.
    FocusHandle before(f.app->focus_table());
    std::optional<oneshot::Receiver<std::size_t>> receiver;
    f.app->update([&](App& cx) {
        auto& window = *cx.window(handle.id);
        window.focus(before.id());
        std::array<PromptAnswer, 2> answers{{{PromptAnswer::Kind::Ok, "Yes"}, {PromptAnswer::Kind::Cancel, "No"}}};
        receiver.emplace(prompt(window, cx, PromptLevel::Warning, "Delete?", std::nullopt, answers));
    });
    ASSERT_TRUE(f.renderer);
    EXPECT_EQ(f.app->window(handle.id)->focused(), f.app->read(*f.renderer).focus_handle().id());

    // Index 1 picks "No", the second entry of the answers array.
    f.app->update([&](App& cx) {
        cx.update(*f.renderer, [](FallbackPromptRenderer& r, Context<FallbackPromptRenderer>& c) { r.answer(1, c); });
    });
    // A second answer with index 0 must change nothing: the receiver below still yields 1.
    f.app->update([&](App& cx) {
        cx.update(*f.renderer, [](FallbackPromptRenderer& r, Context<FallbackPromptRenderer>& c) { r.answer(0, c); });
    });
    EXPECT_EQ(receiver->try_recv(), 1u);
    EXPECT_EQ(f.app->window(handle.id)->focused(), before.id());
}

} // namespace
