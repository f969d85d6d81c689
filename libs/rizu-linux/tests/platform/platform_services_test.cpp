// The platform's services on a real SDL platform under the test X server.

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <SDL.h>

#include <cstdlib>
#include <thread>

#include <rizu/platform_credentials.hpp>
#include <rizu/platform_scheduler.hpp>

#include "drop/file_drop.hpp"
#include "gpu/gpu_specs.hpp"
#include "platform/platform_services.hpp"
#include "rizu-linux/platform/linux_platform.hpp"
#include "rizu-linux/renderer/headless_surface.hpp"
#include "rizu-linux/shell/shell.hpp"
#include "xlog/capture.hpp"
#include "rizu-linux/window/linux_window.hpp"

// Xlib's None macro, from sources compiled in the same unit, would hide
// the cursor style of that name.
#pragma push_macro("None")
#undef None

namespace rizu_linux {
namespace {

// Kept for the whole run: SDL shuts down once, with the other tests' platform.
LinuxPlatform& services_platform()
{
    // The lambda runs on the first call and later calls reuse its pointer. If creation throws, the
    // static stays uninitialised, so the next test that asks for the platform tries again rather
    // than getting null.
    static LinuxPlatform* platform = [] {
        auto created = LinuxPlatform::create();
        if (!created)
            throw std::runtime_error(created.error().to_string());
        // Giving up the unique_ptr's ownership means no destructor runs for this platform at exit,
        // so the reference returned below stays valid in every test.
        return created->release();
    }();
    return *platform;
}

// Tests using this fixture share the one platform above but open their own windows. State set
// through the platform, such as the clipboard, therefore carries over from one test to the next.
class PlatformServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies may use the
        // platform without checking for a display themselves.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (run under scripts/with-services)";
        // A thread cannot hold EGL and GLX contexts at once.
        if (eglGetCurrentContext() != EGL_NO_CONTEXT)
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    // Opens a 200 by 150 window at 10, 10 on the shared platform. A failure is recorded without
    // stopping the test and yields null, so callers assert on the pointer before using it.
    std::unique_ptr<LinuxWindow> open_window()
    {
        rizu::WindowOptions options;
        options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(10), rizu::px(10)}, {rizu::px(200), rizu::px(150)}});
        auto window = services_platform().open_linux_window(rizu::WindowHandle{}, options);
        EXPECT_TRUE(window) << (window ? "" : window.error().to_string());
        return window ? std::move(*window) : nullptr;
    }
};

TEST(FileDrop, FilesEnterThenSubmitAndATextDropSendsNothing)
{
    // Three paths added in one drop come out as a single Entered carrying all of them in order,
    // followed by one Submit, not as an event per file. The path with a space checks that names
    // are not split.
    FileDropCollector drop;
    drop.begin();
    for (const char* path : {"/tmp/a", "/tmp/b c", "/tmp/d"})
        drop.add_file(path);
    const rizu::Point<rizu::Pixels> at{rizu::px(5), rizu::px(6)};
    auto events = drop.complete(at);
    ASSERT_EQ(events.size(), 2u);
    auto* entered = std::get_if<FileDropEvent::Entered>(&events[0].state);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->paths.paths, (std::vector<std::filesystem::path>{"/tmp/a", "/tmp/b c", "/tmp/d"}));
    EXPECT_EQ(entered->position, at);
    EXPECT_TRUE(std::holds_alternative<FileDropEvent::Submit>(events[1].state));

    // The collector is reused on purpose here: begin followed directly by complete must give an
    // empty list, even though the drop before it had three paths.
    drop.begin();
    EXPECT_TRUE(drop.complete(at).empty()) << "no stray release without paths";
    drop.begin();
    drop.add_file("/tmp/e");
    ASSERT_EQ(drop.complete(at).size(), 2u);
    // This complete has no begin before it. It stays empty only if the previous complete cleared
    // /tmp/e.
    EXPECT_TRUE(drop.complete(at).empty()) << "a finished drop leaves nothing behind";
}

