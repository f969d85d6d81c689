#include "rizu-linux/platform/linux_platform.hpp"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <rizu/action.hpp>
#include <xlog/log.hpp>

#include "platform/platform_services.hpp"
#include "rizu-linux/clipboard/x11_clipboard.hpp"
#include "platform/platform_shared.hpp"
#include "platform/x11_queries.hpp"
#include "rizu-linux/shell/shell.hpp"
#include "rizu-linux/text_system.hpp"
#include "rizu-linux/window/linux_window.hpp"
#include "window/window_state.hpp"

namespace rizu_linux {

namespace {

constexpr auto linux_platform_log = "rizu_linux::platform";

std::int64_t steady_ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

std::uint64_t frames_drawn_in(const PlatformShared& shared)
{
    std::uint64_t drawn = 0;
    for (const auto& [id, weak] : shared.windows) {
        if (auto window = weak.lock(); window && window->renderer)
            drawn += window->renderer->frames_drawn();
    }
    return drawn;
}

// What a person does in a window, and sees answered by the next frame.
bool is_input_event(std::uint32_t type)
{
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEMOTION:
        return true;
    default:
        return false;
    }
}

std::uint32_t window_id_of(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_TEXTEDITING_EXT: return event.editExt.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: return event.drop.windowID;
    default: return 0;
    }
}

constexpr int video_init_attempts = 8;

bool named_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL with a video driver that shows windows, or why there is none. With no
// display SDL falls back to drivers that show nothing, and the program would
// run on unseen; only an explicit choice (tests) gets them.
std::optional<std::string> init_video()
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string failure = fmt::format("SDL_Init: {}", SDL_GetError());
        SDL_Quit();
        return failure;
    }
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!asked || *asked == '\0') && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        return std::string("no video driver could open a display; is DISPLAY set?");
    }
    return std::nullopt;
}

} // namespace

xstd::Result<std::unique_ptr<LinuxPlatform>> LinuxPlatform::create()
{
    // The application decides when to quit, not the last window closing.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SIGINT and SIGTERM keep ending the process instead of becoming SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Before SDL touches Xlib: the clipboard's connection lives on a thread.
    X11Clipboard::prepare_process();
    // An X server under heavy load can refuse a connection for a moment (its
    // queue of waiting clients full); a named display gets a few short
    // retries before the launch fails. With none named there is nothing to
    // wait for.
    const bool display_named = named_in_environment("DISPLAY") || named_in_environment("WAYLAND_DISPLAY");
    std::chrono::milliseconds pause{50};
    for (int attempt = 1;; ++attempt) {
        std::optional<std::string> failure = init_video();
        if (!failure)
            break;
        if (!display_named || attempt == video_init_attempts)
            return xstd::err(xstd::Error(std::move(*failure)).context("Initialising SDL"));
        XLOG_WARN(linux_platform_log, "opening the display, attempt {}: {}", attempt, *failure);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(500));
    }
    const Uint32 wake = SDL_RegisterEvents(4);
    if (wake == static_cast<Uint32>(-1)) {
        SDL_Quit();
        return xstd::err("no SDL user events left");
    }
    if (const char* flag = std::getenv("DOZIDU_DISABLE_DIRECT_COMPOSITION");
        flag && (std::strcmp(flag, "true") == 0 || std::strcmp(flag, "1") == 0))
        XLOG_INFO(linux_platform_log, "DOZIDU_DISABLE_DIRECT_COMPOSITION has no effect on Linux");

    auto shared = std::make_shared<PlatformShared>();
    shared->wake_event = wake;
    shared->frame_tick_event = wake + 1;
    shared->devices_lost_event = wake + 2;
    shared->forced_frame_event = wake + 3;
    shared->scale_factor = x11_scale_factor();
    shared->dispatcher = std::make_shared<LinuxDispatcher>([wake, gate = shared->wake_gate] {
        // A task posted from another thread as the platform ends (a request
        // answered during the quit) must not reach SDL while it shuts down.
        std::lock_guard lock(gate->mutex);
        if (!gate->open)
            return;
        SDL_Event event{};
        event.type = wake;
        if (SDL_PushEvent(&event) < 0)
            XLOG_ERROR(linux_platform_log, "waking the main loop: {}", SDL_GetError());
    });
    SDL_StartTextInput();
    // Root window property changes (the X resources) come as window manager events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::unique_ptr<LinuxPlatform>(new LinuxPlatform(std::move(shared)));
}

