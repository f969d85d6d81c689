#include "rizu-linux/renderer/sdl_window_surface.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace rizu_linux {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer looks for leaks at exit, after the GL driver was unloaded with
// the display: the blocks its globals held then look lost, allocated from a
// module it can no longer name, so no suppression can match them. Under
// AddressSanitizer the driver stays loaded until the process ends.
void keep_gl_driver_loaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    // Outside the walk, which holds the loader's lock.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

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
#if defined(__SANITIZE_ADDRESS__)
    keep_gl_driver_loaded();
#endif
    // Frames are paced by the pacing thread, never by the swap.
    SDL_GL_SetSwapInterval(0);
    return context;
}

using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);

bool lists_extension(const char* extensions, std::string_view name)
{
    std::string_view rest = extensions ? extensions : "";
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// SDL draws an X11 window through GLX unless EGL is forced; only there is
// the GLX function safe to look up and call.
CopySubBuffer find_copy_sub_buffer(SDL_Window* window, void*& display, unsigned long& drawable)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11" || SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return nullptr;
    using QueryExtensions = const char* (*)(Display*, int);
    auto query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    auto copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!query || !copy)
        return nullptr;
    Display* x = info.info.x11.display;
    if (!lists_extension(query(x, DefaultScreen(x)), "GLX_MESA_copy_sub_buffer"))
        return nullptr;
    display = x;
    drawable = info.info.x11.window;
    return copy;
}

int ignore_copy_error(Display*, XErrorEvent*) { return 0; }

// At most this many pixels are read back and put on the window by the CPU.
constexpr std::int64_t kSmallPresentArea = 64 * 64;
// Past this many rectangles put straight, the back buffer is filled whole again.
constexpr std::size_t kBackMissingLimit = 32;

// The window manager resizes the window before the renderer hears of it: a
// copy sized for the frame would then reach outside the window.
bool window_is_sized(void* display, unsigned long drawable, std::uint32_t width, std::uint32_t height)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    return XGetGeometry(static_cast<Display*>(display), drawable, &root, &x, &y, &w, &h, &border, &depth) &&
           w == width && h == height;
}

} // namespace

SdlWindowSurface::SdlWindowSurface(SDL_Window* window, void* context) : m_window(window), m_context(context)
{
    m_copy_sub_buffer = find_copy_sub_buffer(window, m_display, m_drawable);
}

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
    if (m_put_gc != nullptr)
        XFreeGC(static_cast<Display*>(m_display), static_cast<GC>(m_put_gc));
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
    m_back_holds_frame = false;
    m_back_missing.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return {};
}

bool SdlWindowSurface::can_put()
{
    if (m_put_checked)
        return m_put_gc != nullptr;
    m_put_checked = true;
    if (m_display == nullptr)
        return false;
    auto* display = static_cast<Display*>(m_display);
    XWindowAttributes attributes{};
    // Other visuals (an alpha channel, other masks) keep the GL path. GLX
    // may choose a direct-colour visual: its pixels are the same words
    // GL's own copy puts there.
    if (XGetWindowAttributes(display, m_drawable, &attributes) && attributes.depth == 24 && attributes.visual &&
        (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor) &&
        attributes.visual->red_mask == 0xff0000 && attributes.visual->green_mask == 0xff00 &&
        attributes.visual->blue_mask == 0xff) {
        m_put_visual = attributes.visual;
        // Copies within the window report what they could not read.
        XGCValues values{};
        values.graphics_exposures = True;
        m_put_gc = XCreateGC(display, m_drawable, GCGraphicsExposures, &values);
    }
    return m_put_gc != nullptr;
}