TEST_F(PlatformServicesTest, SdlDropReachesTheWindowAsEnteredThenSubmit)
{
    auto window = open_window();
    ASSERT_TRUE(window);
    std::vector<FileDropEvent> received;
    // The handler keeps only file drops, so other input the new window gets, such as pointer or
    // focus events, cannot upset the count below. It captures received by reference, which must
    // outlive the pumping.
    window->on_input([&](PlatformInput input) {
        if (auto* drop = std::get_if<FileDropEvent>(&input))
            received.push_back(*drop);
        return unhandled_input;
    });
    // Queues a drop event as SDL itself would. The window id ties it to this window, and the path
    // is copied with SDL_strdup because the receiver of an SDL2 drop event frees it with SDL_free.
    // SDL_PushEvent returns 1 when queued, 0 when a filter dropped it and a negative value on
    // error. The assertion leaves only this lambda, not the test.
    auto push = [&](Uint32 type, const char* file) {
        SDL_Event event{};
        event.type = type;
        event.drop.windowID = window->sdl_window_id();
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    // Dragged text first: it reaches the window as nothing at all.
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPTEXT, "some words");
    push(SDL_DROPCOMPLETE, nullptr);
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/tmp/one");
    push(SDL_DROPFILE, "/tmp/two");
    push(SDL_DROPCOMPLETE, nullptr);
    // Pumps at most 20 times and stops once both events are in. The bound lets a lost event fail
    // the size check below instead of hanging the run.
    for (int i = 0; i < 20 && received.size() < 2; ++i)
        services_platform().pump_events(20);
    ASSERT_EQ(received.size(), 2u);
    auto* entered = std::get_if<FileDropEvent::Entered>(&received[0].state);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->paths.paths, (std::vector<std::filesystem::path>{"/tmp/one", "/tmp/two"}));
    EXPECT_TRUE(std::holds_alternative<FileDropEvent::Submit>(received[1].state));
}

TEST_F(PlatformServicesTest, CursorChangesOnlyWhenTheSystemCursorDoes)
{
    // The result of set says whether the system cursor changed, not whether the style did. The two
    // differ when several styles share one system cursor, as the two I-beam styles do.
    CursorTable cursors;
    EXPECT_FALSE(cursors.set(rizu::CursorStyle::Arrow)) << "the arrow is current from the start";
    EXPECT_TRUE(cursors.set(rizu::CursorStyle::IBeam));
    SDL_Cursor* ibeam = SDL_GetCursor();
    EXPECT_FALSE(cursors.set(rizu::CursorStyle::IBeamCursorForVerticalLayout)) << "the same system cursor";
    EXPECT_EQ(SDL_GetCursor(), ibeam);
    EXPECT_TRUE(cursors.set(rizu::CursorStyle::None));
    // SDL_QUERY reads the visibility without changing it. None hides the cursor, so the next
    // visible style has to show it again as well as change its shape.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_TRUE(cursors.set(rizu::CursorStyle::ResizeColumn));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_NE(SDL_GetCursor(), ibeam);
}

