// A real SDL window on the test X server, driven with synthetic SDL events.

#include <gtest/gtest.h>

#include <algorithm>

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "rizu-linux/platform/linux_platform.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/window/linux_window.hpp"
#include "platform/x11_queries.hpp"
#include "renderer/render_fixture.hpp"
#include "resident_memory.hpp"
#include "x11_resources.hpp"

namespace rizu_linux {
namespace {

using namespace std::chrono_literals;

LinuxPlatform& platform()
{
    static std::unique_ptr<LinuxPlatform> shared = [] {
        auto created = LinuxPlatform::create();
        if (!created)
            throw std::runtime_error(created.error().to_string());
        return std::move(*created);
    }();
    return *shared;
}

struct RecordingHandler final : PlatformInputHandler {
    std::string* text;
    std::vector<std::pair<std::string, std::optional<Utf16Range>>>* marked;

    std::optional<Utf16Range> selected_text_range() override { return Utf16Range{}; }
    std::optional<rizu::Bounds<rizu::Pixels>> caret;
    std::optional<rizu::Bounds<rizu::Pixels>> bounds_for_range(Utf16Range) override { return caret; }
    void replace_text_in_range(std::optional<Utf16Range>, std::string_view t) override
    {
        *text += t;
        marked->push_back({"<replace>" + std::string(t), std::nullopt});
    }
    void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view t,
                                        std::optional<Utf16Range> selected) override
    {
        marked->push_back({std::string(t), selected});
    }
};

class LinuxWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (run under scripts/with-services)";
        // The headless renderer tests of this binary leave an EGL context
        // current, and a thread cannot hold EGL and GLX contexts at once.
        if (eglGetCurrentContext() != EGL_NO_CONTEXT)
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        rizu::WindowOptions options;
        options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(100), rizu::px(120)}, {rizu::px(320), rizu::px(200)}});
        options.titlebar = rizu::TitlebarOptions{.title = "test"};
        auto opened = platform().open_linux_window({}, options);
        ASSERT_TRUE(opened) << opened.error().to_string();
        window = std::move(*opened);
        window->on_request_frame([this](RequestFrameOptions) {
            ++frames;
            rizu::Scene scene;
            scene.finish();
            auto drawn = window->render(scene);
            EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().to_string());
        });
        window->on_input([this](PlatformInput input) {
            inputs.push_back(input);
            DispatchEventResult result = unhandled_input;
            if (auto* key = std::get_if<KeyDownEvent>(&input); key && key->keystroke.key == handled_key)
                result.propagate = false;
            return result;
        });
        auto handler = std::make_unique<RecordingHandler>();
        handler->text = &typed;
        handler->marked = &marked;
        window->set_input_handler(std::move(handler));
        pump_until([&] { return frames > 0; });
    }

    // Idle ticks link the GL programs kept warm; tests that count frames or
    // task turns start once they are done.
    bool warm_programs()
    {
        return pump_until([&] {
            platform().post_frame_tick();
            return window->programs_to_warm() == 0;
        });
    }

    // A key asks for a frame, as typing does in the framework.
    void want_frame_on_key(std::atomic<bool>& wanted)
    {
        window->on_input([&wanted](PlatformInput input) {
            if (std::holds_alternative<KeyDownEvent>(input))
                wanted = true;
            return unhandled_input;
        });
    }

    void TearDown() override
    {
        // The native window outlives the handle until its destruction task runs.
        if (window)
            window->on_request_frame([](RequestFrameOptions) {});
        window.reset();
        platform().pump_events(10);
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }

    template <typename Pred>
    bool pump_until(Pred done, std::chrono::seconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            platform().pump_events(10);
        return done();
    }

    void push(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void push_key(SDL_Keycode key, const char* text)
    {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.windowID = window->sdl_window_id();
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = key;
        push(down);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = window->sdl_window_id();
            std::strncpy(t.text.text, text, sizeof t.text.text - 1);
            push(t);
        }
    }

    std::unique_ptr<LinuxWindow> window;
    int frames = 0;
    std::vector<PlatformInput> inputs;
    std::string handled_key = "a";
    std::string typed;
    std::vector<std::pair<std::string, std::optional<Utf16Range>>> marked;
};

TEST_F(LinuxWindowTest, OpensAtItsBoundsAndDrawsItsFirstFrame)
{
    int x = 0, y = 0;
    SDL_Window* sdl = SDL_GetWindowFromID(window->sdl_window_id());
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(window->content_size(), (rizu::Size<rizu::Pixels>{rizu::px(320), rizu::px(200)}));
    EXPECT_EQ(window->window_bounds().kind, rizu::WindowBounds::Kind::Windowed);
    EXPECT_GE(frames, 1);
    EXPECT_EQ(window->read_pixels().size(), 320u * 200u * 4u);
}

TEST_F(LinuxWindowTest, HandledKeyDropsItsTextAndUnhandledKeyTypes)
{
    push_key(SDLK_a, "a");
    push_key(SDLK_b, "b");
    pump_until([&] { return !typed.empty(); });
    platform().pump_events(10);
    EXPECT_EQ(typed, "b") << "the handled 'a' typed nothing";
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(std::get<KeyDownEvent>(inputs[0]).keystroke.key_char, "a");
    EXPECT_EQ(std::get<KeyDownEvent>(inputs[1]).keystroke.key, "b");
}

