/*
 * Lets one program at a time own a data folder, and lets a later start bring the owner's window to
 * the front. A file lock decides the role; a local socket named after the folder carries the
 * request. claim comes first; a Second then calls ask_owner_to_activate, which may still make it
 * the Owner, and an Owner calls serve once a window is open. The serving thread passes requests
 * over a channel to a foreground task that activates the window. Thread and quit callback point at
 * State, which is on the heap and so stays put when SingleInstance is moved.
 */
#include "vovud-ai-chat/launch/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "rizu/app.hpp"
#include "rizu/channel.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view instance_target = "vovud_ai_chat::single_instance";
// Both sides compare the whole line, newline included, so a change to either text must reach both
// programs.
constexpr std::string_view activate_request = "activate\n";
constexpr std::string_view activate_answer = "ok\n";
// How long a later start keeps trying to reach an owner that is still starting.
constexpr auto reach_limit = std::chrono::seconds(10);

// Owns one descriptor and closes it on destruction. It can be moved but not copied, so no
// descriptor is closed twice; -1 means none, while 0 is a valid descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// An abstract socket name: no file to leave behind, no path length limit to
// meet. The user id keeps users apart; the folder's hash keeps folders apart.
sockaddr_un socket_address(const fs::path& data_dir, socklen_t& length)
{
    // Owner and later start must arrive at the same name, so different spellings of one folder,
    // such as "a/../data" and "data", are resolved first.
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(data_dir, ec);
    if (ec)
        canonical = data_dir;
    // For user 1000 the name has 35 bytes: 19 up to the second number and 16 hex digits. Even a
    // ten-digit user id gives 41, well within sun_path.
    const std::string name = fmt::format("vovud-ai-chat-{}-{:016x}", ::geteuid(),
                                         std::hash<std::string>{}(canonical.string()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length must be exact: in the abstract namespace the bytes it covers are the name, so
    // passing the full struct size would make trailing zeros part of it. The 35-byte name gives 2
    // + 1 + 35 = 38.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE could end the
        // program. A send may take part of the text, hence the loop.
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until a newline, the peer's end or `limit`.
std::string read_line(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    // One deadline covers the whole line, so a peer that sends byte by byte cannot stretch the
    // wait. On timeout the partial text is returned and fails the caller's comparison.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (line.size() < 64 && line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        // Leaving here also keeps a negative timeout from poll, which would take it as waiting
        // forever.
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
}

// Abstract sockets have no file permissions, so both ends compare user ids. A failed lookup counts
// as another user.
bool same_user(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

rizu::Task<void> nothing_left() { co_return; }

// Runs on the foreground executor, where the window may be touched. The received number carries no
// meaning; its arrival is the request.
rizu::Task<void> activate_on_request(rizu::mpsc::Receiver<int> requests, rizu::WindowHandle window, rizu::AsyncApp cx)
{
    while (co_await requests.recv()) {
        XLOG_INFO(instance_target, "another start on this data folder: bringing the window to the front");
        rizu::log_err(cx.update_window(window, [](rizu::Window& w, rizu::App&) { w.platform_window().activate(); }));
    }
}

} // namespace

struct SingleInstance::State {
    Role role = Role::Owner;
    fs::path data_dir;
    // Holding this descriptor open is what holds the folder; closing it gives the folder up.
    Fd lock;
    Fd listener;
    Fd stop_read;
    Fd stop_write;
    std::thread thread;

    // The thread has to be joined before the members go: it uses the descriptors, and destroying a
    // joinable std::thread ends the program.
    ~State() { stop(); }

    // Takes the folder's lock when no other program holds it.
    xstd::Result<void> try_own();
    // No more requests are served.
    void stop();

    void serve_loop(rizu::mpsc::Sender<int> sender)
    {
        for (;;) {
            pollfd fds[2] = {{listener.get(), POLLIN, 0}, {stop_read.get(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            // The stop pipe is checked ahead of the listener, so a waiting request does not delay
            // a stop.
            if (ready < 0 || fds[1].revents != 0)
                return;
            Fd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer)
                continue;
            if (!same_user(peer.get())) {
                XLOG_WARN(instance_target, "refused a request from another user");
                continue;
            }
            // Requests are served one at a time, so a silent peer can hold up the next one, or a
            // stop, for about two seconds.
            if (read_line(peer.get(), std::chrono::seconds(2)) != activate_request)
                continue;
            // Queued before the answer is written: "ok" tells the other program that the request
            // was passed on, not that the window is already in front.
            sender.send(1);
            (void)write_all(peer.get(), activate_answer);
        }
    }
};

SingleInstance::SingleInstance(std::unique_ptr<State> state) : m_state(std::move(state)) {}
SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
// Defined down here because unique_ptr needs the complete State to destroy it.
SingleInstance::~SingleInstance() = default;

// Not to be called on a moved-from object, whose state pointer is null.
SingleInstance::Role SingleInstance::role() const { return m_state->role; }

// Being Second is a success, not an error; callers tell the cases apart by role(). The folder is
// created first because the lock file lives in it.
xstd::Result<SingleInstance> SingleInstance::claim(const fs::path& data_dir)
{
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec)
        return xstd::errf("Unable to create {}: {}", data_dir.string(), ec.message());
    auto state = std::make_unique<State>();
    state->data_dir = data_dir;
    XSTD_CHECK(state->try_own());
    return SingleInstance(std::move(state));
}

// Call this only while the lock is not held. flock treats another open of the file as a rival even
// within one process, so an owner calling again would turn itself into Second.
xstd::Result<void> SingleInstance::State::try_own()
{
    const fs::path lock_path = data_dir / "instance.lock";
    Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd)
        return xstd::errf("Unable to open {}: {}", lock_path.string(), std::strerror(errno));
    int locked = -1;
    // The kernel drops the lock when the process ends, even in a crash, so a leftover
    // instance.lock does not block the next start.
    while ((locked = ::flock(fd.get(), LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) { }
    if (locked < 0) {
        if (errno != EWOULDBLOCK)
            return xstd::errf("Unable to lock {}: {}", lock_path.string(), std::strerror(errno));
        role = Role::Second;
        return {};
    }
    role = Role::Owner;
    lock = std::move(fd);
    // Listening at once: a later start that connects before the window is up
    // waits in the backlog instead of being refused.
    socklen_t length = 0;
    const sockaddr_un address = socket_address(data_dir, length);
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Failing to listen costs only the activation feature: the role stays Owner, and serve later
    // returns early for want of a listener.
    if (socket && ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::listen(socket.get(), 8) == 0)
        listener = std::move(socket);
    else
        XLOG_WARN(instance_target, "later starts cannot reach this one: {}", std::strerror(errno));
    return {};
}

// Runs from the quit callback and again from the destructor; the second call finds no thread to
// join. The thread is joined before the listener closes because it polls that descriptor. The
// folder's lock stays held until State is destroyed.
void SingleInstance::State::stop()
{
    if (thread.joinable()) {
        const char stop = 'x';
        while (::write(stop_write.get(), &stop, 1) < 0 && errno == EINTR) { }
        thread.join();
    }
    listener.reset();
}

// Meant for a Second. Returns Second when the owner answered and Owner when the folder became free
// and this program took it. Once a connection is made its outcome is final; only failed connects
// are retried, every 50 ms for about ten seconds.
xstd::Result<SingleInstance::Role> SingleInstance::ask_owner_to_activate()
{
    socklen_t length = 0;
    const sockaddr_un address = socket_address(m_state->data_dir, length);
    const auto deadline = std::chrono::steady_clock::now() + reach_limit;
    for (;;) {
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd)
            return xstd::errf("Unable to open a socket: {}", std::strerror(errno));
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            if (!same_user(fd.get()))
                return xstd::err("The program holding the data folder belongs to another user");
            if (!write_all(fd.get(), activate_request))
                return xstd::err("The running program closed the connection");
            if (read_line(fd.get(), std::chrono::seconds(5)) == activate_answer)
                return Role::Second;
            return xstd::err("The running program did not answer");
        }
        // Saved now, since try_own makes system calls that can overwrite errno before the message
        // below is built.
        const int refused = errno;
        // The owner may be quitting (it stops listening first), or still
        // starting (it has the lock but not yet its socket).
        XSTD_CHECK(m_state->try_own());
        if (m_state->role == Role::Owner)
            return Role::Owner;
        if (std::chrono::steady_clock::now() >= deadline)
            return xstd::errf("Unable to reach the running program: {}", std::strerror(refused));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void SingleInstance::serve(rizu::App& app)
{
    // Does nothing for a Second, without a listener, or when already serving, so a repeated call
    // starts no second thread.
    if (m_state->role != Role::Owner || !m_state->listener || m_state->thread.joinable())
        return;
    const auto windows = app.windows();
    // Must be called after a window has opened; requests go to the first window in the list.
    if (windows.empty())
        return;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        XLOG_WARN(instance_target, "later starts cannot reach this one: {}", std::strerror(errno));
        return;
    }
    m_state->stop_read = Fd(pipe_fds[0]);
    m_state->stop_write = Fd(pipe_fds[1]);
    auto [sender, receiver] = rizu::mpsc::unbounded<int>();
    app.foreground_executor()
        .spawn(activate_on_request(std::move(receiver), windows.front(), app.to_async()))
        .detach();
    m_state->thread = std::thread([state = m_state.get(), sender = std::move(sender)]() mutable {
        state->serve_loop(std::move(sender));
    });
    // A start while this one quits must not be told it was activated: it
    // waits for the folder's lock instead.
    app.on_app_quit([state = m_state.get()](rizu::App&) {
           // Holds a bare State pointer, so the SingleInstance has to outlive the app's quit
           // callbacks.
           state->stop();
           return nothing_left();
       })
        .detach();
}

} // namespace vovud_ai_chat::app
