#include "window/x11_window_move.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace rizu_linux {

namespace {

// Whether the running window manager lists `atom` in _NET_SUPPORTED.
bool manager_supports(Display* display, Window root, Atom atom)
{
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) != Success ||
        !data)
        return false;
    bool found = false;
    if (format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == atom;
    }
    XFree(data);
    return found;
}

} // namespace

bool x11_begin_window_move(SDL_Window* window, int press_x, int press_y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Window root = DefaultRootWindow(display);
    const Atom move_resize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    if (!manager_supports(display, root, move_resize))
        return false;

    // From where the press was, so the window keeps its place under the pointer.
    Window child = 0;
    int root_x = 0, root_y = 0;
    if (!XTranslateCoordinates(display, xwindow, root, press_x, press_y, &root_x, &root_y, &child))
        return false;
    // The press's implicit grab is ours; the manager cannot grab while we hold it.
    XUngrabPointer(display, CurrentTime);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = move_resize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = root_x;
    event.xclient.data.l[1] = root_y;
    event.xclient.data.l[2] = 8; // _NET_WM_MOVERESIZE_MOVE
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1; // a normal application
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);

    // The real release goes to the manager; without one SDL would think the
    // button still held and drop the next press.
    Window pointer_root = 0;
    int pointer_root_x = 0, pointer_root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, xwindow, &pointer_root, &child, &pointer_root_x, &pointer_root_y, &x, &y, &mask);
    XEvent release{};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = display;
    release.xbutton.window = xwindow;
    release.xbutton.root = root;
    release.xbutton.time = CurrentTime;
    release.xbutton.x = x;
    release.xbutton.y = y;
    release.xbutton.x_root = pointer_root_x;
    release.xbutton.y_root = pointer_root_y;
    release.xbutton.state = Button1Mask;
    release.xbutton.button = Button1;
    release.xbutton.same_screen = True;
    XSendEvent(display, xwindow, False, ButtonReleaseMask, &release);
    XFlush(display);
    return true;
}

} // namespace rizu_linux
