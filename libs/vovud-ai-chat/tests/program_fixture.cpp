/*
 * Drives the program as a separate process on an X display and plays the network services it talks
 * to. ModelServer answers over HTTP on a loopback port; the test thread sets canned answers while
 * the server's own threads read them and record requests, with one mutex between the two sides.
 * AppWindow starts the program with its folders below a per-test temporary folder and its provider
 * address pointing at that server. Input goes out through xdotool, and results come back from
 * screen pixels, recorded requests and the stored messages. A request gets the answer set at the
 * moment it arrives, so answers belong before the action that causes it.
 */
#include "program_fixture.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "program_scenes.hpp"
#include "rizu-test/process_threads.hpp"
#include "theme/theme.hpp"

// Last: Xlib's macros clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vovud_ai_chat::program_test {

// Shared by the test thread and the server's threads. The handlers hold a reference to it, so it
// lives behind a pointer and must not move. The mutex guards what follows it; port is written
// before the listening thread starts and only read afterwards.
struct ModelServer::State {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released;
    // Set once, by the destructor, to end delays and stalls that would otherwise keep server
    // threads waiting.
    bool stopping = false;
    // A counter and not a flag: a stall waits for the value to differ from the one it saw on
    // entry, so a release frees the stalls under way and a later stall waits again.
    int release_epoch = 0;
    std::set<std::string> paths;
    // Holds the headers of the latest request for a path, whether GET or POST.
    std::map<std::string, httplib::Headers> headers;
    std::map<std::string, std::string> gets;
    std::map<std::string, std::chrono::milliseconds> get_delays;
    // A path can hold several replies, told apart by when_posted; answer_post keeps at most one
    // for each value.
    std::map<std::string, std::vector<Reply>> posts;
    // Bodies in order of arrival, including those of requests answered with 404.
    std::map<std::string, std::vector<std::string>> bodies;

    // Takes the mutex itself, so a caller must not hold it already: std::mutex is not recursive.
    void remember(const httplib::Request& req)
    {
        std::lock_guard lock(mutex);
        paths.insert(req.path);
        headers[req.path] = req.headers;
    }
};

// Returns only once the server is running, so base() is usable and a program can connect straight
// away.
ModelServer::ModelServer() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.server.Get(R"(/.*)", [&s](const httplib::Request& req, httplib::Response& res) {
        s.remember(req);
        std::string body;
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(s.mutex);
            if (auto it = s.gets.find(req.path); it != s.gets.end())
                body = it->second;
            if (auto it = s.get_delays.find(req.path); it != s.get_delays.end())
                delay = it->second;
        }
        // Waits on the condition variable instead of sleeping, so the destructor can cut the delay
        // short. release_stalls wakes this wait too, but the predicate looks at stopping alone and
        // the delay runs on.
        if (delay.count() > 0) {
            std::unique_lock lock(s.mutex);
            s.released.wait_for(lock, delay, [&] { return s.stopping; });
        }
        // A path with no body set, or with an empty one, falls through to a well-formed default,
        // so a test need only set the answers it cares about.
        if (!body.empty())
            res.set_content(body, "application/json");
        else if (req.path == "/updates/release")
            res.set_content(R"({"appVersion":"0.12.4","url":""})", "application/json");
        else
            res.set_content(R"({"data":[],"object":"list"})", "application/json");
    });
    s.server.Post(R"(/.*)", [&s](const httplib::Request& req, httplib::Response& res) {
        s.remember(req);
        Reply reply;
        {
            std::lock_guard lock(s.mutex);
            s.bodies[req.path].push_back(req.body);
            const Reply* found = nullptr;
            // An empty when_posted is found in any body, which makes that reply the fallback; a
            // reply with a matching text replaces it. Among matching texts the first one set wins:
            // with "", "alpha" and "beta" set and a body holding both words, "alpha" is taken.
            if (auto it = s.posts.find(req.path); it != s.posts.end())
                for (const auto& r : it->second)
                    if (req.body.find(r.when_posted) != std::string::npos && (!found || found->when_posted.empty()))
                        found = &r;
            if (!found) {
                res.status = 404;
                res.set_content(R"({"error":{"message":"no such route"}})", "application/json");
                return;
            }
            // Copied while the lock is held: answer_post may change the vector that found points
            // into while this reply is still streaming.
            reply = *found;
        }
        res.status = reply.status;
        // The chunks are read after this handler has returned, so the provider must own them. It
        // is kept in a std::function, which needs a copyable callable; the shared pointer lets
        // copies share the text.
        auto chunks = std::make_shared<std::vector<std::string>>(std::move(reply.chunks));
        const auto gap = reply.gap;
        const bool cut = reply.cut;
        // Called again and again by the library, one chunk a call; next keeps the place between
        // calls, which is why the lambda is mutable.
        res.set_chunked_content_provider(
            reply.content_type,
            [&s, chunks, gap, cut, next = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                if (next >= chunks->size()) {
                    // Refusing to go on closes the connection without the last chunk.
                    if (cut)
                        return false;
                    // Writes the closing chunk, by which the client knows the reply is complete.
                    sink.done();
                    return true;
                }
                const std::string& chunk = (*chunks)[next++];
                // An empty chunk marks a stall: nothing is sent and the connection stays open.
                // With chunks "a", "", "b" the client gets "a", then silence until release_stalls,
                // then "b". On shutdown it returns false, which ends the connection.
                if (chunk.empty()) {
                    std::unique_lock lock(s.mutex);
                    const int epoch = s.release_epoch;
                    s.released.wait(lock, [&] { return s.stopping || s.release_epoch != epoch; });
                    return !s.stopping;
                }
                // The gap comes before each chunk, the first included: 90 chunks with a gap of 20
                // ms take at least 1.8 s.
                std::this_thread::sleep_for(gap);
                return sink.write(chunk.data(), chunk.size());
            });
    });
    // Binding before the thread starts makes the port known here; listen_after_bind then blocks
    // until stop(), so it needs a thread of its own.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    while (!s.server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The order matters: handlers waiting in a delay or stall are woken first, because the listening
