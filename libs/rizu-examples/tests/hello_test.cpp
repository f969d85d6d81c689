// Runs the hello program on the test X server, drives it with xdotool as a
// user would, and reads its window back from the X server: a framework window
// opened through the application, its root view drawn by the OpenGL renderer,
// and input reaching the view's listeners through window dispatch.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rizu-examples/hello.hpp"
#include "rizu-test/private_display.hpp"

// Last: Xlib's macros clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so the child sees the
// same environment, DISPLAY included.
extern char** environ;

namespace rizu_examples {
namespace {

using namespace std::chrono_literals;

using rizu_test::PrivateDisplay;

int run(std::vector<std::string> args)
{
    return rizu_test::run_command(std::move(args));
}

// The hello program with its standard output collected line by line.
class HelloProcess {
public:
    HelloProcess(std::vector<std::string> args)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, standard output becomes the pipe's write end and the read end is closed.
        // Standard error is left alone, so failure messages show up with the test's own output.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The program's path takes place 0, so the first argument given lands at place 1, where
        // the example looks for x.
        args.insert(args.begin(), HELLO_EXE);
        // These pointers lead into the strings of `args`, which must not change or go away until
        // the spawn has returned.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, HELLO_EXE, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its write end: while any copy is open the reader never sees
        // the end of the output, and the join in the destructor would wait forever.
        close(fds[1]);
        m_reader = std::thread([this, fd = fds[0]] {
            FILE* out = fdopen(fd, "r");
            char buffer[512];
            // Blocks until a line or the end of the output arrives. One read holds at most 511
            // characters, far more than the lines printed here; a longer one would be stored in
            // pieces.
            while (std::fgets(buffer, sizeof buffer, out)) {
                std::string line(buffer);
                if (!line.empty() && line.back() == '\n')
                    line.pop_back();
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
                m_changed.notify_all();
            }
            // Closes the descriptor as well, which belongs to this thread once it is passed in.
            std::fclose(out);
        });
    }
    ~HelloProcess()
    {
        // The order matters: ending the child closes the last write end, which ends the reader's
        // loop, and only then can the join return. The join must finish before the mutex and the
        // list are destroyed.
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reader.join();
    }