bool SdlWindowSurface::put_rects(std::uint32_t framebuffer, const std::vector<PresentRect>& rects)
{
    auto* display = static_cast<Display*>(m_display);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    for (const PresentRect& r : rects) {
        if (r.width <= 0 || r.height <= 0)
            continue;
        m_put_pixels.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
        // The frame's rows run top-down: read in order, they are the image's.
        glReadPixels(r.x, r.y, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, m_put_pixels.data());
        XImage* image = XCreateImage(display, static_cast<Visual*>(m_put_visual), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(m_put_pixels.data()), static_cast<unsigned>(r.width),
                                     static_cast<unsigned>(r.height), 32, r.width * 4);
        if (image == nullptr)
            return false;
        // Little-endian words: Xlib swaps them for a server of the other order.
        image->byte_order = LSBFirst;
        const bool fits = image->bits_per_pixel == 32;
        if (fits)
            XPutImage(display, m_drawable, static_cast<GC>(m_put_gc), image, 0, 0, r.x, r.y,
                      static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
        // The pixels are ours, not the image's.
        image->data = nullptr;
        XDestroyImage(image);
        if (!fits)
            return false;
    }
    XFlush(display);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

bool SdlWindowSurface::put_small_rects(std::uint32_t framebuffer, const std::vector<PresentRect>& rects)
{
    std::int64_t area = 0;
    for (const PresentRect& r : rects)
        area += std::int64_t{r.width} * r.height;
    if (area <= 0 || area > kSmallPresentArea || !can_put())
        return false;
    if (!put_rects(framebuffer, rects))
        return false;
    // The back buffer did not get these pixels: the next partial present
    // blits them along with its own.
    if (m_back_holds_frame && m_back_missing.size() + rects.size() <= kBackMissingLimit)
        m_back_missing.insert(m_back_missing.end(), rects.begin(), rects.end());
    else
        m_back_holds_frame = false;
    return true;
}

xstd::Result<void> SdlWindowSurface::present_moved(std::uint32_t framebuffer, std::uint32_t width,
                                                   std::uint32_t height, const std::vector<PresentMove>& moves,
                                                   std::vector<PresentRect> rects)
{
    // A scrolled frame shows mostly pixels the window already has: moving
    // them inside the X server and putting only the new ones spares reading
    // the moved area back, the GL pass that fills the back buffer for GLX's
    // copy, and sending it all to the server again.
    if (!m_copy_sub_buffer || !can_put() || !window_is_sized(m_display, m_drawable, width, height))
        return RenderSurface::present_moved(framebuffer, width, height, moves, std::move(rects));
    auto* display = static_cast<Display*>(m_display);
    auto* gc = static_cast<GC>(m_put_gc);
    for (const PresentMove& m : moves) {
        if (m.to.width <= 0 || m.to.height <= 0)
            continue;
        XCopyArea(display, m_drawable, m_drawable, gc, m.to.x, m.to.y - m.dy, static_cast<unsigned>(m.to.width),
                  static_cast<unsigned>(m.to.height), m.to.x, m.to.y);
    }
    // Each copy answers with the places it could not read (covered by
    // another window, or off the screen), then with its end: those places
    // are put from the frame too.
    XSync(display, False);
    XEvent event;
    while (XCheckTypedWindowEvent(display, m_drawable, GraphicsExpose, &event)) {
        const XGraphicsExposeEvent& e = event.xgraphicsexpose;
        rects.push_back({e.x, e.y, e.width, e.height});
    }
    while (XCheckTypedWindowEvent(display, m_drawable, NoExpose, &event)) {
    }
    if (!put_rects(framebuffer, rects))
        return present(framebuffer, width, height);
    // The back buffer holds none of this: a later copy out of it fills it whole first.
    m_back_holds_frame = false;
    m_back_missing.clear();
    return {};
}

xstd::Result<void> SdlWindowSurface::present_rects(std::uint32_t framebuffer, std::uint32_t width,
                                                   std::uint32_t height, const std::vector<PresentRect>& rects)
{
    if (!m_copy_sub_buffer)
        return present(framebuffer, width, height);
    // A few pixels (a caret blink, a spinner step) go to the window straight:
    // blitting them into the back buffer and copying that out would run the
    // GL rasteriser a second time, waking each of its threads again, and cost
    // three round trips to the X server. Pixels beyond a window resized
    // meanwhile are clipped away.
    if (put_small_rects(framebuffer, rects))
        return {};
    if (!window_is_sized(m_display, m_drawable, width, height))
        return present(framebuffer, width, height);
    const auto h = static_cast<GLint>(height);
    if (m_back_holds_frame) {
        // One blit over all of them: each blit is a pass of the rasteriser
        // of its own, waking its threads again, and the frame outside them
        // is what the back buffer holds already or what is drawn and not
        // yet shown, which only the copies below put on the window.
        PresentRect box{};
        bool any = false;
        for (const std::vector<PresentRect>* list : {&std::as_const(m_back_missing), &rects})
            for (const PresentRect& r : *list) {
                if (r.width <= 0 || r.height <= 0)
                    continue;
                if (!any) {
                    box = r;
                    any = true;
                    continue;
                }
                const std::int32_t x1 = std::max(box.x + box.width, r.x + r.width);
                const std::int32_t y1 = std::max(box.y + box.height, r.y + r.height);
                box.x = std::min(box.x, r.x);
                box.y = std::min(box.y, r.y);
                box.width = x1 - box.x;
                box.height = y1 - box.y;
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (any)
            glBlitFramebuffer(box.x, box.y, box.x + box.width, box.y + box.height, box.x, h - box.y,
                              box.x + box.width, h - box.y - box.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        blit_to_default_framebuffer(framebuffer, width, height);
    }
    // GL's window rows run bottom-up; the copy flushes first. A resize that
    // lands between the check and the copy makes it fail, and Xlib's default
    // answer to that error is to end the program: this one is let pass. The
    // size check's reply has already brought the errors of earlier requests
    // to the usual handler (the GL work since sends none), so only the copy
    // waits for the server.
    auto* display = static_cast<Display*>(m_display);
    const auto previous = XSetErrorHandler(ignore_copy_error);
    for (const PresentRect& r : rects)
        m_copy_sub_buffer(m_display, m_drawable, r.x, h - r.y - r.height, r.width, r.height);
    XSync(display, False);
    XSetErrorHandler(previous);
    m_back_holds_frame = true;
    m_back_missing.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return {};
}

xstd::Result<void> SdlWindowSurface::recreate_context()
{
    if (m_context != nullptr)
        SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
    m_back_holds_frame = false;
    m_back_missing.clear();
    m_context = XSTD_TRY(create_context(m_window));
    return make_current();
}

} // namespace rizu_linux
