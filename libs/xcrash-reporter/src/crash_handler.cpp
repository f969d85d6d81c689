#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "default-http-client/curl_calls.hpp"
#include "transport.hpp"
#include "xstd/panic_message.hpp"

namespace xcrash_reporter::detail {

namespace crash_handler_detail {

struct Published {
    std::string event_prefix;
    std::string envelope_header;
};

// Replaced whole on every scope change. The handler may be reading an
// earlier one, so the last few stay alive: freeing each when it is replaced
// would let a crash read freed memory, keeping all of them grows the process
// with every breadcrumb.
std::atomic<const Published*> published{nullptr};
constexpr std::size_t kept_scopes = 8;
std::mutex retiring;
std::unique_ptr<const Published> retired_scopes[kept_scopes];
std::size_t next_retired = 0;
std::string crash_dir;
int wake_pipe[2] = {-1, -1};
int ack_pipe[2] = {-1, -1};

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

const char* signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    }
    return "SIGNAL";
}

// Appends into a fixed buffer with async-signal-safe code only.
struct Writer {
    char* data;
    std::size_t capacity;
    std::size_t size = 0;

    void add(const char* text, std::size_t n)
    {
        if (size + n > capacity)
            n = capacity - size;
        std::memcpy(data + size, text, n);
        size += n;
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    // As a JSON string's content; bytes past ASCII become "?", since a cut
    // message may end inside a character.
    void add_escaped(const char* text)
    {
        for (; *text; ++text) {
            const auto c = static_cast<unsigned char>(*text);
            if (c == '"' || c == '\\') {
                const char pair[2] = {'\\', static_cast<char>(c)};
                add(pair, 2);
            } else if (c < 0x20) {
                add("\\u00");
                add_unsigned(c, 2, 16);
            } else if (c >= 0x80) {
                add("?");
            } else {
                add(text, 1);
            }
        }
    }
    void add_unsigned(unsigned long long value, int min_digits = 1, int base = 10)
    {
        char digits[32];
        int n = 0;
        do {
            const int d = static_cast<int>(value % static_cast<unsigned>(base));
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            value /= static_cast<unsigned>(base);
        } while (value > 0 || n < min_digits);
        while (n > 0)
            add(&digits[--n], 1);
    }
};

char report_buffer[256 * 1024];
char path_buffer[4096];

void on_fatal_signal(int sig, siginfo_t*, void*)
{
    static std::atomic<bool> entered{false};
    const Published* scope = published.load();
    if (!entered.exchange(true) && scope && wake_pipe[1] >= 0) {
        char id[32];
        unsigned char random[16]{};
        if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
            random[0] = static_cast<unsigned char>(::getpid());
        for (int i = 0; i < 16; ++i) {
            static constexpr char hex[] = "0123456789abcdef";
            id[2 * i] = hex[random[i] >> 4];
            id[2 * i + 1] = hex[random[i] & 0xf];
        }
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);

        Writer w{report_buffer, sizeof report_buffer};
        w.add("{\"event_id\":\"");
        w.add(id, 32);
        w.add("\",");
        w.add(scope->envelope_header.c_str() + 1);
        w.add("\n{\"type\":\"event\"}\n");
        w.add(scope->event_prefix.c_str());
        w.add(",\"event_id\":\"");
        w.add(id, 32);
        w.add("\",\"timestamp\":");
        w.add_unsigned(static_cast<unsigned long long>(now.tv_sec));
        w.add(".");
        w.add_unsigned(static_cast<unsigned long long>(now.tv_nsec / 1000000), 3);
        w.add(",\"exception\":{\"values\":[{\"type\":\"");
        w.add(signal_name(sig));
        w.add("\",\"value\":\"");
        // A panic says why before it aborts.
        if (const char* message = xstd::panic_message(); sig == SIGABRT && message) {
            w.add_escaped(message);
        } else {
            w.add("Fatal signal ");
            w.add(signal_name(sig));
        }
        w.add("\",\"mechanism\":{\"type\":\"signalhandler\",\"handled\":false,\"meta\":{\"signal\":{\"number\":");
        w.add_unsigned(static_cast<unsigned long long>(sig));
        w.add(",\"name\":\"");
        w.add(signal_name(sig));
        w.add("\"}}},\"stacktrace\":{\"frames\":[");
        void* frames[64];
        // Warmed up at installation, so it does not load anything here.
        const int count = ::backtrace(frames, 64);
        for (int i = count - 1; i >= 0; --i) {
            w.add("{\"instruction_addr\":\"0x");
            w.add_unsigned(reinterpret_cast<std::uintptr_t>(frames[i]), 1, 16);
            w.add(i ? "\"}," : "\"}");
        }
        w.add("]}}]}}\n");

        Writer p{path_buffer, sizeof path_buffer - 1};
        p.add(crash_dir.c_str());
        p.add("/");
        p.add(id, 32);
        p.add(".envelope");
        path_buffer[p.size] = '\0';
        const int fd = ::open(path_buffer, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < w.size) {
                const auto n = ::write(fd, report_buffer + done, w.size - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
            // The sender thread gets two seconds; what it cannot send goes at the next start.
            if (::write(wake_pipe[1], id, sizeof id) == static_cast<ssize_t>(sizeof id)) {
                pollfd ack{ack_pipe[0], POLLIN, 0};
                ::poll(&ack, 1, 2000);
            }
        }
    }
    // The handler was reset on entry: the signal now does what it would have.
    ::raise(sig);
}

void watch(Options options, int wake, int ack)
{
    // libcurl is opened now, while nothing has crashed: loading it from a
    // crashing process could wait on a lock the failed thread holds.
    [[maybe_unused]] const auto& loaded = default_http_client::curl_calls();
    char id[32];
    for (;;) {
        std::size_t got = 0;
        while (got < sizeof id) {
            const auto n = ::read(wake, id + got, sizeof id - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Its ends are closed here, not by a later set-up: a number
                // closed under this read could be handed to that set-up's pipe.
                ::close(wake);
                ::close(ack);
                return;
            }
            got += static_cast<std::size_t>(n);
        }
        const auto path = options.crash_dir / (std::string(id, sizeof id) + ".envelope");
        std::ifstream in(path, std::ios::binary);
        std::string envelope((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (send_envelope(options, envelope, nullptr, 1800)) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        [[maybe_unused]] auto n = ::write(ack, "x", 1);
    }
}

} // namespace crash_handler_detail

using namespace crash_handler_detail;

void publish_crash_scope(std::string event_prefix, std::string envelope_header)
{
    std::lock_guard lock(retiring);
    const Published* previous = published.exchange(new Published{std::move(event_prefix), std::move(envelope_header)});
    retired_scopes[next_retired].reset(previous);
    next_retired = (next_retired + 1) % kept_scopes;
}

void install_crash_handler(const Options& options)
{
    if (options.crash_dir.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(options.crash_dir, ec);
    crash_dir = options.crash_dir.string();
    // A second set-up (a forked child, a test) gets a sender of its own; the
    // earlier sender sees its pipe end and closes the ends it reads and acks on.
    for (int* fd : {&wake_pipe[1], &ack_pipe[0]})
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    wake_pipe[0] = ack_pipe[1] = -1;
    if (::pipe2(wake_pipe, O_CLOEXEC) != 0 || ::pipe2(ack_pipe, O_CLOEXEC) != 0)
        return;
    std::thread(watch, options, wake_pipe[0], ack_pipe[1]).detach();

    void* warm[4];
    (void)::backtrace(warm, 4);
    // A stack overflow still gets a stack to report from.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action { };
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : fatal_signals)
        ::sigaction(sig, &action, nullptr);
}

} // namespace xcrash_reporter::detail
