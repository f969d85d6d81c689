#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>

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

} // namespace
} // namespace rizu_linux::testing