TEST(Cursor, StylesMapOntoSystemCursors)
{
    // An empty optional stands for no system cursor at all, which is how None differs from styles
    // such as ClosedHand that fall back to the arrow.
    struct Case {
        rizu::CursorStyle style;
        std::optional<SDL_SystemCursor> cursor;
    } cases[] = {
        {rizu::CursorStyle::ClosedHand, SDL_SYSTEM_CURSOR_ARROW},
        {rizu::CursorStyle::DragLink, SDL_SYSTEM_CURSOR_HAND},
        {rizu::CursorStyle::ResizeRow, SDL_SYSTEM_CURSOR_SIZENS},
        {rizu::CursorStyle::ResizeUpRightDownLeft, SDL_SYSTEM_CURSOR_SIZENESW},
        {rizu::CursorStyle::OperationNotAllowed, SDL_SYSTEM_CURSOR_NO},
        {rizu::CursorStyle::None, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorTable::system_cursor(c.style), c.cursor) << static_cast<int>(c.style);
}

TEST(GpuSpecs, VendorsAndSoftwareRenderersFromTheGlStrings)
{
    // The AMD row has LLVM in its renderer string yet is hardware, so that word alone must not
    // mark a software renderer, while llvmpipe does. Short vendor names are lengthened, as Intel
    // to Intel Corporation, others pass through unchanged, and an empty version becomes Unknown
    // Driver.
    struct Case {
        std::string_view vendor, renderer, version;
        bool software;
        std::string_view driver_name, driver_info;
    } cases[] = {
        {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6", true, "Mesa",
         "4.5 (Core Profile) Mesa 22.3.6"},
        {"NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "4.6.0 NVIDIA 535.54", false, "NVIDIA Corporation",
         "4.6.0 NVIDIA 535.54"},
        {"AMD", "AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", "4.6 Mesa", false, "AMD Corporation", "4.6 Mesa"},
        {"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", false, "Intel Corporation", "Unknown Driver"},
    };
    for (const auto& c : cases) {
        auto specs = describe_gpu(c.vendor, c.renderer, c.version);
        EXPECT_EQ(specs.is_software_emulated, c.software) << c.renderer;
        EXPECT_EQ(specs.device_name, c.renderer);
        EXPECT_EQ(specs.driver_name, c.driver_name) << c.renderer;
        EXPECT_EQ(specs.driver_info, c.driver_info) << c.renderer;
    }
}

TEST(GpuSpecs, HeadlessLlvmpipeIsASoftwareRenderer)
{
    // A window test may have left its GLX context current on this thread.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GL_MakeCurrent(nullptr, nullptr);
    // The specs are read from the context current on this thread, so the surface must be made
    // current before they are asked for.
    auto surface = HeadlessSurface::create();
    ASSERT_TRUE(surface) << surface.error().to_string();
    ASSERT_TRUE((*surface)->make_current());
    auto specs = current_gpu_specs();
    ASSERT_TRUE(specs);
    EXPECT_NE(specs->device_name.find("llvmpipe"), std::string::npos) << specs->device_name;
    EXPECT_TRUE(specs->is_software_emulated);
    // Unknown Driver is what an empty version string gives in the table test above, so any other
    // text shows that a version was really read.
    EXPECT_NE(specs->driver_info, "Unknown Driver");
}

TEST_F(PlatformServicesTest, WindowReportsItsGpuAndLeavesPromptsToTheFramework)
{
    auto window = open_window();
    ASSERT_TRUE(window);
    auto specs = window->gpu_specs();
    ASSERT_TRUE(specs);
    EXPECT_TRUE(specs->is_software_emulated) << specs->device_name;
    const std::vector<rizu::PromptAnswer> answers{{rizu::PromptAnswer::Kind::Ok, "OK"}};
    EXPECT_FALSE(window->prompt(rizu::PromptLevel::Info, "Question", std::nullopt, answers));
}

TEST_F(PlatformServicesTest, CredentialsThroughThePlatformReachTheSecretService)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no D-Bus session; run inside scripts/with-services";
    auto credentials = services_platform().credentials();
    ASSERT_TRUE(credentials);
    // Each block call waits for its task to finish before the next one starts, so the write, read
    // and delete below happen strictly in that order.
    rizu::PlatformScheduler scheduler(services_platform().dispatcher());
    const std::string url = "platform-services-test#Service";
    auto written = scheduler.block(credentials->write_credentials(url, "Bearer", {1, 2, 3}));
    ASSERT_TRUE(written && *written);
    auto read = scheduler.block(credentials->read_credentials(url));
    // The three levels are the outcome of blocking, the outcome of the read, and whether a
    // credential was found. A missing credential is a successful read holding nothing, as the read
    // after the delete checks.
    ASSERT_TRUE(read && *read && **read);
    EXPECT_EQ(***read, (rizu::Credential{"Bearer", {1, 2, 3}}));
    auto deleted = scheduler.block(credentials->delete_credentials(url));
    ASSERT_TRUE(deleted && *deleted);
    auto missing = scheduler.block(credentials->read_credentials(url));
    ASSERT_TRUE(missing && *missing);
    EXPECT_FALSE(**missing);
    // Unlike a read, a delete that finds nothing fails: the call itself completes, but its inner
    // result holds an error.
    auto again = scheduler.block(credentials->delete_credentials(url));
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again) << "deleting a missing credential is an error";
}

