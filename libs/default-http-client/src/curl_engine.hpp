#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "default-http-client/default_http_client.hpp"
#include "http-client/http_message.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace default_http_client::detail {

using Clock = std::chrono::steady_clock;

// A request in the form the engine puts on the wire.
struct PreparedRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool has_body = false;
    // The body arrives through push_upload while the exchange runs.
    bool streams_body = false;
    // None: do not follow redirects.
    std::optional<std::uint32_t> max_redirects;
    // Every connection must reach a public address (see http_client::Extensions).
    bool public_addresses_only = false;
    std::optional<std::uint16_t> public_test_port;
    std::optional<std::uint64_t> max_body_bytes;
};

struct ResponseHead {
    std::uint16_t status = 0;
    http_client::Version version = http_client::Version::Http11;
    http_client::HeaderMap headers;
};

// One exchange, shared by the I/O thread and whoever waits on its head or
// reads its body. Fields under "I/O thread" are touched only there.
struct Transfer {
    ~Transfer();

    // I/O thread
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    PreparedRequest request;
    bool follows_redirects = false;
    // The request names a key or cookie: redirects stay on its origin.
    bool carries_credentials = false;
    // A redirect to another origin was refused (the transfer was aborted).
    bool refused_redirect = false;
    // The local or private address a connection was refused to.
    std::optional<std::string> refused_address;
    // Body bytes received, against request.max_body_bytes.
    std::uint64_t received = 0;
    bool too_large = false;
    http_client::HeaderMap collecting;
    bool streaming = false;
    Clock::time_point started;
    Clock::time_point last_activity;
    char error_buffer[256] = {};

    std::mutex mutex;
    // Set once: the head, or the error that ended the exchange before it.
    std::optional<xstd::Result<ResponseHead>> head;
    bool head_published = false;
    rizu::Waker head_waker;
    std::deque<std::vector<std::uint8_t>> chunks;
    // Drained chunk buffers kept for reuse: fresh large buffers cost page faults.
    std::vector<std::vector<std::uint8_t>> spare;
    std::size_t front_offset = 0;
    std::size_t buffered = 0;
    bool finished = false;
    std::optional<xstd::Error> body_error;
    rizu::Waker body_waker;
    bool paused = false;
    bool unpause_requested = false;

    // A streamed request body, filled by the sending task.
    std::deque<std::vector<std::uint8_t>> upload_chunks;
    std::size_t upload_offset = 0;
    std::size_t upload_buffered = 0;
    bool upload_ended = false;
    std::optional<xstd::Error> upload_error;
    bool upload_paused = false;
    rizu::Waker upload_waker;
    // Nobody will take the head: end the exchange once it arrives.
    bool abandoned = false;
    bool cancelled = false;
};

// The I/O thread with its multi handle; owns every running transfer. The
// thread starts, and opens libcurl, with the first request: the program's
// start pays for neither, and no caller waits for the library to load.
class CurlEngine {
public:
    explicit CurlEngine(ClientSettings settings);
    ~CurlEngine();

    const ClientSettings& settings() const { return m_settings; }
    // False before the first request and once the I/O thread was stopped (by
    // the destructor or at exit).
    bool io_running() const { return m_thread.joinable(); }

    // Starts the exchange on the I/O thread.
    std::shared_ptr<Transfer> start(PreparedRequest request);
    // Ends a transfer early (its body was dropped).
    void cancel(const std::shared_ptr<Transfer>& transfer);
    // The task waiting for the head was dropped.
    void abandon(const std::shared_ptr<Transfer>& transfer);

    // Streamed request bodies: queue bytes, then end (with an error, the
    // exchange fails with it).
    void push_upload(const std::shared_ptr<Transfer>& transfer, std::vector<std::uint8_t> bytes);
    void end_upload(const std::shared_ptr<Transfer>& transfer, std::optional<xstd::Error> error);
    // True when the sender may queue more: little is queued, or the exchange
    // has its head or has ended (then it should stop); otherwise registers
    // `waker` for when that changes.
    bool upload_ready(Transfer& transfer, rizu::Waker* waker);
    static bool upload_over(Transfer& transfer);

    // Reads body bytes; none while nothing has arrived, after registering
    // `waker` (when given) to be woken when something does.
    std::optional<xstd::Result<std::size_t>> try_read(const std::shared_ptr<Transfer>& transfer,
                                                      std::span<std::uint8_t> buffer, rizu::Waker* waker);

private:
    enum class CommandKind { Start, Cancel, Resume };
    struct Command {
        CommandKind kind;
        std::shared_ptr<Transfer> transfer;
    };

    friend void stop_live_engines();

    void post(Command command);
    void start_io();
    void run();
    // Opens libcurl and the multi handle on the I/O thread; false when either
    // failed, after ending every queued request with the error.
    bool open_multi();
    // Stops and joins the I/O thread; again, it does nothing.
    void stop_io();
    void setup(Transfer& transfer);
    void execute(Command& command);
    void finish(const std::shared_ptr<Transfer>& transfer, std::optional<xstd::Error> error);
    void remove(const std::shared_ptr<Transfer>& transfer);
    void check_deadlines(Clock::time_point now, long& wait_ms);

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user);
    static void publish_head(Transfer& transfer);
    static bool stays_on_origin(Transfer& transfer);

    ClientSettings m_settings;
    std::once_flag m_io_started;
    std::thread m_thread;

    std::mutex m_mutex;
    // Set by the I/O thread once libcurl is open.
    CURLM* m_multi = nullptr;
    // Why libcurl could not be opened: later requests end with it at once.
    std::optional<xstd::Error> m_unavailable;
    std::vector<Command> m_commands;
    bool m_stop = false;

    // I/O thread
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> m_running;
};

// Stops the I/O thread of every engine still alive. Run at exit before the
// TLS library's own exit handler: an engine that a task nobody dropped still
// holds would otherwise go on with a handshake in a torn-down library.
void stop_live_engines();

} // namespace default_http_client::detail
