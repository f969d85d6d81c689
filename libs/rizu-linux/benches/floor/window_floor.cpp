// Start-up against its floor: runs a framework window program and the bare
// SDL2 + OpenGL window in interleaved rounds (under $DISPLAY) and prints, for
// each, the time from exec to its first pixels on screen and its RSS then,
// with the min and median of the per-round ratios. The screen is read back
// (XGetImage) until the window shows something other than the root's own
// colour, which the bench sets; the program's own "first frame" line (or
// the bare window's "frame W H") is timed too, to show how far it runs ahead
// of what shows.
//
//   rizu-linux_window_floor [--rounds N] [--size W H] [--fresh DIR | --warm DIR] [--cold-shaders]
//                           [--close | --close-early | --close-shown]
//                           [--settled] [--bare-draws | --bare-programs] [--shot DIR] PROGRAM BARE_WINDOW
//
// --size opens the bare window at the program's size; --fresh gives the
// program empty XDG configuration, data and cache folders under DIR in every
// round, so each start is a first start, with nothing compiled kept (the GL
// driver keeps its compiled shaders in the cache folder too: the bare window
// gets an empty one as well). --warm instead starts the program once with
// the folders under DIR, unmeasured, and then measures starts that find
// what the first one kept. --cold-shaders starts the program without
// the driver's shader cache, as on a first run after an install. --close then
// asks the program's window to close, as the window manager does, right at
// its first frame, and measures until the program has exited. --close-early
// instead asks as soon as the program's window exists (before its first
// frame) and reports only the close to the exit; --close-shown as soon as the
// window is on screen. --settled also waits, after each first frame, for the
// RSS to hold still and reports it then.
// --bare-draws has the bare window draw a textured quad (its --draw);
// --bare-programs has it compile and draw the programs the program's first
// screen is drawn with (its --programs); with --warm it finds them in the
// driver's cache as the program does, which sets the driver's own share of
// a second start apart from the program's. --shot writes each side's first pixels of the first
// round there as PPM pictures.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
// After the C++ headers: Xlib defines macros such as None and Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

struct Start {
    double ms = 0;
    double rss_mb = 0;
    // User and system time of all its threads, which a loaded machine
    // disturbs less than the wall time.
    double cpu_ms = 0;
    // From the close request to the end of the process, with --close.
    std::optional<double> close_ms;
    // Once the RSS has held still after the first frame, with --settled.
    double settled_rss_mb = 0;
    // When it printed its first-frame line, if it did before its first pixels.
    std::optional<double> line_ms;
};

// The top-level window that process `pid` owns, found by _NET_WM_PID.
Window window_of(Display* display, Window under, pid_t pid)
{
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom != None) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, under, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            const bool ours = count == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid;
            XFree(data);
            if (ours)
                return under;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &n))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < n && found == None; ++i)
        found = window_of(display, children[i], pid);
    if (children)
        XFree(children);
    return found;
}

