/*
 * Runs HTTP exchanges on one I/O thread with libcurl's multi interface. Other threads put commands
 * (Start, Cancel, Resume) in a queue and wake the thread; run() takes the queue, lets libcurl
 * work, finishes what is done and sleeps until the next event or deadline. A Transfer is the
 * meeting point: libcurl's callbacks fill its head and body chunks and empty its upload chunks,
 * while callers read and write them under its mutex and leave wakers there. After the library is
 * open, its handles are used on the I/O thread, or by the destructor once that thread has ended.
 */
#include "curl_engine.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "default-http-client/curl_calls.hpp"
#include "default-http-client/public_address.hpp"

namespace default_http_client::detail {

namespace {

// Reading slower than the network pauses the transfer past this much
// buffered data, and resumes it once the reader drained it below the low mark.
constexpr std::size_t high_water = 8 * 1024 * 1024;
// The wide gap to the high mark keeps a steady reader from pausing and resuming the transfer with
// every read.
constexpr std::size_t low_water = 2 * 1024 * 1024;
// The sender of a streamed request body waits while this much is queued.
constexpr std::size_t upload_high_water = 256 * 1024;

std::string request_error(std::string_view text)
{
    return fmt::format("Request error, {}", text);
}

// Adds the transfer's own message in brackets when it says more than the general text for the
// code. Line ends are cut first, or a message that differs by a newline alone would be repeated.
std::string curl_error_text(CURLcode code, const char* buffer)
{
    std::string text = curl().curl_easy_strerror(code);
    if (buffer && *buffer) {
        std::string detail(buffer);
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
            detail.pop_back();
        if (detail != text)
            text += fmt::format(" ({})", detail);
    }
    return text;
}

// A response that libcurl goes on from: an interim 1xx, or a redirect it will
// follow (or fail on, past the limit).
bool is_intermediate(const Transfer& t)
{
    // A 302 with a Location is intermediate while redirects are followed. Without following, the
    // same 302 is the final answer and its head goes to the caller.
    long status = 0;
    curl().curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200)
        return true;
    // libcurl follows any 3xx but 304 that names a Location.
    return t.follows_redirects && status >= 300 && status < 400 && status != 304 && t.collecting.contains("Location");
}

http_client::Version version_of(long v)
{
    switch (v) {
    case CURL_HTTP_VERSION_1_0:
        return http_client::Version::Http10;
    case CURL_HTTP_VERSION_2_0:
        return http_client::Version::Http2;
    case CURL_HTTP_VERSION_3:
        return http_client::Version::Http3;
    default:
        return http_client::Version::Http11;
    }
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Headers that identify the user to a provider. libcurl keeps Authorization
// and Cookie to the first host, but sends every other custom header on.
bool is_credential_header(std::string_view name)
{
    // The names must stay in lower case: only the header's own letters are lowered before
    // comparing.
    static constexpr std::string_view names[] = {"authorization", "proxy-authorization", "cookie",
                                                 "x-api-key",     "x-goog-api-key",      "api-key"};
    return std::any_of(std::begin(names), std::end(names), [&](std::string_view n) {
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

// Scheme, host and port of `url`, or of `location` taken relative to it.
std::optional<std::string> origin_of(const std::string& url, const std::string* location)
{
    CURLU* u = curl().curl_url();
    if (!u)
        return std::nullopt;
    std::optional<std::string> origin;
    // Setting a second URL on the same handle resolves it against the first, which is how a
    // relative Location gets its scheme and host.
    if (curl().curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        (!location || curl().curl_url_set(u, CURLUPART_URL, location->c_str(), 0) == CURLUE_OK)) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // The default port is filled in and the host lowered, so an http URL without a port equals
        // one that names port 80, and letter case makes no difference.
        if (curl().curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl().curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl().curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            std::string h(host);
            std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
            origin = fmt::format("{}://{}:{}", scheme, h, port);
        }
        curl().curl_free(scheme);
        curl().curl_free(host);
        curl().curl_free(port);
    }
    curl().curl_url_cleanup(u);
    return origin;
}

// Whether a transfer restricted to public addresses may talk to `ip`:`port`.
bool may_reach(const Transfer& t, const std::string& ip, long port)
{
    if (is_public_address(ip))
        return true;
    const auto& test_port = t.request.public_test_port;
    return test_port && ip == "127.0.0.1" && port == *test_port;
}

// Opens no socket toward a local or private address: checked on the address
// resolved, for every connection the exchange opens, redirects included.
curl_socket_t open_public_socket(void* user, curlsocktype, curl_sockaddr* address)
{
    auto& t = *static_cast<Transfer*>(user);
    // Stays empty for a family other than IPv4 and IPv6. Empty text is not a public address, so
    // such a socket is refused as well.
    char text[INET6_ADDRSTRLEN] = {};
    long port = -1;
    if (address->family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (address->family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    if (!may_reach(t, text, port)) {
        // Kept so that run() can name the address in the error; libcurl itself would report just a
        // failed connect.
        t.refused_address = text;
        return CURL_SOCKET_BAD;
    }
    // The close-on-exec flag keeps the socket from leaking into programs the application starts.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Checked again before each request goes out: a pooled or multiplexed
// connection was not opened through the check above.
int check_public_peer(void* user, char* primary_ip, char*, int primary_port, int)
{
    auto& t = *static_cast<Transfer*>(user);
    const std::string ip = primary_ip ? primary_ip : "";
    if (may_reach(t, ip, primary_port))
        return CURL_PREREQFUNC_OK;
    t.refused_address = ip;
    return CURL_PREREQFUNC_ABORT;
}

// The engines whose I/O threads may run, for the exit handler. Never
// destroyed: the handler may run after static destructors.
struct LiveEngines {
    // Taken before an engine's own m_mutex wherever both are needed; the opposite order could
    // deadlock with the exit handler.
    std::mutex mutex;
    std::vector<CurlEngine*> engines;
};

LiveEngines& live_engines()
{
    static auto* live = new LiveEngines;
    return *live;
}

} // namespace

// Stops and joins the I/O thread of each listed engine but leaves the engines themselves intact. A
// destructor that runs later finds its thread already joined and just clears up.
void stop_live_engines()
{
    LiveEngines& live = live_engines();
    std::lock_guard lock(live.mutex);
    for (CurlEngine* engine : live.engines)
        engine->stop_io();
}

// A transfer holds libcurl's objects only once the library is open.
Transfer::~Transfer()
{
    // The handle goes before the list, because libcurl keeps a pointer to the header list instead
    // of copying it.
    if (easy)
        curl().curl_easy_cleanup(easy);
    if (header_list)
        curl().curl_slist_free_all(header_list);
}

CurlEngine::CurlEngine(ClientSettings settings)
    : m_settings(std::move(settings))
{
    // Registered at once, though the thread starts with the first posted command. An engine that
    // never sends anything never opens libcurl.
    LiveEngines& live = live_engines();
    std::lock_guard lock(live.mutex);
    live.engines.push_back(this);
}

CurlEngine::~CurlEngine()
{
    {
        // Under the list's lock, so that an exit meanwhile waits for this
        // thread to end instead of joining it too.
        LiveEngines& live = live_engines();
        std::lock_guard lock(live.mutex);
        std::erase(live.engines, this);
        stop_io();
    }
    // The thread has ended, so m_running and m_commands are used without their lock from here on.
    // Handles leave the multi handle before it is cleaned up, and waiting callers are woken with
    // this error.
    const xstd::Error shut_down(request_error("the HTTP client was shut down"));
    for (auto& [easy, transfer] : m_running) {
        curl().curl_multi_remove_handle(m_multi, easy);
        finish(transfer, shut_down);
    }
    m_running.clear();
    // Requests posted after the thread's last turn never started: they end
    // the same way, or their waiters would wait for ever.
    for (Command& command : m_commands)
        if (command.kind == CommandKind::Start)
            finish(command.transfer, shut_down);
    m_commands.clear();
    if (m_multi)
        curl().curl_multi_cleanup(m_multi);
}

// Returns at once with the shared transfer. Failures, even a missing library, arrive later as its
// head.
std::shared_ptr<Transfer> CurlEngine::start(PreparedRequest request)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    post({CommandKind::Start, transfer});
    return transfer;
}

void CurlEngine::cancel(const std::shared_ptr<Transfer>& transfer)
{
    {
        std::lock_guard lock(transfer->mutex);
        // Nothing is left to stop after an earlier cancel, after the end, or when the head is an
        // error. A successful head does not count, since its body may still be arriving.
        if (transfer->cancelled || (transfer->finished || (transfer->head && !transfer->head->has_value())))
            return;
        // Set before the command is posted, so that on_write() refuses further data even before
        // the I/O thread reaches the Cancel.
        transfer->cancelled = true;
    }
    post({CommandKind::Cancel, transfer});
}

void CurlEngine::abandon(const std::shared_ptr<Transfer>& transfer)
{
    bool cancel_now = false;
    {
        std::lock_guard lock(transfer->mutex);
        // When the head is not there yet, the exchange runs on, and check_deadlines() removes it
        // once the head has been published.
        transfer->abandoned = true;
        // The head is already there but nobody will take it.
        cancel_now = transfer->head_published;
    }
    if (cancel_now)
        cancel(transfer);
}

void CurlEngine::post(Command command)
{
    std::call_once(m_io_started, [this] { start_io(); });
    CURLM* multi = nullptr;
    std::optional<xstd::Error> unavailable;
    {
        std::lock_guard lock(m_mutex);
        // Checked and queued under one lock. open_multi() sets the error and empties the queue
        // under the same lock, so a command is either in the queue it drains or sees the error
        // here.
        unavailable = m_unavailable;
        if (!unavailable) {
            m_commands.push_back(std::move(command));
            multi = m_multi;
        }
    }
    if (unavailable) {
        // The command was not moved in this case. A Start must still be finished, or its caller
        // would wait without end; Cancel and Resume have nothing to act on.
        if (command.kind == CommandKind::Start)
            finish(command.transfer, std::move(unavailable));
        return;
    }
    // Until the thread has opened libcurl it waits on nothing: it takes the
    // queue at its first turn.
    if (multi)
        curl().curl_multi_wakeup(multi);
}

void CurlEngine::start_io()
{
    // Under the list's lock, like the exit handler that may join it.
    LiveEngines& live = live_engines();
    std::lock_guard lock(live.mutex);
    std::lock_guard own(m_mutex);
    // After stop_io() no thread may start. A request posted then stays queued until the destructor
    // fails it.
    if (!m_stop)
        m_thread = std::thread([this] { run(); });
}

std::optional<xstd::Result<std::size_t>> CurlEngine::try_read(const std::shared_ptr<Transfer>& shared,
                                                              std::span<std::uint8_t> buffer,
                                                              rizu::Waker* waker)
{
    // Gives back three kinds of result: bytes, an error, or nothing yet, in which case the waker
    // is kept for on_write() or finish(). Buffered chunks come first, so the reader gets all data
    // that arrived before it sees an error or the end, which is 0 bytes.
    Transfer& transfer = *shared;
    bool unpause = false;
    std::optional<xstd::Result<std::size_t>> result;
    {
        std::lock_guard lock(transfer.mutex);
        if (!transfer.chunks.empty()) {
            std::size_t copied = 0;
            // Fills the buffer across chunk borders. With chunks of 5 and 4 bytes and a buffer of
            // 6, it takes 5 and then 1, drops the first chunk and leaves front_offset at 1 for the
            // next read.
            while (copied < buffer.size() && !transfer.chunks.empty()) {
                auto& front = transfer.chunks.front();
                std::size_t n = std::min(buffer.size() - copied, front.size() - transfer.front_offset);
                std::memcpy(buffer.data() + copied, front.data() + transfer.front_offset, n);
                copied += n;
                transfer.front_offset += n;
                if (transfer.front_offset == front.size()) {
                    // Up to four emptied vectors are kept for on_write(), which saves it
                    // allocations.
                    if (transfer.spare.size() < 4)
                        transfer.spare.push_back(std::move(front));
                    transfer.chunks.pop_front();
                    transfer.front_offset = 0;
                }
            }
            transfer.buffered -= copied;
            // The request flag makes sure that several reads below the low mark post a single
            // Resume, as paused stays set until the I/O thread handles it.
            if (transfer.paused && !transfer.unpause_requested && transfer.buffered < low_water) {
                transfer.unpause_requested = true;
                unpause = true;
            }
            result = xstd::Result<std::size_t>(copied);
        } else if (buffer.empty()) {
            result = xstd::Result<std::size_t>(0);
        } else if (transfer.body_error) {
            result = xstd::Result<std::size_t>(std::unexpected(*transfer.body_error));
        } else if (transfer.finished || transfer.cancelled) {
            result = xstd::Result<std::size_t>(0);
        } else if (waker) {
            transfer.body_waker = std::move(*waker);
        }
    }
    // Posted after the transfer's lock is released: post() takes the engine's mutex and can end in
    // finish(), which locks the transfer again.
    if (unpause)
        post({CommandKind::Resume, shared});
    return result;
}

void CurlEngine::stop_io()
{
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Still null while the thread is opening libcurl. No wake-up is needed then, because run()
        // tests m_stop before it waits for the first time.
        multi = m_multi;
    }
    // True when no thread ever started and also on a second call, so stopping twice does no harm.
    if (!m_thread.joinable())
        return;
    if (multi)
        curl().curl_multi_wakeup(multi);
    m_thread.join();
}

// Runs on the I/O thread, so the cost of loading the library does not fall on the caller. On
// failure the reason is stored for later commands and the queued requests are finished with it.
bool CurlEngine::open_multi()
{
    std::optional<xstd::Error> error;
    if (const auto& calls = curl_calls(); !calls) {
        error = xstd::Error(calls.error()).context(request_error("the HTTP library is not available"));
    } else {
        // Exit handlers run last registered first: this one, registered
        // after libcurl set up the TLS library, runs before the TLS library's.
        static const bool exit_handler [[maybe_unused]] = std::atexit(stop_live_engines) == 0;
        CURLM* multi = curl().curl_multi_init();
        if (multi) {
            curl().curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
            // The handle is set up first and made visible under the lock after that, since post()
            // and stop_io() read it from other threads.
            std::lock_guard lock(m_mutex);
            m_multi = multi;
            return true;
        }
        error = xstd::Error(request_error("the HTTP library cannot be set up"));
    }
    std::vector<Command> queued;
    {
        std::lock_guard lock(m_mutex);
        m_unavailable = error;
        queued.swap(m_commands);
    }
    // Done without the lock, because finishing a transfer wakes its waiters and these may call
    // back into the engine.
    for (Command& command : queued)
        if (command.kind == CommandKind::Start)
            finish(command.transfer, error);
    return false;
}

void CurlEngine::run()
{
    if (!open_multi())
        return;
    for (;;) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            // Taking the whole queue in one swap keeps the lock short; commands posted while these
            // run wait for the next turn.
            commands.swap(m_commands);
        }
        for (auto& command : commands)
            execute(command);

        int running = 0;
        curl().curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl().curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The copy keeps the transfer alive after remove() drops the map's reference. The
            // result code is copied too, as libcurl's message is not valid once its handle is
            // removed.
            auto it = m_running.find(message->easy_handle);
            if (it == m_running.end())
                continue;
            auto transfer = it->second;
            CURLcode code = message->data.result;
            std::optional<xstd::Error> error;
            // Only a failed exchange counts: a host may have a private and a public address, and
            // after the first is refused the second can still succeed. The engine's own reasons
            // are tested before libcurl's text, which would report just the callback that gave up.
            if (transfer->refused_address && code != CURLE_OK)
                error = xstd::Error(request_error(
                    fmt::format("{} is a local or private address: not connected", *transfer->refused_address)));
            else if (transfer->too_large || code == CURLE_FILESIZE_EXCEEDED)
                error = xstd::Error(request_error(
                    fmt::format("the body is larger than {} bytes", transfer->request.max_body_bytes.value_or(0))));
            else if (transfer->refused_redirect)
                error = xstd::Error(request_error("a redirect to another host was not followed: the request carries a key"));
            else if (code != CURLE_OK) {
                std::string text = curl_error_text(code, transfer->error_buffer);
                // A failed connect comes without the system's reason (refused,
                // unreachable), which is what tells a person what happened.
                long os_errno = 0;
                if (code == CURLE_COULDNT_CONNECT &&
                    curl().curl_easy_getinfo(transfer->easy, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK && os_errno != 0)
                    text += fmt::format(": {}", std::strerror(static_cast<int>(os_errno)));
                error = xstd::Error(request_error(text));
            }
            remove(transfer);
            finish(transfer, std::move(error));
        }

        // libcurl answers -1 when it has no timer. The wait is then one second, which is also the
        // upper limit, and check_deadlines() may shorten it. A wake-up sent before the poll begins
        // is not lost: the poll returns at once.
        long wait_ms = 1000;
        curl().curl_multi_timeout(m_multi, &wait_ms);
        if (wait_ms < 0 || wait_ms > 1000)
            wait_ms = 1000;
        check_deadlines(Clock::now(), wait_ms);
        curl().curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    }
}

void CurlEngine::execute(Command& command)
{
    auto& transfer = command.transfer;
    switch (command.kind) {
    case CommandKind::Start:
        setup(*transfer);
        // setup() leaves the handle null on failure, and the request ends here instead of hanging.
        if (!transfer->easy) {
            finish(transfer, xstd::Error(request_error("cannot create a transfer")));
            return;
        }
        // Both clocks start now, when the I/O thread takes the request up, not when the caller
        // posted it.
        transfer->started = transfer->last_activity = Clock::now();
        if (curl().curl_multi_add_handle(m_multi, transfer->easy) != CURLM_OK) {
            finish(transfer, xstd::Error(request_error("cannot start a transfer")));
            return;
        }
        m_running.emplace(transfer->easy, transfer);
        return;
    case CommandKind::Cancel:
        // A transfer may have ended while its Cancel was queued; it is then no longer in the map
        // and nothing happens.
        if (m_running.contains(transfer->easy)) {
            remove(transfer);
            finish(transfer, std::nullopt);
        }
        return;
    case CommandKind::Resume:
        if (m_running.contains(transfer->easy)) {
            int still_paused = 0;
            {
                std::lock_guard lock(transfer->mutex);
                // A Resume can come from the reader or from the upload side. Receiving goes on
                // only if the reader asked for it, and sending only if there are bytes or the end
                // to pass on.
                if (transfer->unpause_requested) {
                    transfer->paused = false;
                    transfer->unpause_requested = false;
                    transfer->last_activity = Clock::now();
                }
                if (transfer->upload_paused && (transfer->upload_buffered > 0 || transfer->upload_ended))
                    transfer->upload_paused = false;
                // The pause call sets both directions at once, so the one that must stay paused is
                // named again. The flags are stored before the call because a callback inside it
                // may pause afresh.
                still_paused = (transfer->paused ? CURLPAUSE_RECV : 0) | (transfer->upload_paused ? CURLPAUSE_SEND : 0);
            }
            // May call on_write and on_read right here.
            curl().curl_easy_pause(transfer->easy, still_paused);
        }
        return;
    }
}

// Turns the prepared request into libcurl options. The handle points into the transfer (error
// buffer, body, callback data), so the transfer must stay at its address for as long as the handle
// exists.
void CurlEngine::setup(Transfer& t)
{
    CURL* easy = curl().curl_easy_init();
    if (!easy)
        return;
    t.easy = easy;
    const auto& r = t.request;
    curl().curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl().curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error_buffer);
    // Keeps libcurl from using signals, which suits a process with several threads.
    curl().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Without this, a proxy's answer to CONNECT would reach on_header() and could be taken for the
    // response head.
    curl().curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(m_settings.pool_idle_timeout.count()));
    curl().curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl().curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
    if (!m_settings.ca_file.empty())
        curl().curl_easy_setopt(easy, CURLOPT_CAINFO, m_settings.ca_file.c_str());