LinuxPlatform::LinuxPlatform(std::shared_ptr<PlatformShared> shared) : m_shared(std::move(shared))
{
    m_shared->set_cursor_style = [this](rizu::CursorStyle style) { set_cursor_style(style); };
    // Heard on the watcher's thread; the windows look again on the main thread.
    shell::on_system_appearance_changed([weak = std::weak_ptr<PlatformShared>(m_shared)] {
        auto shared = weak.lock();
        if (!shared)
            return;
        shared->spawn([weak] {
            auto shared = weak.lock();
            if (!shared)
                return;
            std::vector<std::shared_ptr<WindowState>> windows;
            for (const auto& [id, window] : shared->windows) {
                if (auto state = window.lock())
                    windows.push_back(std::move(state));
            }
            for (const auto& window : windows)
                window->refresh_appearance();
        });
    });
}

LinuxPlatform::~LinuxPlatform()
{
    // Tasks still queued (window destructions among them) run while SDL
    // lives; a task that keeps requeueing itself gets a second at most.
    for (int turn = 0; turn < 100 && m_shared->dispatcher->run_task_turn(); ++turn) {
    }
    shell::on_system_appearance_changed(nullptr);
    m_shared->windows.clear();
    m_shared->set_cursor_style = nullptr;
    // Cursors and the clipboard go while SDL and the X connection live.
    m_services.reset();
    {
        std::lock_guard lock(m_shared->wake_gate->mutex);
        m_shared->wake_gate->open = false;
    }
    SDL_Quit();
}

std::shared_ptr<rizu::PlatformDispatcher> LinuxPlatform::dispatcher() { return m_shared->dispatcher; }
float LinuxPlatform::scale_factor() const { return m_shared->scale_factor; }

void LinuxPlatform::start_pacer()
{
    SDL_DisplayMode mode{};
    const int refresh_hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
    auto push = [](std::uint32_t type) {
        SDL_Event event{};
        event.type = type;
        if (SDL_PushEvent(&event) < 0)
            XLOG_ERROR(linux_platform_log, "posting to the main loop: {}", SDL_GetError());
    };
    m_shared->pacer = std::make_unique<VSyncProvider>(
        refresh_interval(refresh_hz),
        VSyncProvider::Callbacks{
            .request_frame = [this] { post_frame_tick(); },
            .devices_lost = [push, type = m_shared->devices_lost_event] { push(type); },
            .forced_frame = [push, type = m_shared->forced_frame_event] { push(type); },
        });
}

void LinuxPlatform::run(std::move_only_function<void()> on_launch)
{
    m_running = true;
    on_launch();
    start_pacer();
    while (m_running) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            XLOG_ERROR(linux_platform_log, "SDL_WaitEvent: {}", SDL_GetError());
            continue;
        }
        handle_event(event);
        while (m_running && SDL_PollEvent(&event))
            handle_event(event);
        draw_after_input();
        show_unshown_frames();
    }
    m_shared->pacer.reset();
    m_quit.call();
}

void LinuxPlatform::quit()
{
    m_shared->spawn([this] { m_running = false; });
}

bool LinuxPlatform::request_frames(bool force)
{
    // A frame may open or close windows: walk a copy.
    std::vector<std::shared_ptr<WindowState>> windows;
    for (const auto& [id, weak] : m_shared->windows) {
        if (auto window = weak.lock())
            windows.push_back(std::move(window));
    }
    bool presented = false;
    for (const auto& window : windows)
        presented |= window->request_frame(force);
    return presented;
}