// Asks the window of `pid` to close the way a window manager does; with
// `shown`, only once it is on screen.
bool ask_to_close(pid_t pid, bool shown = false)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window window = window_of(display, DefaultRootWindow(display), pid);
    XWindowAttributes attributes{};
    if (shown && window != None &&
        (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
        window = None;
    if (window != None) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    return window != None;
}

double rss_mb(pid_t pid)
{
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

bool is_first_frame(const std::string& line)
{
    return line.rfind("frame ", 0) == 0 || line == "first frame";
}

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The RSS once it has stayed within a quarter MB for two seconds (the
// window's idle work after its first frame done), or after 30 s.
double settled_rss_mb(pid_t pid)
{
    const auto start = Clock::now();
    double held = rss_mb(pid);
    auto since = Clock::now();
    while (Clock::now() - since < std::chrono::seconds(2) && Clock::now() - start < std::chrono::seconds(30)) {
        usleep(100'000);
        const double now = rss_mb(pid);
        if (std::abs(now - held) > 0.25) {
            held = now;
            since = Clock::now();
        }
    }
    return held;
}

struct Spawned {
    pid_t pid = 0;
    // Just before the exec.
    Clock::time_point start;
};

// Starts `args` in this environment with `extra_env` ("NAME=value") in place
// of the variables it names; its standard output into `out` (a pipe's write
// end, closed in the parent), or dropped as its standard error always is: a
// program's log would disturb the timing.
std::optional<Spawned> spawn(std::vector<std::string> args, const std::vector<std::string>& extra_env,
                             const int* out = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = extra_env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string name(*e, eq ? eq - *e + 1 : std::strlen(*e));
        if (std::none_of(extra_env.begin(), extra_env.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
            env_strings.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    Spawned spawned;
    spawned.start = Clock::now();
    const int failed = posix_spawn(&spawned.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (out)
        close(out[1]);
    if (failed != 0)
        return std::nullopt;
    return spawned;
}

// Waits up to 60 s for `pid`, asked to close at `asked`, to end: the time
// from the ask to its end, or none when it still runs (it is then killed).
// `usage` receives its CPU use either way.
std::optional<double> exit_after_close(pid_t pid, Clock::time_point asked, rusage& usage)
{
    while (Clock::now() - asked < std::chrono::seconds(60)) {
        if (wait4(pid, nullptr, WNOHANG, &usage) == pid)
            return ms_between(asked, Clock::now());
        usleep(1000);
    }
    kill(pid, SIGKILL);
    wait4(pid, nullptr, 0, &usage);
    return std::nullopt;
}

// The screen as the person at it sees it. The root gets a colour of its own,
// which no window draws: a window that has drawn nothing yet (its background
// is none) shows the root through, so a window's first pixels are the first
// read in which most of its middle row is of another colour.
class ScreenProbe {
public:
    ScreenProbe() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        // A window gone or moved off screen between two reads is no failure.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const Window root = DefaultRootWindow(m_display);
        XSetWindowBackground(m_display, root, root_pixel);
        XClearWindow(m_display, root);
        XSync(m_display, False);
    }
    ~ScreenProbe()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    bool ok() const { return m_display != nullptr; }

    // The window of `pid` once it is viewable; None before.
    Window viewable_window(pid_t pid)
    {
        const Window window = window_of(m_display, DefaultRootWindow(m_display), pid);
        XWindowAttributes a{};
        if (window == None || !XGetWindowAttributes(m_display, window, &a) || a.map_state != IsViewable)
            return None;
        return window;
    }

    // Whether `window` shows pixels of its own.
    bool shows_pixels(Window window)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_display, window, &a) || a.width <= 0)
            return false;
        XImage* row = XGetImage(m_display, window, 0, a.height / 2, static_cast<unsigned>(a.width), 1, AllPlanes,
                                ZPixmap);
        if (!row)
            return false;
        int own = 0;
        for (int x = 0; x < a.width; ++x)
            own += (XGetPixel(row, x, 0) & 0xffffff) != root_pixel ? 1 : 0;
        XDestroyImage(row);
        return own * 2 > a.width;
    }

    // The whole window as a binary PPM picture.
    void save(Window window, const std::filesystem::path& file)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_display, window, &a))
            return;
        XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image)
            return;
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << a.width << " " << a.height << "\n255\n";
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
                out.write(rgb, 3);
            }
        XDestroyImage(image);
    }

private:
    static constexpr unsigned long root_pixel = 0x3a1f5c;
    Display* m_display = nullptr;
};

// Until the program's window shows its first pixels, and with `settle` until
// its RSS settles; then it is ended, or with `ask_close` asked to close and
// timed to its end. The first-frame line it prints meanwhile is timed too.
std::optional<Start> first_pixels(ScreenProbe& screen, std::vector<std::string> args,
                                  const std::vector<std::string>& extra_env, bool ask_close = false,
                                  bool settle = false, const std::filesystem::path& shot = {})
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const auto spawned = spawn(std::move(args), extra_env, out);
    if (!spawned) {
        close(out[0]);
        return std::nullopt;
    }
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    const pid_t pid = spawned->pid;
    std::optional<Start> result;
    std::optional<double> line_ms;
    std::string line;
    Window window = None;
    bool ended = false;
    while (!ended && ms_between(spawned->start, Clock::now()) < 60000) {
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                } else {
                    if (!line_ms && is_first_frame(line))
                        line_ms = ms_between(spawned->start, Clock::now());
                    line.clear();
                }
            }
        }
        if (window == None)
            window = screen.viewable_window(pid);
        if (window != None && screen.shows_pixels(window)) {
            result = Start{ms_between(spawned->start, Clock::now()), rss_mb(pid)};
            break;
        }
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        usleep(1000);
    }
    if (result) {
        result->line_ms = line_ms;
        if (!shot.empty())
            screen.save(window, shot);
        if (settle)
            result->settled_rss_mb = settled_rss_mb(pid);
    }
    rusage usage{};
    if (ended) {
        // Reaped above: its CPU is not known any more.
    } else if (result && ask_close && ask_to_close(pid)) {
        result->close_ms = exit_after_close(pid, Clock::now(), usage);
    } else {
        kill(pid, SIGKILL);
        wait4(pid, nullptr, 0, &usage);
    }
    close(out[0]);
    if (result)
        result->cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return result;
}