    if (r.public_addresses_only) {
        curl().curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_public_socket);
        curl().curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &t);
        // Without the second check a reused connection would go unchecked:
        // no transfer rather than an unchecked one.
        if (curl().curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &check_public_peer) != CURLE_OK ||
            curl().curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t) != CURLE_OK) {
            // Clearing the pointer as well keeps the destructor from freeing the handle a second
            // time.
            curl().curl_easy_cleanup(easy);
            t.easy = nullptr;
            return;
        }
    }
    // libcurl applies this limit to the length a server announces.
    if (r.max_body_bytes)
        curl().curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*r.max_body_bytes));
    t.carries_credentials = std::any_of(r.headers.begin(), r.headers.end(),
                                        [](const auto& h) { return is_credential_header(h.first); });
    // Without a limit in the request, redirects are not followed and the 3xx response goes to the
    // caller as it is.
    if (r.max_redirects) {
        t.follows_redirects = true;
        curl().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl().curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(*r.max_redirects));
    }

    // HEAD needs its own option: with just the method name replaced, libcurl would wait for a body
    // that never comes.
    if (r.method == "HEAD") {
        curl().curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (r.method == "GET" && !r.has_body && !r.streams_body) {
        curl().curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // A body goes out as POST data, sent again as it stands when a
        // 307 or 308 redirect asks for it; any other method name replaces POST.
        if (r.streams_body) {
            // Unknown length: sent chunked as the sender queues it.
            curl().curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
            curl().curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlEngine::on_read);
            curl().curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        } else if (r.has_body || r.method == "POST") {
            // libcurl does not copy this body. It stays valid because it belongs to the transfer's
            // request; the size is given explicitly, so zero bytes inside do not end it.
            curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        }
        if (r.method != "POST")
            curl().curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }

    // Compares without regard to case, so a caller's "user-agent" suppresses the default just as
    // "User-Agent" does.
    auto has = [&](std::string_view name) {
        return std::any_of(r.headers.begin(), r.headers.end(), [&](const auto& h) {
            return h.first.size() == name.size() &&
                   std::equal(h.first.begin(), h.first.end(), name.begin(),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
    };
    curl_slist* list = nullptr;
    for (const auto& [name, value] : r.headers) {
        // "Name;" is libcurl's form of a header with an empty value.
        auto line = value.empty() ? fmt::format("{};", name) : fmt::format("{}: {}", name, value);
        // The line is copied into the list, so the temporary string may go.
        list = curl().curl_slist_append(list, line.c_str());
    }
    if (!has("User-Agent"))
        list = curl().curl_slist_append(list, fmt::format("User-Agent: {}", m_settings.user_agent).c_str());
    if (!has("Accept"))
        list = curl().curl_slist_append(list, fmt::format("Accept: {}", m_settings.accept).c_str());
    // libcurl would add a form Content-Type and an Expect header of its own.
    if (!has("Content-Type"))
        list = curl().curl_slist_append(list, "Content-Type:");
    if (!has("Expect"))
        list = curl().curl_slist_append(list, "Expect:");
    // Stored for the destructor, which frees the list after the handle.
    t.header_list = list;
    curl().curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    curl().curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlEngine::on_header);
    curl().curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlEngine::on_write);
    curl().curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
}