TEST_F(LinuxWindowTest, CompositionIsMarkedWithItsCaretInUtf16Units)
{
    const rizu::Bounds<rizu::Pixels> caret{{rizu::px(40), rizu::px(25)}, {rizu::px(2), rizu::px(18)}};
    auto handler = window->take_input_handler();
    ASSERT_TRUE(handler);
    static_cast<RecordingHandler&>(*handler).caret = caret;
    window->set_input_handler(std::move(handler));
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    edit.edit.windowID = window->sdl_window_id();
    std::strcpy(edit.edit.text, "\xf0\x9f\x98\x80x");
    edit.edit.start = 1;
    push(edit);
    SDL_Event cleared = edit;
    cleared.edit.text[0] = '\0';
    push(cleared);
    pump_until([&] { return marked.size() >= 2; });
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].first, "\xf0\x9f\x98\x80x");
    EXPECT_EQ(marked[0].second, (Utf16Range{2, 2}));
    EXPECT_EQ(marked[1].first, "<replace>") << "an empty composition removes the marked text";
    EXPECT_EQ(window->ime_position(), caret) << "the composition's start places the candidate window";
}

TEST_F(LinuxWindowTest, ResizeReachesTheNextFrame)
{
    std::optional<rizu::Size<rizu::Pixels>> resized;
    window->on_resize([&](rizu::Size<rizu::Pixels> size, float) { resized = size; });
    const int before = frames;
    SDL_SetWindowSize(SDL_GetWindowFromID(window->sdl_window_id()), 400, 260);
    ASSERT_TRUE(pump_until([&] { return resized && frames > before; }));
    EXPECT_EQ(*resized, (rizu::Size<rizu::Pixels>{rizu::px(400), rizu::px(260)}));
    EXPECT_EQ(window->drawable_size(), (rizu::Size<rizu::DevicePixels>{rizu::device_px(400), rizu::device_px(260)}));
    EXPECT_EQ(window->read_pixels().size(), 400u * 260u * 4u);
}

// Changes the X server's resources: runs alone on a display of its own.
class LinuxWindowRescaleTest : public LinuxWindowTest {};

TEST_F(LinuxWindowRescaleTest, ChangedXftDpiRescalesTheOpenWindow)
{
    if (const char* forced = std::getenv("VOVUD_SCALE_FACTOR"); forced && *forced)
        GTEST_SKIP() << "VOVUD_SCALE_FACTOR overrides the X resources";
    ASSERT_EQ(window->scale_factor(), 1.0f) << "the test X server starts without Xft.dpi";
    std::optional<std::pair<rizu::Size<rizu::Pixels>, float>> resized;
    window->on_resize([&](rizu::Size<rizu::Pixels> size, float scale) { resized.emplace(size, scale); });
    const int before = frames;
    const auto original = rizu_linux_test::set_x_resources("Xft.dpi:\t192\nXft.antialias:\t1\n");
    const bool rescaled = pump_until([&] { return resized && frames > before; }, 10s);
    rizu_linux_test::set_x_resources(original);
    ASSERT_TRUE(rescaled) << "the resource change reached the window";
    EXPECT_EQ(resized->second, 2.0f);
    EXPECT_EQ(resized->first, (rizu::Size<rizu::Pixels>{rizu::px(160), rizu::px(100)}))
        << "the same device pixels hold half the logical size";
    EXPECT_EQ(window->scale_factor(), 2.0f);
    EXPECT_EQ(window->drawable_size(), (rizu::Size<rizu::DevicePixels>{rizu::device_px(320), rizu::device_px(200)}));
    ASSERT_TRUE(pump_until([&] { return window->scale_factor() == 1.0f; }, 10s)) << "and back when it is undone";
}

TEST_F(LinuxWindowTest, CloseAsksFirstAndCaptionCloseButtonCloses)
{
    bool allow = false;
    int closed = 0;
    window->on_should_close([&] { return allow; });
    window->on_close([&] { ++closed; });
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = window->sdl_window_id();
    push(close);
    platform().pump_events(10);
    EXPECT_EQ(closed, 0) << "the framework said no";

    // A press and release on the close button that no listener takes.
    allow = true;
    window->on_hit_test_window_control([] { return std::optional(WindowControlArea::Close); });
    for (auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event button{};
        button.type = type;
        button.button.windowID = window->sdl_window_id();
        button.button.button = SDL_BUTTON_LEFT;
        button.button.x = 300;
        button.button.y = 5;
        push(button);
    }
    pump_until([&] { return closed > 0; });
    EXPECT_EQ(closed, 1);
}