TEST_F(PlatformServicesTest, ClipboardThroughThePlatformKeepsMetadata)
{
    services_platform().write_to_clipboard(rizu::ClipboardItem{{rizu::ClipboardString{"copied", "meta"}}});
    auto item = services_platform().read_from_clipboard();
    ASSERT_TRUE(item);
    EXPECT_EQ(std::get<rizu::ClipboardString>(item->entries.at(0)), (rizu::ClipboardString{"copied", "meta"}));
}

// A task posted from another thread once the platform has ended (a request
// answered while the program quits) waits in the queue: SDL, shut down by
// then, is not asked to wake a main loop that is gone.
TEST(LinuxPlatformDeathTest, ATaskPostedAfterThePlatformEndedDoesNotReachSdl)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under scripts/with-services)";
    // The threadsafe style runs the test binary afresh for the child instead of only forking, so
    // the child does not inherit a platform or threads that earlier tests left in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when no error was logged, 1 when one was, and 2
    // when the platform could not be created.
    EXPECT_EXIT(
        {
            xlog::LogCapture capture;
            std::shared_ptr<rizu::PlatformDispatcher> dispatcher;
            {
                auto created = LinuxPlatform::create();
                if (!created)
                    std::exit(2);
                dispatcher = (*created)->dispatcher();
            }
            std::thread([&] {
                // The shared dispatcher outlives the platform, which was destroyed at the end of
                // the inner scope. The join makes sure the post has happened before the log is
                // read.
                dispatcher->dispatch_on_main_thread(rizu::Runnable::from_fn([] {}), rizu::Priority::Medium);
            }).join();
            for (const auto& record : capture.records(xlog::Level::Error, "rizu_linux::platform"))
                std::fprintf(stderr, "%s\n", record.message.c_str());
            std::exit(capture.records(xlog::Level::Error, "rizu_linux::platform").empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Shell, RevealingAPathWithoutParentLogsWhy)
{
    xlog::LogCapture capture;
    shell::reveal_path("/");
    auto records = capture.records(xlog::Level::Error, "rizu_linux::platform");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].message.find("Revealing path / in explorer"), std::string::npos) << records[0].message;
    EXPECT_NE(records[0].message.find("No parent folder found"), std::string::npos) << records[0].message;
}

TEST(Shell, WithoutThePortalGtkThemeDecidesTheAppearance)
{
    // The test session runs no desktop portal.
    const char* old = std::getenv("GTK_THEME");
    // Copied because setenv may overwrite or move the text that getenv pointed to.
    const std::string saved = old ? old : "";
    setenv("GTK_THEME", "Adwaita:dark", 1);
    EXPECT_EQ(shell::system_appearance(), rizu::WindowAppearance::Dark);
    setenv("GTK_THEME", "Adwaita", 1);
    EXPECT_EQ(shell::system_appearance(), rizu::WindowAppearance::Light);
    // The old pointer is only compared with null here. It tells a variable that was unset from one
    // set to an empty string, which the saved copy cannot.
    if (old)
        setenv("GTK_THEME", saved.c_str(), 1);
    else
        unsetenv("GTK_THEME");
}

} // namespace
} // namespace rizu_linux

#pragma pop_macro("None")