namespace {

// The C library gives freed memory back to the system only from the top of
// its heaps: what a burst of work freed below (a long reply parsed and laid
// out, a start-up) would stay resident for the life of the window. Handed
// back once neither input nor a frame has come for `heap_trim_quiet`: a
// hand-back holds the allocator's locks while it unmaps every free page,
// which the next frames fault in again, and each unmapping stops the other
// cores to flush their TLBs, so it must not fall between the keys of someone
// typing nor between the frames of a streaming reply. Frames that never stop
// (a spinner) hold it back at most `heap_trim_latest`.
constexpr std::chrono::milliseconds heap_trim_quiet{1000};
constexpr std::chrono::seconds heap_trim_latest{10};
// A hand-back that work asked for (megabytes just freed) needs only a pause
// between frames once input has paused: a caret's blink leaves half a second.
constexpr std::chrono::milliseconds heap_trim_asked_gap{300};

struct HeapTrimClock {
    std::shared_ptr<std::atomic<std::int64_t>> input_at;
    std::shared_ptr<std::atomic<std::int64_t>> frame_at;
    std::shared_ptr<std::atomic<bool>> asked;
    std::int64_t due_at = 0;
};

void hand_back_when_quiet(const std::weak_ptr<LinuxDispatcher>& weak,
                                 std::shared_ptr<std::atomic<bool>> due, HeapTrimClock clock, rizu::Duration delay)
{
    const auto dispatcher = weak.lock();
    if (!dispatcher)
        return;
    dispatcher->dispatch_after(delay, rizu::Runnable::from_fn([weak, due, clock] {
        using steady = std::chrono::steady_clock;
        const auto quiet = std::chrono::duration_cast<steady::duration>(heap_trim_quiet);
        const auto frame_gap =
            clock.asked->load() ? std::chrono::duration_cast<steady::duration>(heap_trim_asked_gap) : quiet;
        const std::int64_t now = steady_ticks();
        const steady::duration since_input(now - clock.input_at->load());
        const steady::duration since_frame(now - clock.frame_at->load());
        const bool overdue = steady::duration(now - clock.due_at) >= heap_trim_latest;
        if ((since_input < quiet || since_frame < frame_gap) && !(overdue && since_input >= quiet)) {
            const steady::duration wait = std::max(quiet - since_input, frame_gap - since_frame);
            hand_back_when_quiet(weak, due, clock, std::chrono::duration_cast<rizu::Duration>(wait));
            return;
        }
        clock.asked->store(false);
        malloc_trim(0);
        due->store(false);
    }));
}

void trim_heap_when_idle(PlatformShared& shared)
{
    if (!shared.dispatcher) {
        malloc_trim(0);
        return;
    }
    if (!shared.heap_trim_due->exchange(true))
        hand_back_when_quiet(shared.dispatcher, shared.heap_trim_due,
                             HeapTrimClock{shared.last_input_at, shared.last_frame_at, shared.heap_trim_asked,
                                           steady_ticks()},
                             std::chrono::duration_cast<rizu::Duration>(heap_trim_quiet));
}

} // namespace

void LinuxPlatform::heap_may_shrink()
{
    m_shared->heap_trim_asked->store(true);
    trim_heap_when_idle(*m_shared);
}

bool LinuxPlatform::warm_idle_window()
{
    // Anything queued (input, a task, a frame tick) goes first: warming
    // blocks the thread while the driver compiles. Raw X events come with
    // every swap and are left to wait.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_SYSWMEVENT - 1) || SDL_HasEvents(SDL_SYSWMEVENT + 1, SDL_LASTEVENT))
        return true;
    for (const auto& [id, weak] : m_shared->windows) {
        auto window = weak.lock();
        if (window && window->warm_when_idle())
            return true;
    }
    return false;
}

void LinuxPlatform::post_frame_tick()
{
    if (m_shared->frame_tick_posted.exchange(true))
        return;
    SDL_Event event{};
    event.type = m_shared->frame_tick_event;
    if (SDL_PushEvent(&event) < 0) {
        m_shared->frame_tick_posted.store(false);
        XLOG_ERROR(linux_platform_log, "posting a frame tick: {}", SDL_GetError());
    }
}

void LinuxPlatform::pump_events(int timeout_ms)
{
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms) == 0)
        return;
    handle_event(event);
    while (SDL_PollEvent(&event))
        handle_event(event);
    draw_after_input();
    show_unshown_frames();
}

void LinuxPlatform::show_unshown_frames()
{
    // A frame left unshown for a key is shown by the key's frame; one whose
    // key drew nothing here is shown now, once the queued events are handled.
    std::vector<std::shared_ptr<WindowState>> stopped;
    for (const auto& [id, weak] : m_shared->windows) {
        auto window = weak.lock();
        if (!window || !window->renderer || !window->renderer->holds_unshown())
            continue;
        // A frame stopped for a key that drew nothing here is finished now.
        if (window->renderer->owes_pixels()) {
            stopped.push_back(std::move(window));
            continue;
        }
        if (auto shown = window->renderer->show_unshown(); !shown)
            XLOG_ERROR(linux_platform_log, "showing a frame: {}", shown.error().to_string());
    }
    for (const auto& window : stopped)
        window->request_frame(true);
}

void LinuxPlatform::draw_after_input()
{
    if (!m_frame_after_input)
        return;
    if (!m_shared->pacer) {
        m_frame_after_input = false;
        return;
    }
    // Within a refresh of the last frame the pacer's next tick draws it;
    // until then the input stays pending and tasks wait. Keys come a few
    // times a second at most: theirs is drawn at once.
    if (!m_shared->pacer->frame_due() && !m_typed_after_frame)
        return;
    m_frame_after_input = false;
    m_typed_after_frame = false;
    const std::uint64_t before = frames_drawn_in(*m_shared);
    request_frames(false);
    if (frames_drawn_in(*m_shared) != before)
        m_shared->pacer->frame_drawn(true);
    resume_waiting_tasks();
}