TEST_F(LinuxWindowTest, InputRunsBetweenTurnsOfALongTaskQueue)
{
    auto dispatcher = platform().dispatcher();
    std::atomic<int> ran{0};
    constexpr int tasks = 2'000;
    for (int i = 0; i < tasks; ++i) {
        dispatcher->dispatch_on_main_thread(rizu::Runnable::from_fn([&] {
                                                std::this_thread::sleep_for(1ms);
                                                ++ran;
                                            }),
                                            rizu::Priority::Medium);
    }
    std::vector<int> ran_when_handled;
    window->on_input([&](PlatformInput input) {
        if (std::holds_alternative<MouseMoveEvent>(input))
            ran_when_handled.push_back(ran);
        return unhandled_input;
    });
    std::thread mover([id = window->sdl_window_id()] {
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(15ms);
            SDL_Event move{};
            move.type = SDL_MOUSEMOTION;
            move.motion.windowID = id;
            move.motion.x = i;
            SDL_PushEvent(&move);
        }
    });
    pump_until([&] { return ran == tasks; }, 60s);
    mover.join();
    platform().pump_events(10);
    ASSERT_EQ(ran, tasks);
    ASSERT_EQ(ran_when_handled.size(), 20u);
    // Every move (the last after 0.3 s) was served while most of the
    // two seconds of tasks still waited.
    for (int at : ran_when_handled)
        EXPECT_LT(at, tasks / 2);
}

TEST_F(LinuxWindowTest, ComingBackToTheWindowRereadsTheDesktopAppearance)
{
    // No desktop portal on the test bus: the GTK theme decides.
    const char* saved = std::getenv("GTK_THEME");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("GTK_THEME", "Adwaita:dark", 1);
    int changes = 0;
    int activations = 0;
    window->on_appearance_changed([&] { ++changes; });
    window->on_active_status_change([&](bool) { ++activations; });
    auto focus = [&](Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = window->sdl_window_id();
        push(event);
    };
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump_until([&] { return activations >= 1; });
    platform().pump_events(10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window->appearance(), rizu::WindowAppearance::Dark);

    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump_until([&] { return activations >= 2; });
    platform().pump_events(10);
    EXPECT_EQ(changes, 1) << "an unchanged appearance calls nothing";

    if (previous)
        setenv("GTK_THEME", previous->c_str(), 1);
    else
        unsetenv("GTK_THEME");
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump_until([&] { return activations >= 3; });
    platform().pump_events(10);
}

TEST_F(LinuxWindowTest, FloatingWindowsStayOnTopAndDialogsOpen)
{
    for (auto kind : {rizu::WindowKind::Floating, rizu::WindowKind::Dialog}) {
        rizu::WindowOptions options;
        options.window_kind = kind;
        options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(40), rizu::px(40)}, {rizu::px(120), rizu::px(90)}});
        auto opened = platform().open_linux_window({}, options);
        ASSERT_TRUE(opened) << opened.error().to_string();
        const Uint32 flags = SDL_GetWindowFlags(SDL_GetWindowFromID((*opened)->sdl_window_id()));
        EXPECT_EQ((flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0, kind == rizu::WindowKind::Floating);
        opened->reset();
        platform().pump_events(10);
    }
}

TEST_F(LinuxWindowTest, FullscreenTwiceRestoresTheWindowedBounds)
{
    const auto before = window->window_bounds();
    window->toggle_fullscreen();
    ASSERT_TRUE(pump_until([&] { return window->is_fullscreen(); }));
    EXPECT_EQ(window->window_bounds(), rizu::WindowBounds::fullscreen(before.bounds))
        << "fullscreen reports the bounds it will return to";
    EXPECT_FALSE(window->is_maximized());
    window->toggle_fullscreen();
    ASSERT_TRUE(pump_until([&] { return !window->is_fullscreen() && window->window_bounds() == before; }));
    EXPECT_EQ(window->window_bounds(), before);
}

// A desktop may report maximize or restore after the size change that came
// with it: what shows the window's state must hear of it then too.
TEST_F(LinuxWindowTest, MaximizeAndRestoreEventsReportTheBoundsAgain)
{
    int moves = 0;
    window->on_moved([&] { ++moves; });
    for (Uint8 kind : {SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_RESTORED}) {
        const int before = moves;
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = window->sdl_window_id();
        push(event);
        EXPECT_TRUE(pump_until([&] { return moves > before; })) << "event " << int(kind);
    }
}

TEST_F(LinuxWindowTest, AHiddenWindowAppliesPendingFullscreenAtItsFirstActivation)
{
    rizu::WindowOptions options;
    options.is_visible = false;
    options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(40), rizu::px(40)}, {rizu::px(200), rizu::px(150)}});
    auto opened = platform().open_linux_window({}, options);
    ASSERT_TRUE(opened) << opened.error().to_string();
    auto& hidden = **opened;
    platform().pump_events(10);
    EXPECT_FALSE(hidden.is_visible());
    hidden.toggle_fullscreen();
    EXPECT_FALSE(hidden.is_fullscreen()) << "nothing happens before the window shows";
    hidden.activate();
    ASSERT_TRUE(pump_until([&] { return hidden.is_visible() && hidden.is_fullscreen(); }));
    opened->reset();
    platform().pump_events(10);
}

TEST_F(LinuxWindowTest, FrameTicksAreCoalescedAndReachEveryWindow)
{
    platform().pump_events(10);
    const int before = frames;
    platform().post_frame_tick();
    platform().post_frame_tick();
    platform().pump_events(10);
    platform().pump_events(10);
    EXPECT_EQ(frames, before + 1);
}

