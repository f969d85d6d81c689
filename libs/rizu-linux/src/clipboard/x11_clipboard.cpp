/*
 * Owns the X11 CLIPBOARD selection for this program and reads it from others. A server thread
 * sleeps on the connection and answers requests from the stored offer, while read() and write()
 * use the same connection from their callers' threads; one mutex covers the connection, the offer
 * and the ownership flag. A read either looks in the offer in memory or asks the foreign owner for
 * its target list and then for the targets that the format rules pick. Whoever takes events off
 * the queue must pass on those it does not want, or other programs' requests go unanswered.
 */
#include "rizu-linux/clipboard/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <xlog/log.hpp>

#include "clipboard/clipboard_formats.hpp"

namespace rizu_linux {

namespace {

constexpr auto x11_clipboard_log = "rizu_linux::clipboard";
// How long another program may take to answer one conversion.
constexpr auto conversion_timeout = std::chrono::seconds(2);

using clipboard::Bytes;

// Xlib's default error handler ends the process; a requestor that vanished
// mid-transfer must not. Errors of other connections go to the previous handler.
std::mutex g_displays_mutex;
std::vector<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;

// Xlib calls this while a request or reply is being processed, so no code here may call Xlib while
// holding g_displays_mutex: an error raised inside that call would lock the mutex a second time.
int on_x_error(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard lock(g_displays_mutex);
        if (std::find(g_displays.begin(), g_displays.end(), display) != g_displays.end()) {
            char text[256] = {};
            XGetErrorText(display, error->error_code, text, sizeof text);
            XLOG_DEBUG(x11_clipboard_log, "X error on the clipboard connection: {}", text);
            return 0;
        }
    }
    return g_previous_handler ? g_previous_handler(display, error) : 0;
}

// One property as read from the window. With format 32, bytes holds native longs, so three atoms
// take 24 bytes where long has 8, not the 12 bytes sent over the wire.
struct PropertyData {
    Atom type = None;
    int format = 0;
    Bytes bytes;
};

} // namespace

// The state behind the clipboard object. It stays at one heap address because the server thread
// keeps a raw pointer to it until it is joined.
struct X11Clipboard::Impl {
    Display* display = nullptr;
    Window window = None;
    Atom clipboard = None;
    Atom targets = None;
    Atom incr = None;
    Atom property = None;
    int stop_fd = -1;
    std::thread server;

    // Guards the connection and the offer; the server thread and readers share both.
    std::mutex mutex;
    // Emptied whenever owner turns false, so content lost to another program is not kept in
    // memory.
    clipboard::Offer offer;
    // What this side last learned, which can lag behind the server while a SelectionClear is still
    // queued. It gates serving; read() asks the server instead.
    bool owner = false;

    // Creates the atom if the server does not know it yet. The copy into a string supplies the
    // terminating null a string_view may lack.
    Atom atom(std::string_view name) { return XInternAtom(display, std::string(name).c_str(), False); }
    std::string atom_name(Atom a)
    {
        // An atom the server does not know yields null here and so an empty name; the X error
        // itself goes to on_x_error.
        char* name = XGetAtomName(display, a);
        if (!name)
            return {};
        std::string out(name);
        XFree(name);
        return out;
    }

    void serve_loop();
    void drain();
    void handle(XEvent& event);
    void serve(const XSelectionRequestEvent& request);
    std::optional<XEvent> wait_for(const std::function<bool(const XEvent&)>& matches);
    std::optional<PropertyData> read_property(bool remove);
    std::optional<Bytes> convert(Atom target, Atom* type = nullptr);
    std::optional<rizu::ClipboardItem> read_foreign();
};

// The handler must be installed once only: a second XSetErrorHandler would return on_x_error as
// the previous handler, and errors of other connections would then call it without end.
void X11Clipboard::prepare_process()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        XInitThreads();
        g_previous_handler = XSetErrorHandler(on_x_error);
    });
}

