/*
 * Gives the renderer an OpenGL 3.3 core context with no window, on Mesa's surfaceless EGL
 * platform. create() goes from display to initialisation, API choice and context, and hands back a
 * surface whose context is already current. Drawing goes to framebuffer objects, as no EGL surface
 * is ever bound.
 */
#include "rizu-linux/renderer/headless_surface.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

namespace rizu_linux {

struct HeadlessSurface::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

xstd::Result<EGLContext> create_context(EGLDisplay display)
{
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE,
    };
    // Passing no config works because the context is only made current with EGL_NO_SURFACE. No
    // context is shared with either, so it starts without any GL objects.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return xstd::errf("eglCreateContext failed: 0x{:x}", eglGetError());
    return context;
}

} // namespace

xstd::Result<std::unique_ptr<HeadlessSurface>> HeadlessSurface::create()
{
    auto egl = std::make_unique<Egl>();
    egl->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl->display == EGL_NO_DISPLAY)
        return xstd::err("no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(egl->display, &major, &minor))
        return xstd::errf("eglInitialize failed: 0x{:x}", eglGetError());
    if (!eglBindAPI(EGL_OPENGL_API))
        return xstd::err("EGL has no desktop OpenGL");
    egl->context = XSTD_TRY(create_context(egl->display));
    // The surface owns the context from here, so its destructor destroys it if make_current()
    // fails.
    auto surface = std::unique_ptr<HeadlessSurface>(new HeadlessSurface(std::move(egl)));
    GL_TRY(surface->make_current());
    return surface;
}

HeadlessSurface::HeadlessSurface(std::unique_ptr<Egl> egl) : m_egl(std::move(egl)) {}

HeadlessSurface::~HeadlessSurface()
{
    // A context that is still current is only marked for deletion, so it is released before it is
    // destroyed.
    eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_egl->context != EGL_NO_CONTEXT)
        eglDestroyContext(m_egl->display, m_egl->context);
}

xstd::Result<void> HeadlessSurface::make_current()
{
    if (eglGetCurrentContext() == m_egl->context)
        return {};
    if (!eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_egl->context))
        return xstd::errf("eglMakeCurrent failed: 0x{:x}", eglGetError());
    return {};
}

xstd::Result<void> HeadlessSurface::present(std::uint32_t, std::uint32_t, std::uint32_t)
{
    glFlush();
    return {};
}

// GL names made in the old context mean nothing in the new one; callers must create their objects
// again.
xstd::Result<void> HeadlessSurface::recreate_context()
{
    eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_egl->context != EGL_NO_CONTEXT)
        eglDestroyContext(m_egl->display, m_egl->context);
    // Cleared first: if create_context() fails, the destructor must not destroy the old handle a
    // second time.
    m_egl->context = EGL_NO_CONTEXT;
    m_egl->context = XSTD_TRY(create_context(m_egl->display));
    return make_current();
}

} // namespace rizu_linux