TEST_F(LinuxWindowTest, IdleTicksWarmTheCommonProgramsAndFramesStillComeFirst)
{
    // A window that draws only when asked, like the framework's.
    bool wanted = false;
    window->on_request_frame([&](RequestFrameOptions) {
        if (!std::exchange(wanted, false))
            return;
        ++frames;
        rizu::Scene scene;
        scene.finish();
        EXPECT_TRUE(window->render(scene));
    });
    const std::size_t cold = window->programs_to_warm();
    ASSERT_GE(cold, 2u);
    // A tick that draws is no idle moment.
    wanted = true;
    platform().post_frame_tick();
    platform().pump_events(10);
    EXPECT_EQ(window->programs_to_warm(), cold);
    // Then an idle tick warms one.
    ASSERT_TRUE(pump_until([&] {
        platform().post_frame_tick();
        return window->programs_to_warm() < cold;
    }));
    EXPECT_EQ(window->programs_to_warm(), cold - 1);
    // Input queued behind a tick waits for no warming: it is handled first.
    std::optional<std::size_t> to_warm_at_key;
    window->on_input([&](PlatformInput input) {
        if (std::holds_alternative<KeyDownEvent>(input) && !to_warm_at_key)
            to_warm_at_key = window->programs_to_warm();
        return unhandled_input;
    });
    platform().post_frame_tick();
    push_key(SDLK_b, "b");
    platform().pump_events(10);
    EXPECT_EQ(to_warm_at_key, cold - 1);
    ASSERT_TRUE(warm_programs());
    // Frames still draw after the warm-up.
    const int before = frames;
    wanted = true;
    platform().post_frame_tick();
    platform().pump_events(10);
    EXPECT_EQ(frames, before + 1);
}

