/*
 * Asks the X server what SDL does not offer and sets a window's background there. The resource and
 * keyboard layout queries open a short-lived connection of their own, while everything tied to a
 * window borrows SDL's connection through SDL_GetWindowWMInfo and gives up quietly when the window
 * is not on X11. The two queue checks look in SDL's queue first and then in Xlib's, using
 * predicates that note a match but refuse the event, so that nothing is removed. The background
 * picture is uploaded as a pixmap and stays until x11_clear_background() takes it away.
 */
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

// Both input and output of the predicate: the first three fields say what to match, and `seen`
// reports the result. The atoms are looked up beforehand because the predicate may not call Xlib.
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
    // WM_PROTOCOLS messages carry other requests than closing, so the first data word has to name
    // WM_DELETE_WINDOW. The format is tested before that word is read, as only format 32 fills the
    // long values.
    auto* wanted = reinterpret_cast<CloseRequest*>(arg);
    if (event->type == ClientMessage && event->xclient.window == wanted->window &&
        event->xclient.message_type == wanted->protocols && event->xclient.format == 32 &&
        static_cast<Atom>(event->xclient.data.l[0]) == wanted->delete_window)
        wanted->seen = true;
    return False;
}

// Same technique as above, but it accepts a key press for any window of the connection.
Bool notes_key_press(Display*, XEvent* event, XPointer arg)
{
    if (event->type == KeyPress)
        *reinterpret_cast<bool*>(arg) = true;
    return False;
}

// unique_ptr skips the deleter for a null pointer, so a failed XOpenDisplay closes nothing.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

} // namespace

std::optional<std::string> x11_xft_dpi()
{
    // Xlib keeps the resource string it read when a connection was opened. A new connection
    // therefore sees the current value, where a long-lived one would go on answering with the old.
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    const char* dpi = XGetDefault(display.get(), "Xft", "dpi");
    if (!dpi)
        return std::nullopt;
    // The text belongs to the display and dies with it, so it is copied before the connection
    // closes.
    return std::string(dpi);
}

bool x11_watch_root_properties(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL checks this version to learn which layout of the struct the caller was built with, so it
    // must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // Keep whatever SDL itself listens to on the root window.
    XWindowAttributes attributes;
    const long current = XGetWindowAttributes(display, root, &attributes) ? attributes.your_event_mask : 0;
    // XSelectInput replaces this client's whole mask for the window; passing PropertyChangeMask
    // alone would silence the events SDL had selected.
    XSelectInput(display, root, current | PropertyChangeMask);
    // Xlib buffers requests; without the flush this one could wait until some later call sends it.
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
    // The window is compared first because looking up the atom may need a round trip to the
    // server.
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
    // SDL may have read it already (creating a window or a context pumps
    // its events): then it waits in SDL's own queue.
    SDL_Event queued[64];
    // Peeking leaves the events in place and takes at most 64 window events. An error gives a
    // negative count, and the loop is then skipped.
    const int count = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    const Uint32 id = SDL_GetWindowID(window);
    for (int i = 0; i < count; ++i)
        if (queued[i].window.event == SDL_WINDOWEVENT_CLOSE && queued[i].window.windowID == id)
            return true;
    Display* display = info->info.x11.display;
    // True means the atoms are looked up but not created. If one does not exist, no client can
    // have sent such a message, hence the early false below.
    CloseRequest wanted{info->info.x11.window, XInternAtom(display, "WM_PROTOCOLS", True),
                        XInternAtom(display, "WM_DELETE_WINDOW", True), false};
    if (wanted.protocols == None || wanted.delete_window == None)
        return false;
    // Never filled in, because the predicate refuses each event; the answer comes back in
    // `wanted.seen`.
    XEvent unused;
    // Reads what the server has sent, then walks the queue.
    XCheckIfEvent(display, &unused, notes_close_request, reinterpret_cast<XPointer>(&wanted));
    return wanted.seen;
}

