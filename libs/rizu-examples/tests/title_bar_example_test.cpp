// Runs the title bar example on a private X server under a window manager
// and uses its bar with xdotool as a person would: drag it, maximise and
// restore with the middle button and with a double click on the drag area,
// minimise, and close. What happened is read back from the X server: the
// window's place and size, its map state and its _NET_WM_STATE.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rizu-examples/title_bar_demo.hpp"
#include "rizu-test/private_display.hpp"

// Last: Xlib's macros clash with the framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace rizu_examples::title_bar_example_test {
namespace {

using namespace std::chrono_literals;
using rizu_test::run_command;

constexpr int bar_middle = 17; // half the bar's 34 px
constexpr int button_width = 35;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

Geometry geometry(Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Geometry g{0, 0, attributes.width, attributes.height};
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
    return g;
}

bool viewable(Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes.map_state == IsViewable;
}

// The names in the window's _NET_WM_STATE.
std::vector<std::string> wm_state(Display* display, ::Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &remaining, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (char* name = XGetAtomName(display, atoms[i])) {
                names.emplace_back(name);
                XFree(name);
            }
        }
    }
    if (data)
        XFree(data);
    std::sort(names.begin(), names.end());
    return names;
}

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(30ms);
    }
    return true;
}

// 0xRRGGBB of the window's pixels in a rectangle, row by row.
std::vector<std::uint32_t> pixels(Display* display, ::Window window, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (!image)
        return out;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return out;
}

bool near_rgba(std::uint32_t rgb, std::uint32_t rgba)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((rgba >> (shift + 8)) & 0xFF)) > 3)
            return false;
    }
    return true;
}

// Where a button cell draws its light glyph: one flag per pixel.
std::vector<bool> glyph_mask(Display* display, ::Window window, int cell_left)
{
    std::vector<bool> mask;
    for (std::uint32_t p : pixels(display, window, cell_left, 0, button_width, 34))
        mask.push_back(((p >> 16) & 0xFF) > 0xa0 && ((p >> 8) & 0xFF) > 0xa0 && (p & 0xFF) > 0xa0);
    return mask;
}

std::size_t ink(const std::vector<bool>& mask) { return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true)); }

void save_screenshot(const std::string& name)
{
    std::filesystem::create_directories(RIZU_EXAMPLES_SCREENSHOTS);
    (void)run_command({"import", "-window", "root", std::string(RIZU_EXAMPLES_SCREENSHOTS) + "/" + name + ".png"});
}

// A window that went away must fail the checks, not end the test binary.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool window_manager_ready(Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False), 0, 1,
                       False, AnyPropertyType, &type, &format, &count, &remaining, &data);
    if (data)
        XFree(data);
    return count > 0;
}

bool printed(rizu_test::ChildProcess& program, const std::string& line)
{
    return program.wait_for_output(line, 20s);
}

void click(const std::string& id, int x, int y, int repeat = 1)
{
    ASSERT_EQ(run_command({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "click",
                           "--repeat", std::to_string(repeat), "--delay", "80", "1"}),
              0);
}