void LinuxPlatform::resume_waiting_tasks()
{
    // Queued behind whatever input came meanwhile.
    if (std::exchange(m_tasks_waiting, false))
        m_shared->dispatcher->wake_again();
}

void LinuxPlatform::run_task_turn()
{
    if (!m_shared->dispatcher->run_task_turn())
        return;
    // Input that arrived during the turn is queued ahead of the next turn.
    SDL_PumpEvents();
    m_shared->dispatcher->wake_again();
}

void LinuxPlatform::handle_queued_display_events()
{
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_USEREVENT - 1) == 1)
        handle_event(event);
}

void LinuxPlatform::reread_scale()
{
    const float fresh = x11_scale_factor();
    if (fresh == m_shared->scale_factor)
        return;
    XLOG_INFO(linux_platform_log, "display scale changed from {} to {}", m_shared->scale_factor, fresh);
    m_shared->scale_factor = fresh;
    std::vector<std::shared_ptr<WindowState>> windows;
    for (const auto& [id, weak] : m_shared->windows) {
        if (auto window = weak.lock())
            windows.push_back(std::move(window));
    }
    for (const auto& window : windows)
        window->rescale(fresh);
}

void LinuxPlatform::handle_event(const SDL_Event& event)
{
    // Our own events (a task turn, a frame) wait behind everything the
    // display has sent: a key that came during a long frame is handled
    // before the turn or the frame queued ahead of it.
    if (event.type >= SDL_USEREVENT)
        handle_queued_display_events();
    if (event.type == m_shared->frame_tick_event)
        m_frame_after_input = m_typed_after_frame = false;
    else if (!is_input_event(event.type))
        draw_after_input();
    if (event.type == m_shared->wake_event) {
        // A task may change what a window shows: the next tick looks.
        if (m_shared->pacer)
            m_shared->pacer->resume();
        // Input handled but not yet on screen goes first: a turn now would
        // add its work (a reply's next text) to the input's frame and delay
        // it. A turn is put off once at most, so that a stream of input (a
        // drag) leaves tasks a turn after every frame.
        if (m_frame_after_input && !m_turn_put_off) {
            m_tasks_waiting = m_turn_put_off = true;
            return;
        }
        m_turn_put_off = false;
        run_task_turn();
        return;
    }
    if (event.type == SDL_SYSWMEVENT) {
        // Raw X events come with every swap and every wake-up of the loop
        // (the pacer's own ticks among them): only a changed scale is news.
        if (event.syswm.msg && x11_resources_changed(*event.syswm.msg)) {
            if (m_shared->pacer)
                m_shared->pacer->resume();
            reread_scale();
        }
        return;
    }
    if (event.type == m_shared->frame_tick_event) {
        m_shared->frame_tick_posted.store(false);
        const std::uint64_t before = frames_drawn_in(*m_shared);
        const bool presented = request_frames(false);
        if (frames_drawn_in(*m_shared) != before) {
            m_shared->last_frame_at->store(steady_ticks());
            if (m_shared->pacer)
                m_shared->pacer->frame_drawn(false);
        }
        resume_waiting_tasks();
        const bool warming = warm_idle_window();
        // Nothing drew and nothing is warming: no window is dirty, so the
        // pacer sleeps until an event (input, a task, a timer) may change one.
        if (!presented && !warming) {
            trim_heap_when_idle(*m_shared);
            if (m_shared->pacer)
                m_shared->pacer->pause();
        }
        return;
    }
    if (m_shared->pacer)
        m_shared->pacer->resume();
    if (event.type == m_shared->devices_lost_event) {
        for (const auto& [id, weak] : m_shared->windows) {
            if (auto window = weak.lock(); window && window->renderer) {
                if (auto rebuilt = window->renderer->handle_device_lost(); !rebuilt)
                    XLOG_ERROR(linux_platform_log, "{}", rebuilt.error().to_string());
            }
        }
        return;
    }
    if (event.type == m_shared->forced_frame_event) {
        request_frames(true);
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        // The window manager's quit request; each window's close decides.
        return;
    case SDL_KEYMAPCHANGED:
        m_keyboard_layout_change.call();
        return;
    default:
        break;
    }
    if (auto window = m_shared->window(window_id_of(event))) {
        window->handle_event(event);
        if (is_input_event(event.type)) {
            m_frame_after_input = true;
            m_shared->last_input_at->store(steady_ticks());
        }
        if (is_typing_event(event.type))
            m_typed_after_frame = true;
    } else if (event.type == SDL_TEXTEDITING_EXT) {
        SDL_free(event.editExt.text);
    } else if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) {
        SDL_free(event.drop.file);
    }
}

