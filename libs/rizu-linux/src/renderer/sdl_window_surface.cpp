#include "rizu-linux/renderer/sdl_window_surface.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

namespace rizu_linux {

namespace {

xstd::Result<SDL_GLContext> create_context(SDL_Window* window)
{
    // A robust context reports a GPU reset, so the renderer can rebuild
    // instead of drawing into a dead context; drivers without one get a plain context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    if (context == nullptr)
        context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return xstd::errf("SDL_GL_CreateContext failed: {}", SDL_GetError());
    // Frames are paced by the pacing thread, never by the swap.
    SDL_GL_SetSwapInterval(0);
    return context;
}

} // namespace

void SdlWindowSurface::prepare_gl_attributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

xstd::Result<std::unique_ptr<SdlWindowSurface>> SdlWindowSurface::create(SDL_Window* window)
{
    if (window == nullptr)
        return xstd::err("no window for a GL surface");
    SDL_GLContext context = XSTD_TRY(create_context(window));
    return std::unique_ptr<SdlWindowSurface>(new SdlWindowSurface(window, context));
}

SdlWindowSurface::~SdlWindowSurface()
{
    if (m_context != nullptr)
        SDL_GL_DeleteContext(m_context);
}

xstd::Result<void> SdlWindowSurface::make_current()
{
    if (SDL_GL_GetCurrentContext() == m_context)
        return {};
    if (SDL_GL_MakeCurrent(m_window, m_context) != 0)
        return xstd::errf("SDL_GL_MakeCurrent failed: {}", SDL_GetError());
    return {};
}

xstd::Result<void> SdlWindowSurface::present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height)
{
    blit_to_default_framebuffer(framebuffer, width, height);
    SDL_GL_SwapWindow(m_window);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return {};
}

xstd::Result<void> SdlWindowSurface::recreate_context()
{
    if (m_context != nullptr)
        SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
    m_context = XSTD_TRY(create_context(m_window));
    return make_current();
}

} // namespace rizu_linux