xstd::Result<std::unique_ptr<X11Clipboard>> X11Clipboard::open()
{
    auto impl = std::make_unique<Impl>();
    // The server refuses connections for a moment when many clients come and go.
    for (int attempt = 0; attempt < 10 && !impl->display; ++attempt) {
        impl->display = XOpenDisplay(nullptr);
        if (!impl->display)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!impl->display)
        return xstd::err("Failed to open clipboard: can not connect to the X server");
    prepare_process();
    {
        // Registered before the first request below, so that errors caused by those requests are
        // already recognised as ours.
        std::lock_guard lock(g_displays_mutex);
        g_displays.push_back(impl->display);
    }
    Display* d = impl->display;
    // Never mapped: the window exists to own the selection and to receive converted data in its
    // property.
    impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Selection events arrive without being selected, but PropertyNotify does not, and without it
    // a piecewise transfer in convert() would time out.
    XSelectInput(d, impl->window, PropertyChangeMask);
    impl->clipboard = impl->atom("CLIPBOARD");
    impl->targets = impl->atom("TARGETS");
    impl->incr = impl->atom("INCR");
    impl->property = impl->atom("RIZU_CLIPBOARD_TRANSFER");
    XFlush(d);
    impl->stop_fd = eventfd(0, EFD_CLOEXEC);
    if (impl->stop_fd < 0)
        return xstd::errf("Failed to open clipboard: eventfd: {}", std::strerror(errno));
    // Moving the unique_ptr into the clipboard object leaves the Impl where it is, so the thread's
    // pointer stays valid until the destructor joins it.
    Impl* raw = impl.get();
    impl->server = std::thread([raw] { raw->serve_loop(); });
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(impl)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

X11Clipboard::~X11Clipboard()
{
    // An eventfd takes an 8-byte integer, and a nonzero value makes it readable, which wakes the
    // thread's poll. The thread must be gone before the window and connection it uses are torn
    // down.
    const std::uint64_t one = 1;
    if (::write(m_impl->stop_fd, &one, sizeof one) < 0)
        XLOG_ERROR(x11_clipboard_log, "stopping the clipboard thread: {}", std::strerror(errno));
    if (m_impl->server.joinable())
        m_impl->server.join();
    close(m_impl->stop_fd);
    XDestroyWindow(m_impl->display, m_impl->window);
    // Closing comes before the lock and the erase: it still flushes and syncs, and an error that
    // turns up then makes on_x_error take the mutex and look for this display.
    XCloseDisplay(m_impl->display);
    std::lock_guard lock(g_displays_mutex);
    std::erase(g_displays, m_impl->display);
}

void X11Clipboard::Impl::serve_loop()
{
    pthread_setname_np(pthread_self(), "rizu-clipboard");
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
        {
            // Held only while draining. Keeping it across the poll would block readers and writers
            // for as long as the clipboard is idle.
            std::lock_guard lock(mutex);
            drain();
        }
        // Readers and writers drain what their round trips pulled into
        // Xlib's queue before they let go of the connection: whatever is
        // left arrives on the socket, and the thread sleeps until it does.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            return;
    }
}

// Needs the mutex held. XPending also flushes requests and reads the socket, so events not yet in
// Xlib's queue are handled too.
void X11Clipboard::Impl::drain()
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

void X11Clipboard::Impl::handle(XEvent& event)
{
    switch (event.type) {
    case SelectionRequest: serve(event.xselectionrequest); break;
    case SelectionClear:
        // Another program took the selection.
        if (event.xselectionclear.selection == clipboard) {
            owner = false;
            offer.clear();
        }
        break;
    default: break;
    }
}

// Answers one request by writing the data into the requestor's property and then notifying it.
// Runs with the mutex held, on the server thread or on whichever thread is waiting in wait_for().
void X11Clipboard::Impl::serve(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None tells the requestor it was refused. It stays that way when we are not the owner, the
    // target is not offered or the content is too large.
    reply.property = None;
    // Old clients name no property: the target doubles as one.
    const Atom property = request.property == None ? request.target : request.property;
    if (owner && request.selection == clipboard) {
        if (request.target == targets) {
            // Format 32 data is passed as longs, which is what Atom is. TARGETS itself leads the
            // list, so an offer of two entries is announced as three atoms.
            std::vector<Atom> list{targets};
            for (const auto& [name, bytes] : offer)
                list.push_back(atom(name));
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.property = property;
        } else {
            const std::string wanted = atom_name(request.target);
            auto it = std::find_if(offer.begin(), offer.end(), [&](const auto& o) { return o.first == wanted; });
            // Request sizes count 4-byte units, and the 1024 bytes taken off leave room for the
            // request's header. With a maximum of 65535 units the limit is 65535 * 4 - 1024 =
            // 261116 bytes. The extended size is 0 where the server lacks it, hence the max.
            // Content is sent in one request, so anything larger is refused.
            const long limit = std::max(XExtendedMaxRequestSize(display), XMaxRequestSize(display)) * 4 - 1024;
            if (it != offer.end() && static_cast<long>(it->second.size()) <= limit) {
                XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                                it->second.data(), static_cast<int>(it->second.size()));
                reply.property = property;
            } else if (it != offer.end()) {
                XLOG_ERROR(x11_clipboard_log, "clipboard content of {} bytes is too large to hand over", it->second.size());
            }
        }
    }
    // Sent on every path, refusals included, so the requestor need not wait for its own timeout.
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

// Returns the first event that matches, or nothing once conversion_timeout has passed. Needs the
// mutex held, since it reads the shared connection and handles the other events itself.
std::optional<XEvent> X11Clipboard::Impl::wait_for(const std::function<bool(const XEvent&)>& matches)
{
    // A fixed point in time, so a stream of unrelated events does not restart the wait each time
    // the queue runs empty.
    const auto deadline = std::chrono::steady_clock::now() + conversion_timeout;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (matches(event))
                return event;
            // Keep answering others meanwhile, ourselves included.
            handle(event);
        }
        // Truncated to whole milliseconds: with less than one left this is 0 and the wait ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // The result is not needed: after data, a timeout or a signal the loop checks the queue
        // and the deadline again.
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// A property that does not exist gives a result of type None with no bytes; nothing is returned
// only when the request itself fails.
std::optional<PropertyData> X11Clipboard::Impl::read_property(bool remove)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is large enough to take the whole property at once. The server deletes it only
    // when no bytes remain unread, and convert() relies on that deletion.
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, remove ? True : False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success)
        return std::nullopt;
    PropertyData out;
    out.type = type;
    out.format = format;
    // 32-bit items arrive as longs.
    const std::size_t item_size = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    if (data) {
        out.bytes.assign(data, data + count * item_size);
        XFree(data);
    }
    return out;
}