// With --close-early: the program's window is asked to close as soon as it
// exists, while the first programs compile and the first frame draws, as a
// person closing a window that is slow to appear; with --close-shown, as soon
// as it is on screen, as a person closing a window that just appeared while
// the program still starts. Exec to the window, and the close to the end of
// the process; nullopt when it did not end.
std::optional<std::pair<double, double>> close_at_window(std::vector<std::string> args,
                                                          const std::vector<std::string>& extra_env, bool shown)
{
    const auto spawned = spawn(std::move(args), extra_env);
    if (!spawned)
        return std::nullopt;
    bool asked = false;
    while (!asked && ms_between(spawned->start, Clock::now()) < 60000) {
        asked = ask_to_close(spawned->pid, shown);
        if (!asked)
            usleep(2000);
    }
    const auto asked_at = Clock::now();
    rusage usage{};
    if (!asked) {
        kill(spawned->pid, SIGKILL);
        wait4(spawned->pid, nullptr, 0, &usage);
        return std::nullopt;
    }
    if (auto closed = exit_after_close(spawned->pid, asked_at, usage))
        return std::pair{ms_between(spawned->start, asked_at), *closed};
    return std::nullopt;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* what, const std::vector<double>& ours, const std::vector<double>& bare, const char* unit)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / bare[i]);
    fmt::print("{}: program min {:.1f} median {:.1f} {}, bare window min {:.1f} median {:.1f} {}, "
               "ratio min {:.2f} median {:.2f}\n",
               what, *std::min_element(ours.begin(), ours.end()), median(ours), unit,
               *std::min_element(bare.begin(), bare.end()), median(bare), unit,
               *std::min_element(ratios.begin(), ratios.end()), median(ratios));
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    std::vector<std::string> bare_size;
    std::filesystem::path fresh;
    std::filesystem::path warm;
    bool cold_shaders = false;
    bool close = false;
    bool close_early = false;
    bool close_shown = false;
    bool settle = false;
    bool bare_draws = false;
    bool bare_programs = false;
    std::filesystem::path shots;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(std::atoi(argv[++i]), 1);
        else if (arg == "--size" && i + 2 < argc)
            bare_size = {argv[i + 1], argv[i + 2]}, i += 2;
        else if (arg == "--fresh" && i + 1 < argc)
            fresh = argv[++i];
        else if (arg == "--warm" && i + 1 < argc)
            warm = argv[++i];
        else if (arg == "--cold-shaders")
            cold_shaders = true;
        else if (arg == "--close")
            close = true;
        else if (arg == "--close-early")
            close_early = true;
        else if (arg == "--close-shown")
            close_early = close_shown = true;
        else if (arg == "--settled")
            settle = true;
        else if (arg == "--bare-draws")
            bare_draws = true;
        else if (arg == "--bare-programs")
            bare_programs = true;
        else if (arg == "--shot" && i + 1 < argc)
            shots = argv[++i];
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--size W H] [--fresh DIR] PROGRAM BARE_WINDOW\n", argv[0]);
        return 2;
    }
    std::vector<std::string> program{positional[0]}, bare{positional[1]};
    bare.insert(bare.end(), bare_size.begin(), bare_size.end());
    if (bare_draws)
        bare.push_back("--draw");
    if (bare_programs)
        bare.push_back("--programs");
    ScreenProbe screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "no X display (is $DISPLAY set?)\n");
        return 1;
    }
    // The first round's pictures, where asked for.
    auto shot = [&](int round, const char* side) {
        return shots.empty() || round > 0 ? std::filesystem::path() : shots / fmt::format("first-pixels-{}.ppm", side);
    };
    std::vector<std::string> program_env, bare_env;
    const std::filesystem::path& profile = fresh.empty() ? warm : fresh;
    if (!profile.empty()) {
        program_env = {"XDG_CONFIG_HOME=" + (profile / "config").string(),
                       "XDG_DATA_HOME=" + (profile / "data").string(),
                       "XDG_CACHE_HOME=" + (profile / "cache").string()};
    }
    if (!fresh.empty())
        bare_env = {"XDG_CACHE_HOME=" + (fresh / "bare-cache").string()};
    if (cold_shaders) {
        program_env.push_back("MESA_SHADER_CACHE_DISABLE=true");
        bare_env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    }
    // Empty folders for each start with --fresh: every start is a first one.
    auto reset_fresh = [&] {
        if (fresh.empty())
            return;
        std::error_code ec;
        for (const char* dir : {"config", "data", "cache"}) {
            std::filesystem::remove_all(fresh / dir, ec);
            std::filesystem::create_directories(fresh / dir, ec);
        }
    };
    auto run_bare = [&](int round) {
        if (std::error_code ec; !fresh.empty()) {
            std::filesystem::remove_all(fresh / "bare-cache", ec);
            std::filesystem::create_directories(fresh / "bare-cache", ec);
        }
        return first_pixels(screen, bare, bare_env, false, settle, shot(round, "bare"));
    };
    auto run_program = [&](int round) {
        reset_fresh();
        return first_pixels(screen, program, program_env, close, settle, shot(round, "program"));
    };
    if (close_early) {
        std::vector<double> window_ms, exit_ms;
        for (int r = 0; r < rounds; ++r) {
            reset_fresh();
            const auto closed = close_at_window(program, program_env, close_shown);
            if (!closed) {
                fmt::print("round {}: no window, or no exit within 60 s of the close\n", r + 1);
                return 1;
            }
            fmt::print("round {}: window after {:.1f} ms, close to exit {:.1f} ms\n", r + 1, closed->first,
                       closed->second);
            std::fflush(stdout);
            window_ms.push_back(closed->first);
            exit_ms.push_back(closed->second);
        }
        fmt::print("closed as the window {}, close to exit: min {:.1f} median {:.1f} ms over {} rounds\n",
                   close_shown ? "shows" : "appears", *std::min_element(exit_ms.begin(), exit_ms.end()),
                   median(exit_ms), exit_ms.size());
        return 0;
    }
    if (!warm.empty()) {
        // The start that fills the folders, and one of the bare window, each
        // settled: the GL driver writes its shader cache after the draw, on a
        // thread of its own, and a start ended at once may keep none of it.
        std::error_code ec;
        std::filesystem::remove_all(warm, ec);
        if (!first_pixels(screen, program, program_env, false, true) ||
            !first_pixels(screen, bare, bare_env, false, true)) {
            std::fprintf(stderr, "the warming start showed no pixels within 60 s\n");
            return 1;
        }
    }
    std::vector<double> ours_ms, bare_ms, ours_rss, bare_rss, ours_cpu, bare_cpu, close_ms, ours_settled, bare_settled;
    std::vector<double> ours_line, bare_line;
    for (int r = 0; r < rounds; ++r) {
        std::optional<Start> o, b;
        if (r % 2 == 0) {
            o = run_program(r);
            b = run_bare(r);
        } else {
            b = run_bare(r);
            o = run_program(r);
        }
        if (!o || !b) {
            std::fprintf(stderr, "%s showed no pixels within 60 s\n", (o ? bare : program)[0].c_str());
            return 1;
        }
        auto line = [](const Start& s) {
            return s.line_ms ? fmt::format(", its line at {:.1f} ms", *s.line_ms) : std::string();
        };
        fmt::print("round {}: program {:.1f} ms ({:.1f} ms CPU) {:.1f} MB{}, bare window {:.1f} ms ({:.1f} ms CPU) "
                   "{:.1f} MB{}{}\n",
                   r + 1, o->ms, o->cpu_ms, o->rss_mb, line(*o), b->ms, b->cpu_ms, b->rss_mb, line(*b),
                   close ? (o->close_ms ? fmt::format(", close to exit {:.1f} ms", *o->close_ms)
                                        : std::string(", no exit within 60 s of the close"))
                         : std::string());
        if (o->close_ms)
            close_ms.push_back(*o->close_ms);
        std::fflush(stdout);
        ours_ms.push_back(o->ms);
        bare_ms.push_back(b->ms);
        ours_rss.push_back(o->rss_mb);
        bare_rss.push_back(b->rss_mb);
        ours_cpu.push_back(o->cpu_ms);
        bare_cpu.push_back(b->cpu_ms);
        if (o->line_ms && b->line_ms) {
            ours_line.push_back(*o->line_ms);
            bare_line.push_back(*b->line_ms);
        }
        if (settle) {
            fmt::print("round {}: settled RSS program {:.1f} MB, bare window {:.1f} MB\n", r + 1, o->settled_rss_mb,
                       b->settled_rss_mb);
            ours_settled.push_back(o->settled_rss_mb);
            bare_settled.push_back(b->settled_rss_mb);
        }
    }
    if (std::error_code ec; !profile.empty())
        std::filesystem::remove_all(profile, ec);
    fmt::print("{} rounds\n", rounds);
    print("exec to first pixels on screen", ours_ms, bare_ms, "ms");
    print("CPU to first pixels", ours_cpu, bare_cpu, "ms");
    print("RSS at first pixels", ours_rss, bare_rss, "MB");
    if (!ours_line.empty())
        print("exec to its first-frame line", ours_line, bare_line, "ms");
    if (settle)
        print("RSS settled", ours_settled, bare_settled, "MB");
    if (close && !close_ms.empty())
        fmt::print("close to exit: min {:.1f} median {:.1f} ms over {} rounds\n",
                   *std::min_element(close_ms.begin(), close_ms.end()), median(close_ms), close_ms.size());
    return 0;
}