// thread ends only after its workers have finished, and join would otherwise wait for them. The
// flag changes under the mutex so that a handler about to wait cannot miss it.
ModelServer::~ModelServer()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->released.notify_all();
    m_state->server.stop();
    m_state->thread.join();
}

// Has no trailing slash; callers append a path that starts with one.
std::string ModelServer::base() const { return "http://127.0.0.1:" + std::to_string(m_state->port); }

void ModelServer::answer_get(const std::string& path, std::string body)
{
    std::lock_guard lock(m_state->mutex);
    m_state->gets[path] = std::move(body);
}

// Holds for later requests to the path as well, and also when the default answer is sent.
void ModelServer::delay_get(const std::string& path, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_state->mutex);
    m_state->get_delays[path] = delay;
}

// Replaces the reply with the same when_posted and leaves the others, so a test can change the
// answer on one path from send to send. A reply already streaming goes on with its own copy.
void ModelServer::answer_post(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_state->mutex);
    auto& replies = m_state->posts[path];
    // Must come before the push_back, which moves reply and with it the when_posted compared here.
    std::erase_if(replies, [&](const Reply& r) { return r.when_posted == reply.when_posted; });
    replies.push_back(std::move(reply));
}

// Frees the stalls under way on all paths at once; a stall reached later needs another call.
void ModelServer::release_stalls()
{
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->release_epoch;
    }
    m_state->released.notify_all();
}

// True also for a request made before the call, as paths are never forgotten; it therefore cannot
// tell a second request from the first. A request counts once it arrives, even if its answer is
// still delayed.
bool ModelServer::wait_for(const std::string& path, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->paths.contains(path))
                return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string ModelServer::authorization(const std::string& path) { return header(path, "Authorization"); }

// Gives an empty string both for a path not yet requested and for a header that was not sent, so
// the two look alike to the caller. The header's name is matched without regard to case.
std::string ModelServer::header(const std::string& path, const std::string& name)
{
    std::lock_guard lock(m_state->mutex);
    const auto& headers = m_state->headers[path];
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> ModelServer::posted(const std::string& path)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->bodies[path];
}