// 64 MB of small blocks, all freed but one in 64 (returned, to free at the
// end): the heap cannot shrink from its top, and the freed runs between stay
// resident until handed back.
std::vector<char*> fragmented_heap()
{
    std::vector<char*> blocks(64 * 1024);
    for (char*& block : blocks) {
        block = static_cast<char*>(std::malloc(1000));
        std::memset(block, 1, 1000);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (i % 64 != 63)
            std::free(std::exchange(blocks[i], nullptr));
    return blocks;
}

TEST_F(LinuxWindowTest, AnIdleTickHandsFreedHeapMemoryBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine, apart from the C library's heap";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator is not the C library's heap, which the idle tick trims";
#endif
    window->on_request_frame([](RequestFrameOptions) {});
    std::vector<char*> blocks = fragmented_heap();
    const long held = testing::resident_kib();
    EXPECT_TRUE(pump_until([&] {
        platform().post_frame_tick();
        return testing::resident_kib() < held - 32 * 1024;
    }));
    for (char* block : blocks)
        std::free(block);
}

// A hand-back holds the allocator while it unmaps pages that the next frames
// fault in again: it waits for input to pause (someone typing), then comes
// without another tick.
TEST_F(LinuxWindowTest, FreedMemoryGoesBackOnlyOnceInputHasPaused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine, apart from the C library's heap";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator is not the C library's heap, which the idle tick trims";
#endif
    window->on_request_frame([](RequestFrameOptions) {});
    ASSERT_TRUE(warm_programs());
    std::vector<char*> blocks = fragmented_heap();
    const long held = testing::resident_kib();
    // Keys for two seconds, the loop idle between them.
    for (const auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;) {
        push_key(SDLK_m, nullptr);
        platform().pump_events(10);
        platform().post_frame_tick();
        platform().pump_events(10);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(testing::resident_kib(), held - 32 * 1024);
    EXPECT_TRUE(pump_until([&] { return testing::resident_kib() < held - 32 * 1024; }));
    for (char* block : blocks)
        std::free(block);
}

// Background work that freed much (a big highlight) asks for the hand-back
// itself: no tick need come after it.
TEST_F(LinuxWindowTest, FreedMemoryGoesBackWhenWorkAsksWithoutATick)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine, apart from the C library's heap";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator is not the C library's heap, which the idle tick trims";
#endif
    window->on_request_frame([](RequestFrameOptions) {});
    ASSERT_TRUE(warm_programs());
    // A hand-back the warm-up's idle ticks left due comes first (a second
    // after them), so that what follows is the ask's own.
    for (const auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;)
        platform().pump_events(10);
    std::vector<char*> blocks = fragmented_heap();
    const long held = testing::resident_kib();
    platform().heap_may_shrink();
    EXPECT_TRUE(pump_until([&] { return testing::resident_kib() < held - 32 * 1024; }));
    for (char* block : blocks)
        std::free(block);
}

TEST_F(LinuxWindowTest, RunCallsLaunchThenEndsOnQuitAndCallsOnQuitOnce)
{
    std::vector<std::string> log;
    platform().on_quit([&] { log.push_back("quit"); });
    platform().run([&] {
        log.push_back("launch");
        platform().dispatcher()->dispatch_on_main_thread(rizu::Runnable::from_fn([&] { log.push_back("task"); }),
                                                         rizu::Priority::Low);
        platform().quit();
        platform().quit();
    });
    EXPECT_EQ(log, (std::vector<std::string>{"launch", "task", "quit"}));
    platform().on_quit([] {});
}

} // namespace
TEST_F(LinuxWindowTest, TheRunningLoopTicksNotWhileNothingDrawsAndATaskWakesItForAFrame)
{
    // A window that draws only when asked, like the framework's.
    std::atomic<int> requests = 0, requests_at_frame = 0;
    std::atomic<bool> wanted = false;
    window->on_request_frame([&](RequestFrameOptions) {
        ++requests;
        if (!wanted.exchange(false))
            return;
        ++frames;
        rizu::Scene scene;
        scene.finish();
        EXPECT_TRUE(window->render(scene));
        requests_at_frame = requests.load();
        window->frame_left_nothing_pending();
    });
    // Idle ticks warm the programs first; after that nothing is left to do.
    ASSERT_TRUE(warm_programs());
    auto on_main = [](std::function<void()> f) {
        platform().dispatcher()->dispatch_on_main_thread(rizu::Runnable::from_fn(std::move(f)),
                                                         rizu::Priority::Medium);
    };
    std::atomic<int> quiet_from = -1, quiet_to = -1, after_frame = -1;
    std::atomic<int> frames_seen = 0;
    std::thread driver;
    platform().run([&] {
        driver = std::thread([&] {
            std::this_thread::sleep_for(300ms);
            on_main([&] { quiet_from = requests.load(); });
            std::this_thread::sleep_for(1500ms);
            on_main([&] { quiet_to = requests.load(); });
            // A task that changes what the window shows gets its frame.
            std::atomic<bool> asked = false;
            on_main([&] {
                frames_seen = frames;
                wanted = true;
                asked = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while ((!asked || wanted) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            // That frame left nothing pending: no tick follows it.
            std::this_thread::sleep_for(500ms);
            on_main([&] { after_frame = requests - requests_at_frame; });
            on_main([] { platform().quit(); });
        });
    });
    driver.join();
    platform().pump_events(10);
    ASSERT_GE(quiet_from, 0);
    // One tick after the task that read the count; 60 a second if the loop
    // woke itself.
    EXPECT_LE(quiet_to - quiet_from, 3);
    EXPECT_FALSE(wanted);
    EXPECT_EQ(frames, frames_seen + 1);
    // A tick the pacer had already sent as the frame ended may still arrive
    // on a busy machine; a loop that kept ticking would show some 30 here.
    EXPECT_LE(after_frame, 1);
}

TEST_F(LinuxWindowTest, AKeyGetsItsFrameBeforeTheTaskQueuedAfterIt)
{
    // A window that draws only when asked, like the framework's; the key
    // changes what it shows.
    std::atomic<int> requests = 0;
    std::atomic<bool> wanted = false, task_ran = false;
    std::vector<bool> task_ran_at_frame;
    window->on_request_frame([&](RequestFrameOptions) {
        ++requests;
        if (!wanted.exchange(false))
            return;
        task_ran_at_frame.push_back(task_ran);
        rizu::Scene scene;
        scene.finish();
        EXPECT_TRUE(window->render(scene));
        window->frame_left_nothing_pending();
    });
    want_frame_on_key(wanted);
    ASSERT_TRUE(warm_programs());
    std::thread driver;
    platform().run([&] {
        driver = std::thread([&] {
            // Until the pacer sleeps: no request for a while.
            for (int quiet = 0, seen = requests; quiet < 10;) {
                std::this_thread::sleep_for(20ms);
                quiet = requests == seen ? quiet + 1 : 0;
                seen = requests;
            }
            push_key(SDLK_m, nullptr);
            platform().dispatcher()->dispatch_on_main_thread(rizu::Runnable::from_fn([&] { task_ran = true; }),
                                                             rizu::Priority::Medium);
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while ((wanted || !task_ran) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            platform().dispatcher()->dispatch_on_main_thread(rizu::Runnable::from_fn([] { platform().quit(); }),
                                                             rizu::Priority::Medium);
        });
    });
    driver.join();
    platform().pump_events(10);
    EXPECT_TRUE(task_ran);
    EXPECT_EQ(task_ran_at_frame, std::vector<bool>{false}) << "the key's frame waited behind the task";
}

// A key that comes right after a frame waits for the next refresh; the task
// queued behind it (a reply's next text) waits with it, so the key's frame
// carries the key alone. Keys typed fast, each with a task behind it, lose
// none of the tasks.
TEST_F(LinuxWindowTest, AKeyRightAfterAFrameGetsItsFrameBeforeTheTaskQueuedAfterIt)
{
    std::atomic<int> requests = 0;
    std::atomic<bool> wanted = false, task_ran = false, key_after_frame = false;
    std::vector<bool> task_ran_at_frame;
    std::atomic<std::size_t> frames_seen = 0;
    window->on_request_frame([&](RequestFrameOptions) {
        ++requests;
        if (!wanted.exchange(false))
            return;
        task_ran_at_frame.push_back(task_ran);
        ++frames_seen;
        rizu::Scene scene;
        scene.finish();
        EXPECT_TRUE(window->render(scene));
        window->frame_left_nothing_pending();
        // Queued within the refresh that follows the frame just drawn.
        if (key_after_frame.exchange(false)) {
            push_key(SDLK_m, nullptr);
            platform().dispatcher()->dispatch_on_main_thread(rizu::Runnable::from_fn([&] { task_ran = true; }),
                                                             rizu::Priority::Medium);
        }
    });
    want_frame_on_key(wanted);
    ASSERT_TRUE(warm_programs());
    std::atomic<int> turns_while_typing = 0;
    std::thread driver;
    platform().run([&] {
        driver = std::thread([&] {
            auto on_main = [](std::function<void()> f) {
                platform().dispatcher()->dispatch_on_main_thread(rizu::Runnable::from_fn(std::move(f)),
                                                                 rizu::Priority::Medium);
            };
            on_main([&] {
                key_after_frame = true;
                wanted = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while ((wanted || !task_ran || frames_seen < 2) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            // Keys without pause, each queued with a task: every task runs.
            for (int i = 0; i < 20; ++i) {
                push_key(SDLK_m, nullptr);
                on_main([&] { ++turns_while_typing; });
                std::this_thread::sleep_for(2ms);
            }
            while (turns_while_typing < 20 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            on_main([] { platform().quit(); });
        });
    });
    driver.join();
    platform().pump_events(10);
    EXPECT_TRUE(task_ran);
    ASSERT_GE(task_ran_at_frame.size(), 2u);
    EXPECT_FALSE(task_ran_at_frame[1]) << "the key's frame waited behind the task";
    EXPECT_EQ(turns_while_typing, 20);
}

// A key that arrives while a frame or a task turn is already queued (it came
// during a long frame) is handled first: the queued frame carries its glyph.
TEST_F(LinuxWindowTest, AKeyQueuedBehindAFrameTickIsInThatFrame)
{
    std::atomic<bool> wanted = false;
    int frames_with_key = 0;
    window->on_request_frame([&](RequestFrameOptions) {
        if (!wanted.exchange(false))
            return;
        ++frames_with_key;
        rizu::Scene scene;
        scene.finish();
        EXPECT_TRUE(window->render(scene));
        window->frame_left_nothing_pending();
    });
    want_frame_on_key(wanted);
    ASSERT_TRUE(warm_programs());
    platform().pump_events(10);
    platform().post_frame_tick();
    push_key(SDLK_m, nullptr);
    // The tick comes off the queue first.
    SDL_Event tick{};
    ASSERT_EQ(SDL_PeepEvents(&tick, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
    platform().handle_event(tick);
    EXPECT_EQ(frames_with_key, 1) << "the tick drew before the key queued behind it";
    EXPECT_FALSE(wanted);
}

TEST_F(LinuxWindowTest, ImageFramesAndIconsGetTilesOfTheirKindFromTheWindowsAtlasAndDraw)
{
    std::optional<rizu::SpriteAtlas> atlas = window->sprite_atlas();
    ASSERT_TRUE(atlas);
    // A 4 x 4 opaque red image frame (B, G, R, A).
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 16; ++i)
        red.insert(red.end(), {0, 0, 255, 255});
    int builds = 0;
    auto build_red = [&]() -> xstd::Result<std::optional<rizu::SpritePixels>> {
        ++builds;
        return rizu::SpritePixels{{rizu::device_px(4), rizu::device_px(4)}, red};
    };
    auto image = (*atlas)(rizu::ImageAtlasKey{9001, 0}, build_red);
    ASSERT_TRUE(image && *image) << (image ? "no tile" : image.error().to_string());
    EXPECT_EQ((*image)->texture_id.kind, static_cast<std::uint32_t>(AtlasTextureKind::Polychrome));
    auto again = (*atlas)(rizu::ImageAtlasKey{9001, 0}, build_red);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->tile_id, (*image)->tile_id);
    EXPECT_EQ(builds, 1);

    auto icon = (*atlas)(rizu::SvgAtlasKey{"icons/dot.svg", {rizu::device_px(2), rizu::device_px(2)}},
                         []() -> xstd::Result<std::optional<rizu::SpritePixels>> {
                             return rizu::SpritePixels{{rizu::device_px(2), rizu::device_px(2)}, {255, 255, 255, 255}};
                         });
    ASSERT_TRUE(icon && *icon);
    EXPECT_EQ((*icon)->texture_id.kind, static_cast<std::uint32_t>(AtlasTextureKind::Monochrome));

    rizu::Scene scene;
    rizu::PolychromeSprite sprite;
    sprite.bounds = {{rizu::ScaledPixels(10), rizu::ScaledPixels(10)}, {rizu::ScaledPixels(4), rizu::ScaledPixels(4)}};
    sprite.content_mask = rizu::ContentMask<rizu::ScaledPixels>::covering(
        {{rizu::ScaledPixels(0), rizu::ScaledPixels(0)}, {rizu::ScaledPixels(320), rizu::ScaledPixels(200)}});
    sprite.tile = **image;
    scene.insert_primitive(sprite);
    scene.finish();
    ASSERT_TRUE(window->render(scene));
    std::vector<std::uint8_t> pixels = window->read_pixels();
    const std::size_t at = (12u * 320u + 12u) * 4u;
    EXPECT_EQ(pixels[at + 0], 255) << "red";
    EXPECT_EQ(pixels[at + 1], 0);
    EXPECT_EQ(pixels[at + 2], 0);
}

} // namespace rizu_linux

namespace rizu_linux {

// Two windows: a tile made for one while the other's context is current still
// lands in its own window's texture.
TEST_F(LinuxWindowTest, ATileMadeWhileAnotherWindowsContextIsCurrentDrawsInItsOwnWindow)
{
    rizu::WindowOptions options;
    options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(460), rizu::px(120)}, {rizu::px(160), rizu::px(100)}});
    auto other = platform().open_linux_window({}, options);
    ASSERT_TRUE(other) << other.error().to_string();
    // The other window draws a frame and keeps its context current.
    rizu::Scene empty;
    empty.finish();
    ASSERT_TRUE((*other)->render(empty));

    std::optional<rizu::SpriteAtlas> atlas = window->sprite_atlas();
    ASSERT_TRUE(atlas);
    std::vector<std::uint8_t> green;
    for (int i = 0; i < 16; ++i)
        green.insert(green.end(), {0, 255, 0, 255});
    auto tile = (*atlas)(rizu::ImageAtlasKey{9002, 0}, [&]() -> xstd::Result<std::optional<rizu::SpritePixels>> {
        return rizu::SpritePixels{{rizu::device_px(4), rizu::device_px(4)}, green};
    });
    ASSERT_TRUE(tile && *tile) << (tile ? "no tile" : tile.error().to_string());

    rizu::Scene scene;
    rizu::PolychromeSprite sprite;
    sprite.bounds = {{rizu::ScaledPixels(20), rizu::ScaledPixels(20)}, {rizu::ScaledPixels(4), rizu::ScaledPixels(4)}};
    sprite.content_mask = rizu::ContentMask<rizu::ScaledPixels>::covering(
        {{rizu::ScaledPixels(0), rizu::ScaledPixels(0)}, {rizu::ScaledPixels(320), rizu::ScaledPixels(200)}});
    sprite.tile = **tile;
    scene.insert_primitive(sprite);
    scene.finish();
    ASSERT_TRUE(window->render(scene));
    std::vector<std::uint8_t> pixels = window->read_pixels();
    const std::size_t at = (22u * 320u + 22u) * 4u;
    EXPECT_EQ(pixels[at + 0], 0);
    EXPECT_EQ(pixels[at + 1], 255) << "green";
    EXPECT_EQ(pixels[at + 2], 0);
    other->reset();
    platform().pump_events(10);
}

// Uncovered without a compositor, the window has lost its pixels: the frame
// it asks for must reach the screen even though nothing changed.
TEST_F(LinuxWindowTest, AnExposedWindowPresentsItsFrameAgain)
{
    std::vector<RequestFrameOptions> requests;
    window->on_request_frame([&](RequestFrameOptions options) { requests.push_back(options); });
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = window->sdl_window_id();
    push(exposed);
    pump_until([&] { return std::ranges::any_of(requests, [](const auto& r) { return r.require_presentation; }); }, 5s);
    EXPECT_TRUE(std::ranges::any_of(requests, [](const auto& r) { return r.require_presentation; }));
}

} // namespace rizu_linux

namespace rizu_linux {
namespace {

// The window's pixels as the X server holds them, 0xRRGGBB.
std::vector<std::uint32_t> window_pixels(std::uint32_t sdl_id, int& width, int& height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(sdl_id), &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

// A frame that changed in a few places may show only those; the window must
// still show the whole frame, and after an exposure all of it again.
TEST_F(LinuxWindowTest, AFrameShownWhereItChangedLeavesTheWindowShowingTheWholeFrame)
{
    using testing::bounds;
    using testing::quad;
    float marker_x = 20;
    window->on_request_frame([&](RequestFrameOptions) {
        ++frames;
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 320, 200), rizu::hsla(0, 0, 1, 1)));
        scene.insert_primitive(quad(bounds(marker_x, 20, 30, 30), rizu::hsla(0, 1, 0.5f, 1)));
        scene.finish();
        auto drawn = window->render(scene);
        EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().to_string());
    });
    auto frame_at = [&](float x) {
        marker_x = x;
        const int before = frames;
        platform().post_frame_tick();
        ASSERT_TRUE(pump_until([&] { return frames > before; }, 10s));
    };
    auto expect_marker_at = [&](int at, const char* when) {
        int w = 0, h = 0;
        const auto pixels = window_pixels(window->sdl_window_id(), w, h);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h) << when;
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool red = x >= at && x < at + 30 && y >= 20 && y < 50;
                wrong += pixels[y * w + x] != (red ? 0xFF0000u : 0xFFFFFFu);
            }
        EXPECT_EQ(wrong, 0) << when << ": marker at " << at;
    };
    frame_at(20);
    frame_at(20);
    expect_marker_at(20, "first frame");
    frame_at(100);
    expect_marker_at(100, "moved once");
    frame_at(200);
    expect_marker_at(200, "moved twice");
    // Something else draws over the window, as a window on top of it did:
    // the exposure that follows shows the whole frame, changed or not.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(window->sdl_window_id()), &info));
    Display* display = info.info.x11.display;
    GC gc = XCreateGC(display, info.info.x11.window, 0, nullptr);
    XSetForeground(display, gc, 0x000000);
    XFillRectangle(display, info.info.x11.window, gc, 0, 100, 320, 100);
    XFreeGC(display, gc);
    XSync(display, False);
    marker_x = 60;
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = window->sdl_window_id();
    const int before = frames;
    push(exposed);
    ASSERT_TRUE(pump_until([&] { return frames > before; }, 10s));
    expect_marker_at(60, "exposed");
}

// A close sent as a window manager sends it, from a connection of its own.
void close_from_another_connection(::Window window)
{
    Display* wm = XOpenDisplay(nullptr);
    ASSERT_NE(wm, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(wm, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(wm, "WM_DELETE_WINDOW", False));
    XSendEvent(wm, window, False, NoEventMask, &event);
    XSync(wm, False);
    XCloseDisplay(wm);
}

} // namespace
} // namespace rizu_linux