    // Waits until `line` appears after index `from`; its index, or -1.
    int wait_for(const std::string& line, std::size_t from = 0)
    {
        std::unique_lock lock(m_mutex);
        int found = -1;
        // The search runs once before any waiting, so a line that is already there counts, and
        // again on each wake from `from` itself. With a mark taken from line_count(), that is the
        // first line printed after the mark.
        m_changed.wait_for(lock, 60s, [&] {
            for (std::size_t i = from; i < m_lines.size(); ++i) {
                if (m_lines[i] == line) {
                    found = static_cast<int>(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The lines after `from`, mouse moves and frames left out.
    std::vector<std::string> events_since(std::size_t from)
    {
        // A snapshot that does not wait: call wait_for on the last expected line first, or the
        // list may be cut short.
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (std::size_t i = from; i < m_lines.size(); ++i) {
            // Searching at position 0 only makes rfind a test for a prefix. Moves and frames are
            // dropped because their number depends on timing.
            if (m_lines[i] != "mouse_move" && m_lines[i].rfind("frame", 0) != 0)
                out.push_back(m_lines[i]);
        }
        return out;
    }
    // Waits until a line starting with `prefix` appears after index `from`.
    std::optional<std::string> wait_for_prefix(const std::string& prefix, std::size_t from = 0)
    {
        std::unique_lock lock(m_mutex);
        std::optional<std::string> found;
        m_changed.wait_for(lock, 20s, [&] {
            for (std::size_t i = from; i < m_lines.size(); ++i) {
                if (m_lines[i].rfind(prefix, 0) == 0) {
                    found = m_lines[i];
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Taken before an action, the count is the index the next line will get, which makes it the
    // mark for the waits and comparisons that follow.
    std::size_t line_count()
    {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }

private:
    pid_t m_pid = 0;
    // Started in the constructor's body and not in its initialiser list, so the mutex, condition
    // and list declared below it already exist when it runs.
    std::thread m_reader;
    // Guards m_lines, which the reader thread fills while the test reads it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// Looks only at the root's direct children, which is where a top-level window sits without a
// window manager. Polls every 50 ms for up to 30 seconds and gives 0 if no title matches exactly.
Window find_window(Display* display, const char* name)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* title = nullptr;
            if (XFetchName(display, children[i], &title) && title) {
                if (std::strcmp(title, name) == 0)
                    found = children[i];
                // Xlib allocates both the title and the list of children, and the caller frees
                // them.
                XFree(title);
            }
        }
        if (children)
            XFree(children);
        if (found)
            return found;
        std::this_thread::sleep_for(50ms);
    }
    return 0;
}

// The named window anywhere below the root: under a window manager it sits
// inside the manager's frame.
Window find_nested_window(Display* display, Window parent, const char* name)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    // A failed query counts as nothing found.
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0)
                found = children[i];
            XFree(title);
        }
        // Goes depth first and stops at the first match. The search is a single pass without
        // waiting, so a caller expecting a new window has to repeat it.
        if (!found)
            found = find_nested_window(display, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

bool window_manager_running(Display* display)
{
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // A window manager that follows the EWMH standard sets this property on the root window. One
    // item is enough, as only its presence matters; when the property is missing the call leaves
    // the count at 0.
    XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 1, False, AnyPropertyType, &type, &format,
                       &count, &remaining, &data);
    if (data)
        XFree(data);
    return count > 0;
}

struct RootPosition {
    int x = 0, y = 0;
};
RootPosition root_position(Display* display, Window window)
{
    RootPosition at;
    Window child = 0;
    // Translates the window's own corner 0, 0 into root coordinates, which gives the place of its
    // content even when it sits inside a manager's frame.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &at.x, &at.y, &child);
    return at;
}

struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb; // 0xRRGGBB

    // Cuts the coordinates to whole pixels and finds the row first: in a shot 480 wide, 5, 41 is
    // entry 41 * 480 + 5 = 19685. There is no range check, so x must lie below the width and y
    // below the height.
    std::uint32_t at(float x, float y) const { return rgb[static_cast<int>(y) * width + static_cast<int>(x)]; }
};

Screenshot screenshot(Display* display, Window window)
{
    // The window maps only once its first frame is drawn, a moment after the
    // program reports that frame; reading an unmapped one is an X error.
    XWindowAttributes attributes{};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsViewable &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Screenshot shot{attributes.width, attributes.height, {}};
    if (attributes.map_state != IsViewable)
        return shot;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return shot;
    // Row by row from the top, the order that at() counts on. The mask keeps the 24 colour bits
    // and drops whatever the server puts above them.
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x)
            shot.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return shot;
}

// The two values are laid out differently: the shot has no alpha, while the page's colours end in
// it, hence the extra shift of 8. Each channel may be off by 3 to allow for rounding: against
// 0x1971c2ff, whose blue is 194, values from 191 to 197 pass.
bool close_to(std::uint32_t rgb, std::uint32_t rgba)
{
    for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>((rgb >> shift) & 0xFF);
        const int want = static_cast<int>((rgba >> (shift + 8)) & 0xFF);
        if (std::abs(got - want) > 3)
            return false;
    }
    return true;
}

void expect_page(const Screenshot& shot, rizu::Size<rizu::Pixels> size)
{
    // The sizes are asserted first because the samples below are placed by `size` and would fall
    // on the wrong pixels otherwise. A failed assert leaves only this function, not the test that
    // called it.
    ASSERT_EQ(shot.width, static_cast<int>(size.width.value));
    ASSERT_EQ(shot.height, static_cast<int>(size.height.value));
    for (int i = 0; i < 3; ++i) {
        // The centre is well away from the rounded corners. At 480 by 320 the first box is sampled
        // at pixel 86, 108.
        const auto box = hello_box_bounds(i, size);
        const std::uint32_t centre = shot.at(box.origin.x.value + box.size.width.value / 2,
                                             box.origin.y.value + box.size.height.value / 2);
        EXPECT_TRUE(close_to(centre, hello_box_colors[i])) << "box " << i << ": " << std::hex << centre;
    }
    // Pixel 5, 5 is in the bar, left of the title that starts at x 12. The next sample, at y 41,
    // lies between the bar's end at 36 and the boxes' top at 56.
    EXPECT_TRUE(close_to(shot.at(5, 5), hello_title_bar_color)) << std::hex << shot.at(5, 5);
    EXPECT_TRUE(close_to(shot.at(5, hello_title_bar_height + 5), hello_background))
        << std::hex << shot.at(5, hello_title_bar_height + 5);
    // The text line: some dark ink, on the page colour.
    const auto text = hello_text_bounds(size);
    // Counts pixels whose blue channel is below 0x60. The page's blue is 0xea, so plain background
    // adds nothing and only the dark letters count.
    int ink = 0;
    for (float y = text.origin.y.value; y < text.origin.y.value + text.size.height.value; ++y) {
        for (float x = text.origin.x.value; x < text.origin.x.value + text.size.width.value; ++x)
            ink += (shot.at(x, y) & 0xFF) < 0x60;
    }
    EXPECT_GT(ink, 200) << "the text line is drawn";
}

// The page is printed as drawn a moment before it is presented: wait until
// the window shows its three boxes, then check the whole page.
void expect_page_shown(Display* display, Window window, rizu::Size<rizu::Pixels> size)
{
    auto boxes_shown = [&](const Screenshot& shot) {
        // After a resize the shot can still have the old size; that counts as not shown yet, and
        // it keeps the samples below inside the image.
        if (shot.width != static_cast<int>(size.width.value) || shot.height != static_cast<int>(size.height.value))
            return false;
        for (int i = 0; i < 3; ++i) {
            const auto box = hello_box_bounds(i, size);
            if (!close_to(shot.at(box.origin.x.value + box.size.width.value / 2,
                                  box.origin.y.value + box.size.height.value / 2),
                          hello_box_colors[i]))
                return false;
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && !boxes_shown(screenshot(display, window)))
        std::this_thread::sleep_for(20ms);
    // Checks a fresh shot even after the time has run out, so a page that never came right fails
    // with the colours that differ.
    expect_page(screenshot(display, window), size);
}

TEST(Hello, OpensAtItsBoundsTakesInputAndResizes)
{
    PrivateDisplay private_display;
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under scripts/with-services)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    HelloProcess hello({"60", "50", "480", "320"});
    // This line doubles as the sign that the program is up and has painted its first frame.
    ASSERT_GE(hello.wait_for("frame 480 320"), 0);
    const Window window = find_window(display, "hello");
    ASSERT_NE(window, 0u);

    int x = 0, y = 0;
    Window child = 0;
    // This test starts no window manager, so the window should stay exactly where the arguments
    // put it.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 50);
    expect_page_shown(display, window, {rizu::px(480), rizu::px(320)});

    // With no manager to hand out the focus, the test sets it itself. The sync makes the server
    // handle that before xdotool, a separate client, starts typing.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    const std::string id = std::to_string(window);

    std::size_t mark = hello.line_count();
    ASSERT_EQ(run({"xdotool", "type", "--delay", "30", "hi"}), 0);
    // The last release is awaited first, so the comparison below sees the complete sequence. Text
    // comes between a key's press and its release.
    ASSERT_GE(hello.wait_for("key_up i", mark), 0);
    EXPECT_EQ(hello.events_since(mark), (std::vector<std::string>{"key_down h", "text h", "key_up h", "key_down i",
                                                                  "text i", "key_up i"}));

    mark = hello.line_count();
    ASSERT_EQ(run({"xdotool", "key", "ctrl+a"}), 0);
    // The control key is let go before the letter, so the release of "a" prints without a prefix.
    ASSERT_GE(hello.wait_for("key_up a", mark), 0);
    // The program binds ctrl-a, so the press types nothing.
    EXPECT_EQ(hello.events_since(mark),
              (std::vector<std::string>{"modifiers ctrl-", "key_down ctrl-a", "modifiers ", "key_up a"}));

    mark = hello.line_count();
    // The point 100, 110 is inside the first box, below the bar and away from the button, so the
    // page itself reports the click.
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "100", "110", "click", "1"}), 0);
    ASSERT_GE(hello.wait_for("mouse_up left 1 100 110", mark), 0);
    EXPECT_EQ(hello.events_since(mark),
              (std::vector<std::string>{"mouse_down left 1 100 110", "mouse_up left 1 100 110"}));

    mark = hello.line_count();
    ASSERT_EQ(run({"xdotool", "windowsize", id, "600", "400"}), 0);
    // Searching from the mark makes sure the frame was drawn after the resize request.
    ASSERT_GE(hello.wait_for("frame 600 400", mark), 0);
    expect_page_shown(display, window, {rizu::px(600), rizu::px(400)});

    XCloseDisplay(display);
}

TEST(Hello, TitleBarButtonsClickAndTheBarMovesAndMaximisesUnderAWindowManager)
{
    PrivateDisplay private_display;
    // Prints the program's path, or nothing when openbox is not installed, which skips the test.
    const auto openbox = rizu_test::command_output({"sh", "-c", "command -v openbox"});
    if (!std::getenv("DISPLAY") || !openbox || openbox->empty())
        GTEST_SKIP() << "needs an X server and openbox (scripts/install-deps, scripts/with-services)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Only the first line of the output is the path; the cut also removes its line feed.
    rizu_test::ChildProcess manager({openbox->substr(0, openbox->find('\n')), "--sm-disable"}, {});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The manager has to be ready before the hello program starts, so that it takes charge of the
    // window from the beginning.
    while (!window_manager_running(display) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(window_manager_running(display)) << manager.output();

    HelloProcess hello({"100", "80", "480", "320"});
    ASSERT_GE(hello.wait_for("frame 480 320"), 0);
    Window window = 0;
    // Up to 200 passes with 50 ms between them, about 10 seconds, as the manager may take a moment
    // to place the window in its frame.
    for (int i = 0; i < 200 && !window; ++i) {
        window = find_nested_window(display, DefaultRootWindow(display), "hello");
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window, 0u);
    expect_page_shown(display, window, {rizu::px(480), rizu::px(320)});
    const std::string id = std::to_string(window);
    // The starting point for both checks below: that a click leaves the window in place and that a
    // drag moves it by a known distance.
    const auto start = root_position(display, window);

    // The button inside the drag area is the framework's: it clicks, the window stays.
    const auto button = hello_button_bounds({rizu::px(480), rizu::px(320)});
    // The button starts at 388, 5 in a window 480 wide, so the click goes to 408, 15.
    const int button_x = static_cast<int>(button.origin.x.value + 20);
    const int button_y = static_cast<int>(button.origin.y.value + 10);
    std::size_t mark = hello.line_count();
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, std::to_string(button_x), std::to_string(button_y),
                   "click", "1"}),
              0);
    ASSERT_GE(hello.wait_for("button clicked", mark), 0);
    EXPECT_EQ(hello.events_since(mark), std::vector<std::string>{"button clicked"}) << "the page never saw it";
    // Gives a move time to show, so that an unchanged position means something.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(root_position(display, window).x, start.x);
    EXPECT_EQ(root_position(display, window).y, start.y);

