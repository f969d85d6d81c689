#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/sdl_window_surface.hpp"

namespace rizu_linux::testing {
namespace {

TEST(SdlWindowSurface, RendersAFrameIntoAWindowUnderX)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display; run inside scripts/with-services";
    // Other tests leave a headless EGL context current; GLX refuses to bind
    // over it.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SdlWindowSurface::prepare_gl_attributes();
    SDL_Window* window = SDL_CreateWindow("renderer", 0, 0, 32, 24, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        auto surface = SdlWindowSurface::create(window);
        ASSERT_TRUE(surface) << surface.error().to_string();
        if (epoxy_has_gl_extension("GL_ARB_robustness") || epoxy_has_gl_extension("GL_KHR_robustness")) {
            // The context is robust where the driver offers it. (Whether a reset
            // is then reported is the driver's choice: Mesa's GLX keeps none.)
            GLint flags = 0;
            glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
            EXPECT_TRUE(flags & GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT_ARB);
        }
        auto renderer = GlRenderer::create(std::move(*surface));
        ASSERT_TRUE(renderer) << renderer.error().to_string();
        ASSERT_TRUE((*renderer)->resize(32, 24));
        rizu::Scene scene;
        scene.insert_primitive(quad(bounds(0, 0, 16, 24), rizu::hsla(2.0f / 3, 1, 0.5f, 1)));
        scene.finish();
        ASSERT_TRUE((*renderer)->draw(scene));
        Image image{32, 24, (*renderer)->read_pixels()};
        EXPECT_EQ(image.at(4, 4)[2], 255);
        EXPECT_EQ(image.at(20, 4)[0], 255) << "opaque windows clear white";

        // The window's back buffer gets the same frame, flipped into GL's rows.
        blit_to_default_framebuffer((*renderer)->framebuffer(), 32, 24);
        std::uint8_t px[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(4, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[2], 255);
        EXPECT_EQ(px[0], 0);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}


// An SDL window with a GL context's attributes, mapped on the X display,
// borderless at the top left; `skip` says why there is none.
struct MappedWindow {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
    ::Window xwindow = 0;
    std::string skip;

    MappedWindow(int width, int height)
    {
        if (std::getenv("DISPLAY") == nullptr) {
            skip = "no X display; run inside scripts/with-services";
            return;
        }
        if (eglGetCurrentContext() != EGL_NO_CONTEXT)
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // SDL falls back to another driver when the X server refuses a
        // connection for a moment (as it does while many clients come and go).
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                skip = SDL_GetError();
                return;
            }
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver && std::string_view(driver) == "x11")
                break;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            skip = "SDL found no X11 video driver";
            return;
        }
        SdlWindowSurface::prepare_gl_attributes();
        window = SDL_CreateWindow("renderer", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            skip = "not an X11 window";
            return;
        }
        display = info.info.x11.display;
        xwindow = info.info.x11.window;
        // Pixels drawn before the window is mapped are lost.
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            SDL_PumpEvents();
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable)
                break;
        }
    }
    ~MappedWindow()
    {
        if (window != nullptr)
            SDL_DestroyWindow(window);
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;

    // The window's pixel at (x, y) as 0xRRGGBB.
    unsigned long shown(int x, int y) const
    {
        XSync(display, False);
        XImage* image = XGetImage(display, xwindow, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }
};

// A frame that changed in a few pixels (a caret blink) reaches the window
// whole: the changed place shows its new colour, the rest stays as shown.
TEST(SdlWindowSurface, AFewChangedPixelsReachTheWindow)
{
    MappedWindow mapped(160, 100);
    if (!mapped.skip.empty())
        GTEST_SKIP() << mapped.skip;
    SDL_Window* window = mapped.window;
    auto shown = [&](int x, int y) { return mapped.shown(x, y); };
    {
        auto surface = SdlWindowSurface::create(window);
        ASSERT_TRUE(surface) << surface.error().to_string();
        auto renderer = GlRenderer::create(std::move(*surface));
        ASSERT_TRUE(renderer) << renderer.error().to_string();
        ASSERT_TRUE((*renderer)->resize(160, 100));
        const rizu::Hsla blue = rizu::hsla(2.0f / 3, 1, 0.5f, 1);
        const rizu::Hsla red = rizu::hsla(0, 1, 0.5f, 1);
        rizu::Scene first;
        first.insert_primitive(quad(bounds(0, 0, 24, 100), blue));
        first.finish();
        ASSERT_TRUE((*renderer)->draw(first));
        EXPECT_EQ(shown(4, 4), 0x0000fful);
        EXPECT_EQ(shown(30, 4), 0xfffffful);

        for (int step = 0; step < 3; ++step) {
            // A 2 x 10 caret on, off, on.
            rizu::Scene next;
            next.insert_primitive(quad(bounds(0, 0, 24, 100), blue));
            if (step % 2 == 0)
                next.insert_primitive(quad(bounds(30, 10, 2, 10), red));
            next.finish();
            ASSERT_TRUE((*renderer)->draw(next));
            EXPECT_LT((*renderer)->last_damaged_pixels(), 160 * 100) << "drawn in part";
            EXPECT_EQ(shown(30, 12), step % 2 == 0 ? 0xff0000ul : 0xfffffful) << "step " << step;
            EXPECT_EQ(shown(31, 19), step % 2 == 0 ? 0xff0000ul : 0xfffffful) << "step " << step;
            EXPECT_EQ(shown(4, 4), 0x0000fful) << "step " << step;
            EXPECT_EQ(shown(33, 12), 0xfffffful) << "step " << step;
        }
        // A larger change after the small ones: the back buffer is brought up
        // to date whole, not only where this frame changed.
        rizu::Scene wide;
        wide.insert_primitive(quad(bounds(0, 0, 24, 100), blue));
        wide.insert_primitive(quad(bounds(60, 20, 90, 70), red));
        wide.finish();
        ASSERT_TRUE((*renderer)->draw(wide));
        EXPECT_LT((*renderer)->last_damaged_pixels(), 160 * 100) << "drawn in part";
        EXPECT_EQ(shown(100, 50), 0xff0000ul);
        EXPECT_EQ(shown(30, 12), 0xfffffful) << "the caret gone";
        EXPECT_EQ(shown(20, 20), 0x0000fful);
        EXPECT_EQ(shown(155, 95), 0xfffffful);
    }
}

} // namespace
} // namespace rizu_linux::testing