// Asks the owner for one target and returns its bytes, or nothing if it refuses, falls silent or
// breaks off. If type is given, it receives the type of the data, for pieces that of the content
// and not INCR.
std::optional<Bytes> X11Clipboard::Impl::convert(Atom target, Atom* type)
{
    // Clears what an abandoned earlier transfer may have left, so it cannot be taken for this
    // answer.
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    auto notify = wait_for([&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.target == target;
    });
    if (!notify) {
        XLOG_ERROR(x11_clipboard_log, "the clipboard's owner did not answer for {}", atom_name(target));
        return std::nullopt;
    }
    if (notify->xselection.property == None)
        return std::nullopt;
    // For INCR content this deletion is also the signal to send the first piece.
    auto data = read_property(true);
    if (!data)
        return std::nullopt;
    if (type)
        *type = data->type;
    if (data->type != incr)
        return std::move(data->bytes);

    // Large content comes in pieces: each deletion asks for the next, an empty one ends it.
    XFlush(display);
    Bytes all;
    for (;;) {
        // Each piece gets a fresh timeout, so a long transfer may take far more than two seconds
        // in all. The state test skips the events caused by our own deletions.
        auto piece = wait_for([&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                   e.xproperty.state == PropertyNewValue;
        });
        if (!piece) {
            XLOG_ERROR(x11_clipboard_log, "the clipboard's owner stopped sending {}", atom_name(target));
            return std::nullopt;
        }
        auto chunk = read_property(true);
        XFlush(display);
        if (!chunk)
            return std::nullopt;
        if (chunk->bytes.empty())
            break;
        all.insert(all.end(), chunk->bytes.begin(), chunk->bytes.end());
        if (type)
            *type = chunk->type;
    }
    return all;
}

std::optional<rizu::ClipboardItem> X11Clipboard::Impl::read_foreign()
{
    Atom type = None;
    auto list = convert(targets, &type);
    // Any other type would be misread as a list of atoms.
    if (!list || type != XA_ATOM)
        return std::nullopt;
    std::vector<std::string> names;
    const std::size_t count = list->size() / sizeof(long);
    for (std::size_t i = 0; i < count; ++i) {
        long value = 0;
        // Copied out because the byte buffer is not typed as longs; 24 bytes hold three atoms
        // where long has 8.
        std::memcpy(&value, list->data() + i * sizeof(long), sizeof(long));
        if (value != 0)
            names.push_back(atom_name(static_cast<Atom>(value)));
    }
    // Each fetch is a full conversion, so only the targets read_item() asks for are transferred.
    return clipboard::read_item(names, [&](std::string_view name) { return convert(atom(name)); });
}

std::optional<rizu::ClipboardItem> X11Clipboard::read()
{
    std::lock_guard lock(m_impl->mutex);
    std::optional<rizu::ClipboardItem> item;
    // The server is asked because the owner flag may be out of date. With no owner at all the
    // result stays empty.
    if (XGetSelectionOwner(m_impl->display, m_impl->clipboard) == m_impl->window) {
        // Our own copy is read from memory, by the same rules.
        std::vector<std::string> names;
        for (const auto& [name, bytes] : m_impl->offer)
            names.push_back(name);
        item = clipboard::read_item(names, [&](std::string_view name) -> std::optional<Bytes> {
            for (const auto& [offered, bytes] : m_impl->offer) {
                if (offered == name)
                    return bytes;
            }
            return std::nullopt;
        });
    } else if (XGetSelectionOwner(m_impl->display, m_impl->clipboard) != None) {
        item = m_impl->read_foreign();
    }
    m_impl->drain();
    return item;
}

void X11Clipboard::write(rizu::ClipboardItem item)
{
    // Built before locking, as it may encode a PNG, and requests should not wait for that.
    auto offer = clipboard::offer_for(item);
    std::lock_guard lock(m_impl->mutex);
    m_impl->offer = std::move(offer);
    XSetSelectionOwner(m_impl->display, m_impl->clipboard, m_impl->window, CurrentTime);
    // XSetSelectionOwner reports no result, so only asking again shows whether the selection is
    // ours.
    m_impl->owner = XGetSelectionOwner(m_impl->display, m_impl->clipboard) == m_impl->window;
    if (!m_impl->owner) {
        XLOG_ERROR(x11_clipboard_log, "Failed to open clipboard: the X server did not hand over the selection");
        m_impl->offer.clear();
    }
    XFlush(m_impl->display);
    m_impl->drain();
}

} // namespace rizu_linux