void AppWindow::SetUp()
{
    if (!m_display.started())
        GTEST_SKIP() << "no Xvfb";
    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    m_root = fs::temp_directory_path() / ("vovud-app-window-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An empty home, as a new user's: the program makes the folders it needs.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
}

void AppWindow::TearDown() { fs::remove_all(m_root); }

namespace {
// The last program started, for settle_screen.
std::atomic<pid_t> started_program{0};
} // namespace

// Whether a thread of the last started program is running, waiting for a
// processor or in an uninterruptible wait (a disk write): on a busy machine,
// input it has not handled yet leaves the screen unchanged too.
bool AppWindow::program_busy()
{
    const pid_t pid = started_program.load();
    if (pid <= 0)
        return false;
    // Threads come and go while they are listed: no step may throw.
    std::error_code error;
    for (fs::directory_iterator task(fs::path("/proc") / std::to_string(pid) / "task", error), end;
         !error && task != end; task.increment(error)) {
        std::ifstream in(task->path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The state follows the name, which is in parentheses and may hold any byte.
        const auto close = stat.rfind(')');
        // The last ')' ends the name even if the name holds one: in "12 (a) b) S 1" it is the one
        // before " S", and two places on stands the state. A thread that ended before the read
        // leaves no ')' and is passed over.
        if (close == std::string::npos || close + 2 >= stat.size())
            continue;
        const char state = stat[close + 2];
        if (state == 'R' || state == 'D')
            return true;
    }
    return false;
}

// Folders depend on m_root alone, so a second start in the same test finds the settings and data
// the first one left; the restart tests build on this.
std::unique_ptr<ChildProcess> AppWindow::start(std::vector<std::string> extra_env, const std::string& program)
{
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + (m_root / "config").string(),
                                 "XDG_DATA_HOME=" + (m_root / "data").string(),
                                 "XDG_CACHE_HOME=" + (m_root / "cache").string(),
                                 "VOVUD_TEST_PROVIDER_API_BASE=" + m_server.base(), "WAYLAND_DISPLAY"};
    // The update check asks the loopback server too, which has no newer release.
    if (std::ranges::none_of(extra_env, [](const std::string& e) { return e.starts_with("VOVUD_TEST_RELEASE_BASE="); }))
        env.push_back("VOVUD_TEST_RELEASE_BASE=" + m_server.base() + "/updates");
    // A caller's own release address has suppressed the default above, so the list holds no second
    // entry for that name.
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    auto child = std::make_unique<ChildProcess>(std::vector<std::string>{program}, env);
    // From here on the busy check and the report on a missing window look at this process, even if
    // an earlier one still runs.
    started_program.store(child->pid());
    return child;
}

fs::path AppWindow::config_file() const { return m_root / "config" / "Vovud-ai-chat" / "app_config.json"; }

std::string AppWindow::config_text() const
{
    std::ifstream in(config_file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's letter case differs from that in config_file; on a case-sensitive file system both
// must stay exactly as they are.
fs::path AppWindow::data_dir() const { return m_root / "data" / "Vovud-AI-Chat"; }

fs::path AppWindow::database_file() const { return data_dir() / "db" / "main.sqlite"; }

// Needs a stored conversation and a program that asks for the Ollama model list, which it waits
// for. Without a window it records a failure and returns an empty geometry, since ASSERT cannot be
// used in a function that returns a value.
Geometry AppWindow::open_first_conversation(ChildProcess& program)
{
    const auto ids = find_windows();
    EXPECT_EQ(ids.size(), 1u) << program.output();
    if (ids.empty())
        return {};
    const auto g = geometry(ids[0]);
    EXPECT_TRUE(m_server.wait_for("/ollama/api/tags", exit_limit)) << program.output();
    // The row's name is drawn: its band shows more than the sidebar's colour
    // beside it.
    EXPECT_TRUE(eventually([&] {
        // The sidebar's colour is read afresh from the screen on each try, so the check works in
        // either theme and while the window is still being painted.
        return region_has_other(g.x + first_row_x - 40, g.y + first_row_y - 8, 120, 16,
                                pixel(g.x + 6, g.y + first_row_y));
    })) << program.output();
    click(g, first_row_x, first_row_y, 1, 1s);
    return g;
}

// Fits only the first send in a conversation with one reply: it waits for exactly two stored
// messages, the user's and the answer, so a second send would run into the limit. The answer must
// equal reply in full; text saved part-way does not end the wait.
bool AppWindow::send_and_await_reply(ChildProcess& program, const Geometry& g, std::int64_t conversation_id,
                                     const std::string& message, const std::string& reply,
                                     std::chrono::milliseconds limit)
{
    click(g, composer_x, composer_y);
    type_text(message);
    key("Return");
    // Keeps the last messages that could be read, so a failure shows how far the reply got.
    std::string seen;
    const bool stored = eventually([&] {
        auto messages = stored_messages(data_dir(), conversation_id);
        if (!messages)
            return false;
        seen.clear();
        for (const auto& m : *messages)
            seen += m.text.value_or("") + "\n--\n";
        return messages->size() == 2 && messages->back().text.value_or("") == reply;
    }, limit);
    EXPECT_TRUE(stored) << "stored:\n" << seen << program.output();
    return stored;
}

std::vector<std::string> AppWindow::windows_named(const std::string& pattern)
{
    std::vector<std::string> ids;
    // Bounded: under load the X server at times leaves a new connection's
    // set-up unanswered until another client connects, and the search would
    // wait for ever; the next search gets a connection of its own.
    if (auto out =
            command_output({"timeout", "-s", "KILL", "30", "xdotool", "search", "--onlyvisible", "--name", pattern})) {
        std::istringstream lines(*out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                ids.push_back(line);
    }
    return ids;
}

std::vector<std::string> AppWindow::find_windows(const std::string& pattern, std::chrono::milliseconds limit)
{
    std::vector<std::string> ids;
    // The predicate stores each search's result, so the ids returned are those of the search that
    // ended the wait. Signal 0 below only asks whether the process exists and sends nothing.
    if (!eventually([&] { return !(ids = windows_named(pattern)).empty(); }, limit)) {
        // Where a program that never showed its window stopped: it is killed
        // once the test fails.
        if (const pid_t pid = started_program.load(); pid > 0 && ::kill(pid, 0) == 0)
            std::cerr << "no window named '" << pattern << "' within " << limit.count() << " ms\n"
                      << rizu_test::process_report(pid);
    }
    return ids;
}

// Reads a snapshot in screen coordinates, which the mouse and pixel helpers add to; take it again
// after a window moves or changes size.
Geometry AppWindow::geometry(const std::string& id)
{
    Geometry g;
    const auto out = command_output({"xwininfo", "-id", id}).value_or("");
    // Takes the number after the label: "Width: 900" gives 900, as atoi skips the blanks. The
    // search minds letter case, so "Border width" does not match. A missing label, as when the
    // window is gone, gives -1.
    auto field = [&](const std::string& name) {
        const auto at = out.find(name + ":");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + name.size() + 1);
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    return g;
}

// Sends the message a window manager sends for the close button, so the program shuts down by
// itself and its exit code can be checked, unlike after a kill.
void AppWindow::send_close(const std::string& id)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // xdotool prints window ids in decimal, which stoul reads by default; an empty id would throw.
    const ::Window window = std::stoul(id);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

void AppWindow::move_to(const Geometry& g, int x, int y)
{
    run_command({"xdotool", "mousemove", std::to_string(g.x + x), std::to_string(g.y + y)});
}

void AppWindow::click(const Geometry& g, int x, int y, int button, std::chrono::milliseconds settle)
{
    move_to(g, x, y);
    run_command({"xdotool", "click", std::to_string(button)});
    // The settle time is turned into an upper limit, at least 3 s: 1 s gives 4 s, while 500 ms
    // still gives 3 s.
    settle_screen(std::max<std::chrono::milliseconds>(3s, 4 * settle));
}

void AppWindow::double_click(const Geometry& g, int x, int y)
{
    move_to(g, x, y);
    run_command({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    settle_screen();
}

void AppWindow::drag(const Geometry& g, int from_x, int from_y, int to_x, int to_y)
{
    move_to(g, from_x, from_y);
    sleep_for(50ms);
    run_command({"xdotool", "mousedown", "1"});
    // In steps, so the program sees a drag and not a jump.
    for (int step = 1; step <= 8; ++step) {
        // Multiplying before dividing keeps short drags moving and makes step 8 land exactly on
        // the target: over 5 pixels, step 3 moves 5 * 3 / 8 = 1, where 5 / 8 * 3 would be 0.
        move_to(g, from_x + (to_x - from_x) * step / 8, from_y + (to_y - from_y) * step / 8);
        sleep_for(30ms);
    }
    run_command({"xdotool", "mouseup", "1"});
    settle_screen();
}

// The text goes to whatever has the keyboard focus, so the field has to be clicked first.
void AppWindow::type_text(const std::string& text)
{
    run_command({"xdotool", "type", "--delay", "20", text});
    settle_screen();
}

void AppWindow::key(const std::string& keys)
{
    run_command({"xdotool", "key", keys});
    settle_screen();
}

std::string AppWindow::clipboard()
{
    return command_output({"xclip", "-o", "-selection", "clipboard"}).value_or("");
}

// Returns 0xRRGGBB, and 0 when the screen cannot be read, which looks the same as black. The point
// must lie on the screen: outside it XGetImage raises an X error, and Xlib's default handler for
// that ends the process.
std::uint32_t AppWindow::pixel(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    const std::uint32_t value = image ? static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff : 0;
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return value;
}

// Returns the last colour seen even if it never matched, so the caller's comparison fails with the
// real value in its message.
std::uint32_t AppWindow::settled_pixel(int x, int y, std::uint32_t expected)
{
    std::uint32_t seen = pixel(x, y);
    eventually([&] { return (seen = pixel(x, y)) == expected; });
    return seen;
}

namespace {

// Each channel is compared on its own: 0x102030 and 0x122030 are within 2 but not within 1.
bool colors_within(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// Whether some pixel of the rectangle (screen coordinates) is near `color`,
// or with `other`, far from it.
bool screen_region_any(int x, int y, int width, int height, std::uint32_t color, int tolerance, bool other)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool found = false;
    // Fetching the rectangle once and searching it in memory is quicker than a request for each
    // pixel, and the pixels belong to one moment.
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        for (int dy = 0; dy < height && !found; ++dy)
            for (int dx = 0; dx < width && !found; ++dx)
                found = colors_within(static_cast<std::uint32_t>(XGetPixel(image, dx, dy)) & 0xffffff, color,
                                      tolerance) != other;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return found;
}

} // namespace

bool AppWindow::near_color(std::uint32_t a, std::uint32_t b, int tolerance) { return colors_within(a, b, tolerance); }

bool AppWindow::region_has(int x, int y, int width, int height, std::uint32_t color, int tolerance)
{
    return screen_region_any(x, y, width, height, color, tolerance, false);
}

// Not the opposite of region_has: text on a plain background makes both true, and a screen that
// cannot be read makes both false.
bool AppWindow::region_has_other(int x, int y, int width, int height, std::uint32_t color, int tolerance)
{
    return screen_region_any(x, y, width, height, color, tolerance, true);
}

// Returns the middle of the box around all matching pixels, relative to the window and so ready
// for click. Matches from x 10 to 21 give 15. Two separate patches give a point between them, so
// the colour should occur in one place.
std::optional<std::pair<int, int>> AppWindow::locate(const Geometry& g, std::uint32_t color, int tolerance)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    // Starts as an inside-out box, so the first match sets all four sides and right stays -1 if
    // there is none.
    int left = g.width, top = g.height, right = -1, bottom = -1;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), g.x, g.y, static_cast<unsigned>(g.width),
                                  static_cast<unsigned>(g.height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (colors_within(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff, color, tolerance)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    if (right < 0)
        return std::nullopt;
    return std::pair{(left + right) / 2, (top + bottom) / 2};
}

// Gives the same 0xRRGGBB layout as pixel, so the two compare directly. Alpha is dropped; a
// channel of 0.5 becomes 127.5 and rounds to 128.
std::uint32_t AppWindow::rgb_of(rizu::Hsla color)
{
    const auto rgba = rizu::hsla_to_rgba(color);
    const auto channel = [](float c) { return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.f, 1.f) * 255)); };
    return channel(rgba.r) << 16 | channel(rgba.g) << 8 | channel(rgba.b);
}

// Asks the theme code for the colour instead of fixing a number here, so the tests follow a
// changed theme.
std::uint32_t AppWindow::theme_background(bool dark)
{
    theme::ThemeOptions options;
    options.is_dark = dark;
    return rgb_of(theme::Theme::create(options).background());
}

// A width of 0 stands for the whole screen's size; x and y are used as given and must then be 0.
std::string AppWindow::picture(int x, int y, int width, int height)
{
    std::string bytes;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return bytes;
    if (width == 0) {
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
    }
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        // Raw rows with their padding, in the X server's own pixel layout: fit for telling whether
        // two pictures differ, not for reading colours.
        bytes.assign(image->data, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return bytes;
}

// Compares hashes of the whole screen. The result is dropped, so running into the limit fails no
// test; a check that depends on the outcome needs a wait of its own.
void AppWindow::settle_screen(std::chrono::milliseconds limit)
{
    (void)settled([] { return std::hash<std::string>{}(picture()); }, limit);
}

// Pictures the whole display into a folder outside m_root, so the images outlast TearDown.
void AppWindow::screenshot(const std::string& name)
{
    const fs::path dir = fs::path(VOVUD_AI_CHAT_SCREENSHOTS);
    fs::create_directories(dir);
    run_command({"import", "-window", "root", (dir / name).string()});
}

void AppWindow::sleep_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

} // namespace vovud_ai_chat::program_test
