/*
 * Swaps one string property on the root window over a short-lived connection and hands back the
 * old value, so passing that result to a second call restores it.
 */
#include "x11_resources.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <stdexcept>

namespace rizu_linux_test {

std::optional<std::string> set_x_resources(const std::optional<std::string>& resources)
{
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        throw std::runtime_error("no X display");
    const Window root = DefaultRootWindow(display.get());
    const Atom atom = XInternAtom(display.get(), "RESOURCE_MANAGER", False);
    std::optional<std::string> before;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, but with null data, so `before` stays empty. The
    // length counts 32-bit units: 65536 asks for up to 262144 bytes.
    if (XGetWindowProperty(display.get(), root, atom, 0, 1 << 16, False, XA_STRING, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        before = std::string(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    // An empty string still leaves a zero-length property; only nullopt removes it.
    if (resources) {
        XChangeProperty(display.get(), root, atom, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources->data()),
                        static_cast<int>(resources->size()));
    } else {
        XDeleteProperty(display.get(), root, atom);
    }
    XSync(display.get(), False);
    return before;
}

} // namespace rizu_linux_test