    // Dragging the bar elsewhere moves the window with the pointer.
    std::this_thread::sleep_for(600ms); // no double click with the button's
    mark = hello.line_count();
    // Halfway down the bar and well left of the button, so the press falls on the drag area.
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "150", "18", "mousedown", "1"}), 0);
    ASSERT_GE(hello.wait_for("mouse_down left 1 150 18", mark), 0) << "the framework sees the press first";
    // The pointer moves in screen coordinates, since the window itself travels during the drag and
    // positions relative to it would shift. Ten steps of 15 and 10 add up to 150 across and 100
    // down, the distance expected below.
    for (int step = 1; step <= 10; ++step) {
        ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(start.x + 150 + step * 15),
                       std::to_string(start.y + 18 + step * 10)}),
                  0);
        std::this_thread::sleep_for(30ms);
    }
    ASSERT_EQ(run({"xdotool", "mouseup", "1"}), 0);
    RootPosition moved;
    // The manager moves the window in its own time, so the position is polled for about 5 seconds
    // before it is judged.
    for (int i = 0; i < 100; ++i) {
        moved = root_position(display, window);
        if (moved.x == start.x + 150 && moved.y == start.y + 100)
            break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(moved.x, start.x + 150);
    EXPECT_EQ(moved.y, start.y + 100);
    // Only the start of the line is compared, because the release's position within the window
    // depends on how far the window had followed the pointer.
    EXPECT_TRUE(hello.wait_for_prefix("mouse_up left 1 ", mark)) << "the press ends for the framework";

    // A double click on the bar maximises the window to the whole screen.
    std::this_thread::sleep_for(600ms);
    mark = hello.line_count();
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "200", "18", "click", "--repeat", "2", "--delay", "80",
                   "1"}),
              0);
    // Only the width is fixed here; the prefix leaves the height open.
    const auto maximised = hello.wait_for_prefix("frame 1280 ", mark);
    ASSERT_TRUE(maximised) << "not maximised";

    XCloseDisplay(display);
}

} // namespace
} // namespace rizu_examples