namespace rizu_linux {
namespace {

// A long frame looks for a close without taking it from SDL: the request
// still reaches the window afterwards, and a refused one draws the frame.
TEST_F(LinuxWindowTest, AQueuedCloseIsSeenWithoutTakingItAndARefusedOneDrawsAgain)
{
    int asked = 0;
    window->on_should_close([&] {
        ++asked;
        return false;
    });
    SDL_Window* sdl = SDL_GetWindowFromID(window->sdl_window_id());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    EXPECT_FALSE(x11_close_is_queued(sdl));

    // Sent as a window manager sends it, from another connection.
    close_from_another_connection(info.info.x11.window);

    bool seen = false;
    for (auto deadline = std::chrono::steady_clock::now() + 10s; !seen && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(5ms))
        seen = x11_close_is_queued(sdl);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(x11_close_is_queued(sdl)) << "looking took it";
    EXPECT_EQ(asked, 0) << "looking dispatched it";

    const int before = frames;
    EXPECT_TRUE(pump_until([&] { return asked > 0; }, 10s));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(x11_close_is_queued(sdl));
    EXPECT_GT(frames, before) << "no frame after the refused close";
}

int x_map_state(const LinuxWindow& window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(window.sdl_window_id()), &info))
        return -1;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return -1;
    return attributes.map_state;
}