namespace rizu_linux::testing {
namespace {

// Stripes of many colours scrolled by `scroll` inside a plain clip, beside a
// bar that stays.
rizu::Scene striped(float scroll)
{
    const rizu::ScaledBounds clip = bounds(20, 10, 120, 96);
    rizu::Scene scene;
    scene.insert_primitive(quad(bounds(0, 0, 12, 120), rizu::hsla(2.0f / 3, 1, 0.5f, 1)));
    for (int i = 0; i < 40; ++i) {
        const float y = 10 + 8.0f * i - scroll;
        if (y + 8 <= 10 || y >= 106)
            continue;
        rizu::Quad stripe = quad(bounds(20, y, 120 - 4.0f * (i % 5), 8),
                                 rizu::hsla(std::fmod(0.13f * i, 1.0f), 1, 0.3f + 0.05f * (i % 7), 1));
        stripe.content_mask = rizu::ScaledMask::covering(clip);
        scene.insert_primitive(stripe);
    }
    scene.finish();
    return scene;
}

// Every pixel of the window outside `hidden` as in the frame; the count of
// those that differ.
std::size_t differing(const MappedWindow& mapped, const Image& frame, PresentRect hidden = {})
{
    XSync(mapped.display, False);
    XImage* image = XGetImage(mapped.display, mapped.xwindow, 0, 0, frame.width, frame.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return frame.width * frame.height;
    std::size_t differ = 0;
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
            if (ix >= hidden.x && ix < hidden.x + hidden.width && iy >= hidden.y && iy < hidden.y + hidden.height)
                continue;
            const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            const auto* want = &frame.rgba[(std::size_t{y} * frame.width + x) * 4];
            differ += ((pixel >> 16) & 0xff) != want[0] || ((pixel >> 8) & 0xff) != want[1] || (pixel & 0xff) != want[2];
        }
    XDestroyImage(image);
    return differ;
}

// Content scrolled in a clip is moved on the window by the X server and only
// the uncovered strip is put: the window then shows the frame exactly, up,
// down and by uneven amounts, and where another window hides the pixels a
// move would read, those are put from the frame.
TEST(SdlWindowSurface, ScrolledContentMovedOnTheWindowShowsTheFrame)
{
    constexpr int kW = 160, kH = 120;
    MappedWindow mapped(kW, kH);
    if (!mapped.skip.empty())
        GTEST_SKIP() << mapped.skip;
    auto surface = SdlWindowSurface::create(mapped.window);
    ASSERT_TRUE(surface) << surface.error().to_string();
    auto created = GlRenderer::create(std::move(*surface));
    ASSERT_TRUE(created) << created.error().to_string();
    GlRenderer& renderer = **created;
    ASSERT_TRUE(renderer.resize(kW, kH));
    float scroll = 0;
    ASSERT_TRUE(renderer.draw(striped(scroll)));
    ASSERT_EQ(differing(mapped, {kW, kH, renderer.read_pixels()}), 0u) << "the first frame, whole";
    for (const float by : {16.0f, 16.0f, 24.0f, -40.0f, 8.0f, 32.0f}) {
        scroll += by;
        ASSERT_TRUE(renderer.draw(striped(scroll)));
        EXPECT_LT(renderer.last_damaged_pixels(), 120 * 96 / 2) << "scrolled by " << by << ": moved, not drawn";
        EXPECT_EQ(differing(mapped, {kW, kH, renderer.read_pixels()}), 0u) << "scrolled by " << by;
    }

    // A window over the clip's lower part: what moves up from under it
    // cannot be read from the window.
    const PresentRect hidden{30, 70, 60, 60};
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    const ::Window cover = XCreateWindow(mapped.display, DefaultRootWindow(mapped.display), hidden.x, hidden.y,
                                         static_cast<unsigned>(hidden.width), static_cast<unsigned>(hidden.height), 0,
                                         CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(mapped.display, cover);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        XWindowAttributes state{};
        if (XGetWindowAttributes(mapped.display, cover, &state) && state.map_state == IsViewable)
            break;
    }
    for (const float by : {24.0f, 16.0f}) {
        scroll += by;
        ASSERT_TRUE(renderer.draw(striped(scroll)));
        EXPECT_EQ(differing(mapped, {kW, kH, renderer.read_pixels()}, hidden), 0u)
            << "scrolled by " << by << " with a window over the moved pixels";
    }
    XDestroyWindow(mapped.display, cover);
    XSync(mapped.display, False);
}

} // namespace
} // namespace rizu_linux::testing
