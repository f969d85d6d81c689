#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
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


// A frame that changed in a few pixels (a caret blink) reaches the window
// whole: the changed place shows its new colour, the rest stays as shown.
TEST(SdlWindowSurface, AFewChangedPixelsReachTheWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display; run inside scripts/with-services";
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // SDL falls back to another driver when the X server refuses a
    // connection for a moment (as it does while many clients come and go).
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::string_view(driver) == "x11")
            break;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL found no X11 video driver";
    SdlWindowSurface::prepare_gl_attributes();
    SDL_Window* window = SDL_CreateWindow("renderer", 0, 0, 160, 100, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    if (info.subsystem != SDL_SYSWM_X11) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "not an X11 window";
    }
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    // Pixels drawn before the window is mapped are lost.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        SDL_PumpEvents();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable)
            break;
    }
    // The window's pixel at (x, y) as 0xRRGGBB.
    auto shown = [&](int x, int y) {
        XSync(display, False);
        XImage* image = XGetImage(display, xwindow, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    };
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
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace rizu_linux::testing