xstd::Result<std::unique_ptr<LinuxWindow>> LinuxPlatform::open_linux_window(rizu::WindowHandle handle,
                                                                            const rizu::WindowOptions& options)
{
    return LinuxWindow::open(m_shared, handle, options);
}

xstd::Result<std::unique_ptr<rizu::PlatformWindow>> LinuxPlatform::open_window(rizu::WindowHandle handle,
                                                                               const rizu::WindowOptions& options)
{
    auto window = XSTD_TRY(open_linux_window(handle, options));
    return std::unique_ptr<rizu::PlatformWindow>(std::move(window));
}

std::shared_ptr<rizu::PlatformTextSystem> LinuxPlatform::text_system()
{
    if (!std::exchange(m_text_system_tried, true)) {
        auto created = LinuxTextSystem::create();
        if (created)
            m_text_system = std::move(*created);
        else
            XLOG_ERROR(linux_platform_log, "no text system: {}", created.error().to_string());
    }
    return m_text_system;
}

std::vector<std::shared_ptr<rizu::PlatformDisplay>> LinuxPlatform::displays()
{
    auto found = enumerate_displays(m_shared->scale_factor);
    return {found.begin(), found.end()};
}

std::shared_ptr<rizu::PlatformDisplay> LinuxPlatform::primary_display()
{
    auto display = LinuxDisplay::from_sdl(0, m_shared->scale_factor);
    if (!display) {
        XLOG_ERROR(linux_platform_log, "can not find the primary monitor: {}", display.error().to_string());
        return nullptr;
    }
    return std::make_shared<LinuxDisplay>(std::move(*display));
}

std::optional<rizu::WindowHandle> LinuxPlatform::active_window()
{
    SDL_Window* focused = SDL_GetKeyboardFocus();
    if (!focused)
        return std::nullopt;
    if (auto window = m_shared->window(SDL_GetWindowID(focused)))
        return window->handle;
    return std::nullopt;
}

std::unique_ptr<rizu::PlatformKeyboardLayout> LinuxPlatform::keyboard_layout()
{
    return std::make_unique<LinuxKeyboardLayout>(read_keyboard_layout());
}

std::shared_ptr<LinuxKeyboardMapper> LinuxPlatform::keyboard_mapper()
{
    return std::make_shared<LinuxKeyboardMapper>(LinuxKeyboardMapper::from_sdl());
}

LinuxKeyboardLayout read_keyboard_layout()
{
    auto layout = x11_keyboard_layout();
    if (!layout) {
        XLOG_ERROR(linux_platform_log, "keyboard layout unknown: {}", layout.error().to_string());
        return {"unknown", "unknown"};
    }
    return {*layout, *layout};
}

void LinuxPlatform::on_app_menu_action(std::move_only_function<void(const rizu::Action&)> cb)
{
    m_app_menu_action.set(std::move(cb));
}
void LinuxPlatform::on_will_open_app_menu(std::move_only_function<void()> cb) { m_will_open_app_menu.set(std::move(cb)); }
void LinuxPlatform::on_validate_app_menu_command(std::move_only_function<bool(const rizu::Action&)> cb)
{
    m_validate_app_menu_command.set(std::move(cb));
}
void LinuxPlatform::on_keyboard_layout_change(std::move_only_function<void()> cb)
{
    m_keyboard_layout_change.set(std::move(cb));
}
void LinuxPlatform::on_quit(std::move_only_function<void()> cb) { m_quit.set(std::move(cb)); }
void LinuxPlatform::on_reopen(std::move_only_function<void()> cb) { m_reopen.set(std::move(cb)); }

void LinuxPlatform::set_program_cache_dir(std::filesystem::path dir) { m_shared->program_cache_dir = std::move(dir); }

void LinuxPlatform::set_window_icon(std::vector<std::uint8_t> bgra, int width)
{
    if (width <= 0 || bgra.empty() || bgra.size() % (static_cast<std::size_t>(width) * 4) != 0) {
        m_shared->icon_bgra.clear();
        m_shared->icon_width = 0;
        return;
    }
    m_shared->icon_bgra = std::move(bgra);
    m_shared->icon_width = width;
}

} // namespace rizu_linux