bool x11_set_background_picture(SDL_Window* window, const std::vector<std::uint8_t>& rgba, int width, int height)
{
    const std::optional<SDL_SysWMinfo> info = x11_info(window);
    // Four bytes a pixel are required exactly: a 2 by 3 picture needs 24. The sizes are widened
    // before multiplying so that the product cannot overflow int.
    if (!info || width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    Display* display = info->info.x11.display;
    const ::Window xwindow = info->info.x11.window;
    XWindowAttributes attributes{};
    // The words built below have the fixed form 0x00RRGGBB, so a visual with other masks would
    // show wrong colours and one of another depth would not accept the pixmap.
    if (!XGetWindowAttributes(display, xwindow, &attributes) || attributes.depth != 24 || !attributes.visual ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor) ||
        attributes.visual->red_mask != 0xff0000 || attributes.visual->green_mask != 0xff00 ||
        attributes.visual->blue_mask != 0xff)
        return false;
    std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The bytes 12 34 56 ff (hex) become 0x00123456; alpha is dropped.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = std::uint32_t{rgba[i * 4]} << 16 | std::uint32_t{rgba[i * 4 + 1]} << 8 | rgba[i * 4 + 2];
    // The image only points at `words`, which must outlive it. Rows are width * 4 bytes long, with
    // no padding beyond the 32-bit words.
    XImage* image = XCreateImage(display, attributes.visual, 24, ZPixmap, 0, reinterpret_cast<char*>(words.data()),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image)
        return false;
    // Little-endian words: Xlib swaps them for a server of the other order.
    image->byte_order = LSBFirst;
    // The server chooses how many bits store a pixel of depth 24. With packed 24-bit pixels the
    // 4-byte words would be misread, so nothing is uploaded and the result is false.
    const bool fits = image->bits_per_pixel == 32;
    if (fits) {
        const Pixmap picture = XCreatePixmap(display, xwindow, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 24);
        GC gc = XCreateGC(display, picture, 0, nullptr);
        XPutImage(display, picture, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(display, gc);
        // The window keeps the pixmap while it is its background.
        XSetWindowBackgroundPixmap(display, xwindow, picture);
        XFreePixmap(display, picture);
    }
    // The pixels are ours, not the image's.
    image->data = nullptr;
    // This frees the data pointer along with the image; had it not been cleared, the vector would
    // free the same memory again.
    XDestroyImage(image);
    return fits;
}

void x11_clear_background(SDL_Window* window)
{
    if (const std::optional<SDL_SysWMinfo> info = x11_info(window)) {
        // None removes the background without repainting, so what the window shows now stays.
        XSetWindowBackgroundPixmap(info->info.x11.display, info->info.x11.window, None);
        XFlush(info->info.x11.display);
    }
}

bool x11_key_is_queued(SDL_Window* window)
{
    // SDL's queue is searched for any window's keys; `window` serves only to find the X connection
    // for the second look.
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
    // The length counts 32-bit units, so up to 4096 bytes are read. A property that is absent
    // still yields Success, but with null data, which is why both are tested.
    if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), names, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &after, &data) != Success ||
        !data) {
        return xstd::err("reading the XKB rule names failed");
    }
    // Frees the Xlib buffer on each return from here on.
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    // Format 8 makes `count` a number of bytes, as the walk below assumes.
    if (format != 8)
        return xstd::err("XKB rule names have an unexpected format");
    // NUL-separated: rules, model, layout, variant, options.
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t offset = 0;
    // Skips rules and model. With "evdev", "pc105", "us,de" the offset goes 0, 6, 12 and lands on
    // "us,de", which gives "us". The search is bounded by `count`; if the last NUL is missing, the
    // offset ends one past it and the next test catches that.
    for (int field = 0; field < 2 && offset < count; ++field)
        offset += strnlen(text + offset, count - offset) + 1;
    if (offset >= count)
        return xstd::err("XKB rule names list no layout");
    std::string layouts(text + offset, strnlen(text + offset, count - offset));
    // Several layouts are comma-separated; the first is the default group.
    std::string first = layouts.substr(0, layouts.find(','));
    // Catches an empty layout field as well as a list that starts with a comma.
    if (first.empty())
        return xstd::err("XKB rule names list no layout");
    return first;
}

} // namespace rizu_linux