TEST(TitleBarExample, DragsMaximisesRestoresMinimisesAndClosesTheWindow)
{
    rizu_test::PrivateDisplay private_display;
    const auto openbox = rizu_test::command_output({"sh", "-c", "command -v openbox"});
    if (!std::getenv("DISPLAY") || !openbox || openbox->empty())
        GTEST_SKIP() << "needs an X server and openbox (scripts/install-deps, scripts/with-services)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(ignore_x_error);
    const Geometry screen{0, 0, DisplayWidth(display, DefaultScreen(display)),
                          DisplayHeight(display, DefaultScreen(display))};
    rizu_test::ChildProcess manager({openbox->substr(0, openbox->find('\n')), "--sm-disable"}, {});
    ASSERT_TRUE(eventually([&] { return window_manager_ready(display); }, 20s)) << manager.output();

    rizu_test::ChildProcess program({TITLE_BAR_EXE, "100", "80", "480", "320"}, {});
    ASSERT_TRUE(printed(program, "render 480 320 windowed")) << program.output();
    const auto found =
        rizu_test::command_output({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^title bar$"});
    ASSERT_TRUE(found && !found->empty());
    const std::string id = found->substr(0, found->find('\n'));
    const auto window = static_cast<::Window>(std::stoul(id));

    // The bar and the page are on screen, and the three buttons hold glyphs.
    ASSERT_TRUE(eventually([&] {
        const auto bar = pixels(display, window, 5, 5, 1, 1);
        const auto page = pixels(display, window, 5, 100, 1, 1);
        return !bar.empty() && near_rgba(bar[0], title_bar_demo_bar_color) && !page.empty() &&
               near_rgba(page[0], title_bar_demo_background) &&
               ink(glyph_mask(display, window, 480 - 3 * button_width)) > 0;
    })) << "the bar is drawn";
    const Geometry start = geometry(display, window);
    EXPECT_EQ(start, (Geometry{100, 80, 480, 320}));
    const auto maximize_glyph = glyph_mask(display, window, 480 - 2 * button_width);
    EXPECT_GT(ink(maximize_glyph), 0u);
    save_screenshot("title_bar_windowed");

    // Dragging the bar moves the window with the pointer.
    ASSERT_EQ(run_command({"xdotool", "mousemove", "--window", id, "150", std::to_string(bar_middle), "mousedown", "1"}),
              0);
    for (int step = 1; step <= 10; ++step) {
        ASSERT_EQ(run_command({"xdotool", "mousemove", std::to_string(start.x + 150 + step * 15),
                               std::to_string(start.y + bar_middle + step * 10)}),
                  0);
        std::this_thread::sleep_for(30ms);
    }
    ASSERT_EQ(run_command({"xdotool", "mouseup", "1"}), 0);
    const Geometry moved{start.x + 150, start.y + 100, 480, 320};
    EXPECT_TRUE(eventually([&] { return geometry(display, window) == moved; })) << geometry(display, window);

    // The middle button maximises: the window fills the screen and shows the restore glyph.
    std::this_thread::sleep_for(600ms); // no double click with the drag's press
    click(id, 480 - 2 * button_width + 17, bar_middle);
    EXPECT_TRUE(eventually([&] { return geometry(display, window) == screen; })) << geometry(display, window);
    EXPECT_TRUE(has(wm_state(display, window), "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(has(wm_state(display, window), "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_TRUE(printed(program, "render 1280 1024 maximized")) << program.output();
    const int maximized_cell = screen.width - 2 * button_width;
    EXPECT_TRUE(eventually([&] {
        const auto glyph = glyph_mask(display, window, maximized_cell);
        return ink(glyph) > 0 && glyph != maximize_glyph;
    })) << "the restore glyph replaces the maximise glyph";
    save_screenshot("title_bar_maximized");

    // The same button restores the place and size from before.
    std::this_thread::sleep_for(600ms);
    click(id, maximized_cell + 17, bar_middle);
    EXPECT_TRUE(eventually([&] { return geometry(display, window) == moved; })) << geometry(display, window) << program.output();
    EXPECT_FALSE(has(wm_state(display, window), "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(eventually([&] { return glyph_mask(display, window, 480 - 2 * button_width) == maximize_glyph; }))
        << "the maximise glyph is back";

    // A double click on the drag area toggles between the two, on its empty
    // part and on the title it holds alike.
    std::this_thread::sleep_for(600ms);
    click(id, 200, bar_middle, 2);
    EXPECT_TRUE(eventually([&] { return geometry(display, window) == screen; })) << geometry(display, window);
    std::this_thread::sleep_for(600ms);
    click(id, 30, bar_middle, 2);
    EXPECT_TRUE(eventually([&] { return geometry(display, window) == moved; })) << geometry(display, window);

    // The first button minimises: the manager hides the window; activating it brings it back.
    std::this_thread::sleep_for(600ms);
    click(id, 480 - 3 * button_width + 17, bar_middle);
    EXPECT_TRUE(eventually([&] { return !viewable(display, window); })) << "the window is still shown";
    EXPECT_TRUE(has(wm_state(display, window), "_NET_WM_STATE_HIDDEN"));
    ASSERT_EQ(run_command({"xdotool", "windowactivate", "--sync", id}), 0);
    EXPECT_TRUE(eventually([&] { return viewable(display, window) && geometry(display, window) == moved; }));

    // The last button closes the window, and with it the program.
    std::this_thread::sleep_for(600ms);
    click(id, 480 - button_width + 17, bar_middle);
    EXPECT_EQ(program.wait_exit(20s), std::optional<int>(0)) << program.output();

    XCloseDisplay(display);
}

} // namespace
} // namespace rizu_examples::title_bar_example_test