std::size_t CurlEngine::on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    t.last_activity = Clock::now();
    // Trailers after the body do not change the head handed out.
    if (t.head_published)
        return n;
    if (line.starts_with("HTTP/")) {
        // A status line begins a new response. Headers gathered from an interim answer or a
        // redirect are dropped here and do not mix with the final ones.
        t.collecting = {};
        return n;
    }
    if (line == "\r\n" || line == "\n") {
        // The empty line ends a header block. A final head is published, while a redirect is
        // followed further unless it would carry a key elsewhere.
        if (!is_intermediate(t)) {
            publish_head(t);
        } else if (t.follows_redirects && t.carries_credentials && !stays_on_origin(t)) {
            // Aborted before libcurl sends the next request with the key on it.
            t.refused_redirect = true;
            // Returning fewer bytes than were given makes libcurl fail the transfer; run() then
            // turns the flag into the error text.
            return 0;
        }
        return n;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos)
        t.collecting.append(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return n;
}

bool CurlEngine::stays_on_origin(Transfer& t)
{
    auto location = t.collecting.get("Location");
    if (!location)
        return true;
    char* current = nullptr;
    curl().curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current);
    std::string from = current ? current : t.request.url;
    std::string to(*location);
    // The target is resolved against the current hop but compared with the first request's origin,
    // so a chain of redirects cannot drift away step by step. A URL that cannot be parsed counts
    // as elsewhere.
    auto first = origin_of(t.request.url, nullptr);
    auto next = origin_of(from, &to);
    return first && next && *first == *next;
}

