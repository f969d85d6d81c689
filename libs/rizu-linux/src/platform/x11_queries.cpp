#include "platform/x11_queries.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>
#include <optional>

namespace rizu_linux {

namespace {

struct CloseRequest {
    Window window;
    Atom protocols;
    Atom delete_window;
    bool seen;
};

// Xlib calls it for each queued event; it must not call Xlib. Answering
// false leaves every event where it is.
Bool notes_close_request(Display*, XEvent* event, XPointer arg)
{
    auto* wanted = reinterpret_cast<CloseRequest*>(arg);
    if (event->type == ClientMessage && event->xclient.window == wanted->window &&
        event->xclient.message_type == wanted->protocols && event->xclient.format == 32 &&
        static_cast<Atom>(event->xclient.data.l[0]) == wanted->delete_window)
        wanted->seen = true;
    return False;
}

Bool notes_key_press(Display*, XEvent* event, XPointer arg)
{
    if (event->type == KeyPress)
        *reinterpret_cast<bool*>(arg) = true;
    return False;
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

} // namespace

std::optional<std::string> x11_xft_dpi()
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    const char* dpi = XGetDefault(display.get(), "Xft", "dpi");
    if (!dpi)
        return std::nullopt;
    return std::string(dpi);
}

bool x11_watch_root_properties(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // Keep whatever SDL itself listens to on the root window.
    XWindowAttributes attributes;
    const long current = XGetWindowAttributes(display, root, &attributes) ? attributes.your_event_mask : 0;
    XSelectInput(display, root, current | PropertyChangeMask);
    XFlush(display);
    return true;
}

bool x11_resources_changed(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& event = message.msg.x11.event;
    if (event.type != PropertyNotify)
        return false;
    const XPropertyEvent& property = event.xproperty;
    return property.window == DefaultRootWindow(property.display) &&
           property.atom == XInternAtom(property.display, "RESOURCE_MANAGER", False);
}

// The X display and window of an SDL window; none for a window not on X.
static std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return info;
}

bool x11_close_is_queued(SDL_Window* window)
{
    const std::optional<SDL_SysWMinfo> info = x11_info(window);
    if (!info)
        return false;
    Display* display = info->info.x11.display;
    CloseRequest wanted{info->info.x11.window, XInternAtom(display, "WM_PROTOCOLS", True),
                        XInternAtom(display, "WM_DELETE_WINDOW", True), false};
    if (wanted.protocols == None || wanted.delete_window == None)
        return false;
    XEvent unused;
    // Reads what the server has sent, then walks the queue.
    XCheckIfEvent(display, &unused, notes_close_request, reinterpret_cast<XPointer>(&wanted));
    return wanted.seen;
}

bool x11_key_is_queued(SDL_Window* window)
{
    if (SDL_HasEvent(SDL_KEYDOWN) || SDL_HasEvent(SDL_TEXTINPUT))
        return true;
    const std::optional<SDL_SysWMinfo> info = x11_info(window);
    if (!info)
        return false;
    bool seen = false;
    XEvent unused;
    XCheckIfEvent(info->info.x11.display, &unused, notes_key_press, reinterpret_cast<XPointer>(&seen));
    return seen;
}

xstd::Result<std::string> x11_keyboard_layout()
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return xstd::err("no X display");
    const Atom names = XInternAtom(display.get(), "_XKB_RULES_NAMES", True);
    if (names == None)
        return xstd::err("no XKB rule names on the root window");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), names, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &after, &data) != Success ||
        !data) {
        return xstd::err("reading the XKB rule names failed");
    }
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (format != 8)
        return xstd::err("XKB rule names have an unexpected format");
    // NUL-separated: rules, model, layout, variant, options.
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t offset = 0;
    for (int field = 0; field < 2 && offset < count; ++field)
        offset += strnlen(text + offset, count - offset) + 1;
    if (offset >= count)
        return xstd::err("XKB rule names list no layout");
    std::string layouts(text + offset, strnlen(text + offset, count - offset));
    // Several layouts are comma-separated; the first is the default group.
    std::string first = layouts.substr(0, layouts.find(','));
    if (first.empty())
        return xstd::err("XKB rule names list no layout");
    return first;
}

} // namespace rizu_linux