// A window is put on screen only with its first frame, which it shows at
// once: never black while that frame is built and drawn. A close asked for
// before then leaves it off screen.
TEST_F(LinuxWindowTest, AWindowShowsOnlyWithItsFirstFrameAndShowsItAtOnce)
{
    using testing::bounds;
    using testing::quad;
    for (bool closed_first : {false, true}) {
        SCOPED_TRACE(closed_first);
        rizu::WindowOptions options;
        options.window_bounds = rizu::WindowBounds::windowed({{rizu::px(460), rizu::px(120)}, {rizu::px(160), rizu::px(100)}});
        auto opened = platform().open_linux_window({}, options);
        ASSERT_TRUE(opened) << opened.error().to_string();
        LinuxWindow& other = **opened;
        int asked = 0, closes = 0;
        other.on_request_frame([&](RequestFrameOptions) { ++asked; });
        other.on_should_close([&] {
            ++closes;
            return false;
        });
        // Asked for without a pacer or an event.
        ASSERT_TRUE(pump_until([&] { return asked > 0; }, 10s));
        EXPECT_FALSE(other.is_visible());
        EXPECT_EQ(x_map_state(other), IsUnmapped);

        SDL_Window* sdl = SDL_GetWindowFromID(other.sdl_window_id());
        if (closed_first) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
            close_from_another_connection(info.info.x11.window);
            for (auto deadline = std::chrono::steady_clock::now() + 10s;
                 !x11_close_is_queued(sdl) && std::chrono::steady_clock::now() < deadline;)
                std::this_thread::sleep_for(5ms);
        }

        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 160, 100), rizu::hsla(0, 1, 0.5f, 1)));
        scene.finish();
        ASSERT_TRUE(other.render(scene));
        if (closed_first) {
            EXPECT_FALSE(other.is_visible()) << "shown while a close waits";
            // The refused close draws the frame again, which shows it.
            ASSERT_TRUE(pump_until([&] { return closes > 0; }, 10s));
            ASSERT_TRUE(other.render(scene));
        }
        EXPECT_TRUE(other.is_visible());
        EXPECT_EQ(x_map_state(other), IsViewable);
        // On screen with its frame before any event was handled.
        int w = 0, h = 0;
        const auto pixels = window_pixels(other.sdl_window_id(), w, h);
        ASSERT_EQ(pixels.size(), 160u * 100u);
        EXPECT_EQ(std::ranges::count(pixels, 0xFF0000u), static_cast<std::ptrdiff_t>(pixels.size()));
        opened->reset();
        platform().pump_events(10);
    }
}

} // namespace
} // namespace rizu_linux