void CurlEngine::publish_head(Transfer& t)
{
    long status = 0;
    long version = 0;
    curl().curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl().curl_easy_getinfo(t.easy, CURLINFO_HTTP_VERSION, &version);
    // Without an announced length the response counts as a stream: from here on the limit on
    // silence applies to it instead of the total time.
    t.streaming = !t.collecting.contains("Content-Length");
    ResponseHead head;
    head.status = static_cast<std::uint16_t>(status);
    head.version = version_of(version);
    head.headers = std::move(t.collecting);
    t.collecting = {};
    rizu::Waker waker;
    rizu::Waker upload_waker;
    {
        std::lock_guard lock(t.mutex);
        if (t.head_published)
            return;
        t.head_published = true;
        t.head.emplace(std::move(head));
        std::swap(waker, t.head_waker);
        // The sender of a request body is woken too, because upload_over() turns true with the
        // head and it may stop.
        std::swap(upload_waker, t.upload_waker);
    }
    // Wakers are swapped out under the lock and called outside it, so a woken task can lock the
    // transfer without deadlock.
    waker.wake();
    upload_waker.wake();
}

std::size_t CurlEngine::on_write(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (!t.head_published) {
        // The body of a redirect past the limit comes before libcurl's error.
        if (is_intermediate(t))
            return n;
        publish_head(t);
    }
    // A body of unannounced length is measured as it arrives.
    t.received += n;
    if (t.request.max_body_bytes && t.received > *t.request.max_body_bytes) {
        t.too_large = true;
        return 0;
    }
    rizu::Waker waker;
    {
        std::lock_guard lock(t.mutex);
        // Taking nothing tells libcurl to abort, since nobody will read the rest.
        if (t.cancelled || t.abandoned)
            return 0;
        if (t.buffered >= high_water) {
            // Nothing is stored in this case: libcurl keeps the data and delivers it again after
            // the pause. The mark is tested before adding, so the buffer may exceed it by one
            // delivery.
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        std::vector<std::uint8_t> chunk;
        if (!t.spare.empty()) {
            chunk = std::move(t.spare.back());
            t.spare.pop_back();
        }
        chunk.assign(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
        t.chunks.push_back(std::move(chunk));
        t.buffered += n;
        std::swap(waker, t.body_waker);
    }
    t.last_activity = Clock::now();
    waker.wake();
    return n;
}

// Hands queued upload bytes to libcurl across chunk borders. When the queue is empty there are
// three answers: abort if the sender failed, 0 for the end of the body, or pause until
// push_upload() or end_upload() posts a Resume.
std::size_t CurlEngine::on_read(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    std::size_t room = size * count;
    rizu::Waker waker;
    std::size_t copied = 0;
    {
        std::lock_guard lock(t.mutex);
        while (copied < room && !t.upload_chunks.empty()) {
            auto& front = t.upload_chunks.front();
            std::size_t n = std::min(room - copied, front.size() - t.upload_offset);
            std::memcpy(buffer + copied, front.data() + t.upload_offset, n);
            copied += n;
            t.upload_offset += n;
            if (t.upload_offset == front.size()) {
                t.upload_chunks.pop_front();
                t.upload_offset = 0;
            }
        }
        t.upload_buffered -= copied;
        if (copied == 0) {
            if (t.upload_error)
                return CURL_READFUNC_ABORT;
            if (t.upload_ended)
                return 0;
            t.upload_paused = true;
            std::swap(waker, t.upload_waker);
        } else if (t.upload_buffered < upload_high_water) {
            std::swap(waker, t.upload_waker);
        }
    }
    waker.wake();
    // The zero that ends a body has returned above, so having copied nothing here means that more
    // may come.
    return copied == 0 ? CURL_READFUNC_PAUSE : copied;
}

// Queues without waiting, whatever the amount. A sender that respects the limit asks
// upload_ready() first.
void CurlEngine::push_upload(const std::shared_ptr<Transfer>& transfer, std::vector<std::uint8_t> bytes)
{
    bool resume = false;
    {
        std::lock_guard lock(transfer->mutex);
        transfer->upload_buffered += bytes.size();
        transfer->upload_chunks.push_back(std::move(bytes));
        // Read under the same lock as the push. If on_read() paused before it, a Resume follows;
        // if on_read() comes later, it finds the bytes.
        resume = transfer->upload_paused;
    }
    if (resume)
        post({CommandKind::Resume, transfer});
}

void CurlEngine::end_upload(const std::shared_ptr<Transfer>& transfer, std::optional<xstd::Error> error)
{
    bool resume = false;
    {
        std::lock_guard lock(transfer->mutex);
        transfer->upload_ended = true;
        transfer->upload_error = std::move(error);
        resume = transfer->upload_paused;
    }
    if (resume)
        post({CommandKind::Resume, transfer});
}

bool CurlEngine::upload_over(Transfer& t)
{
    std::lock_guard lock(t.mutex);
    return t.head.has_value() || t.finished;
}

bool CurlEngine::upload_ready(Transfer& t, rizu::Waker* waker)
{
    std::lock_guard lock(t.mutex);
    // Also true once a head or the end is there, so a waiting sender does not hang. It has to ask
    // upload_over() to tell this from free room.
    if (t.upload_buffered < upload_high_water || t.head.has_value() || t.finished)
        return true;
    if (waker)
        t.upload_waker = std::move(*waker);
    return false;
}

void CurlEngine::remove(const std::shared_ptr<Transfer>& transfer)
{
    curl().curl_multi_remove_handle(m_multi, transfer->easy);
    // Drops the map's reference. Callers hold their own, or the transfer could vanish before
    // finish() uses it.
    m_running.erase(transfer->easy);
}

// Ends a transfer in one of two ways. Without a published head the error becomes the head; after
// one it becomes the body's error, unless the transfer was cancelled. All three wakers are called,
// since a caller may be waiting for the head, body data or upload room.
void CurlEngine::finish(const std::shared_ptr<Transfer>& t, std::optional<xstd::Error> error)
{
    rizu::Waker head_waker;
    rizu::Waker body_waker;
    rizu::Waker upload_waker;
    {
        std::lock_guard lock(t->mutex);
        // A streamed request body that failed to read is what went wrong.
        if (error && t->upload_error)
            error = *t->upload_error;
        if (!t->head_published) {
            t->head_published = true;
            if (error)
                t->head.emplace(std::unexpected(std::move(*error)));
            else
                t->head.emplace(std::unexpected(xstd::Error(request_error("the exchange ended without a response"))));
        } else if (error && !t->cancelled) {
            // Readers of a stream report the cause of a body that failed: the
            // library's error is that cause.
            t->body_error = std::move(*error).context("error decoding response body");
        }
        t->finished = true;
        std::swap(head_waker, t->head_waker);
        std::swap(body_waker, t->body_waker);
        std::swap(upload_waker, t->upload_waker);
    }
    head_waker.wake();
    body_waker.wake();
    upload_waker.wake();
}

// Collects transfers past their deadline and shortens wait_ms to the nearest one left. Streams are
// measured from their last activity, all others from their start.
void CurlEngine::check_deadlines(Clock::time_point now, long& wait_ms)
{
    std::vector<std::shared_ptr<Transfer>> expired;
    for (auto& [easy, t] : m_running) {
        (void)easy;
        bool paused;
        bool abandoned;
        {
            std::lock_guard lock(t->mutex);
            paused = t->paused;
            abandoned = t->abandoned && t->head_published;
        }
        if (abandoned) {
            expired.push_back(t);
            continue;
        }
        Clock::time_point deadline;
        if (t->head_published && t->streaming) {
            // A reader that does not read is not a silent server.
            if (paused)
                continue;
            deadline = t->last_activity + m_settings.stream_idle_timeout;
        } else {
            deadline = t->started + m_settings.total_timeout;
        }
        if (now >= deadline) {
            expired.push_back(t);
            continue;
        }
        // Rounded up by one: with 0.4 milliseconds left the cast gives 0, and the loop would spin
        // without sleeping until the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        wait_ms = std::min<long>(wait_ms, static_cast<long>(left));
    }
    // A second pass, because remove() erases from the map that the first loop walks over.
    for (auto& t : expired) {
        bool abandoned;
        {
            std::lock_guard lock(t->mutex);
            abandoned = t->abandoned;
        }
        remove(t);
        // An abandoned transfer has nobody waiting for it, so it ends without a timeout error.
        finish(t, abandoned ? std::nullopt : std::optional(xstd::Error(request_error("operation timed out"))));
    }
}

} // namespace default_http_client::detail
