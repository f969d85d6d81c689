#include "platform/x11_queries.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>

namespace rizu_linux {

namespace {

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
