/*
 * Turns errors and messages into JSON events, wraps them in envelopes and has one sender thread
 * post them with libcurl. Callers change the scope and the queue in State under its mutex, while
 * the sender posts with the mutex released, so a slow transfer does not block them. Scope changes
 * also publish a prepared event prefix for the signal handler. Closing waits for the queue to
 * drain up to a limit, then aborts the running transfer and ends the thread. The free functions
 * reach the process's client through a shared pointer with a mutex of its own.
 */
#include <execinfo.h>
#include <sys/random.h>
#include <sys/utsname.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "default-http-client/curl_calls.hpp"
#include "transport.hpp"
#include "xcrash-reporter/crash_reporter.hpp"
#include "xlog/log.hpp"

namespace xcrash_reporter {

namespace client_detail {

using nlohmann::json;

std::string_view level_name(Level level)
{
    switch (level) {
    case Level::Debug:
        return "debug";
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    case Level::Fatal:
        return "fatal";
    }
    return "error";
}

double now_seconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// backtrace lists the innermost call first, so the loop walks backwards and stops at skip. With 5
// addresses and skip 1 it emits indexes 4 down to 1, leaving out the innermost. Deeper stacks are
// cut at 64 addresses, losing the oldest calls.
json stack_frames(int skip)
{
    void* addresses[64];
    const int count = ::backtrace(addresses, 64);
    json frames = json::array();
    // Oldest call first, as the format wants.
    for (int i = count - 1; i >= skip; --i)
        frames.push_back({{"instruction_addr", fmt::format("{:#x}", reinterpret_cast<std::uintptr_t>(addresses[i]))}});
    return frames;
}

json contexts()
{
    struct utsname name { };
    json os = {{"name", "Linux"}};
    // If uname fails, the event still goes out, with the name alone.
    if (::uname(&name) == 0) {
        os["version"] = name.release;
        os["kernel_version"] = name.version;
    }
    return {{"os", os}, {"device", {{"arch", "x86_64"}}}};
}

// A unit of work for the sender. The file is empty for events captured in this run, so those exist
// in memory alone.
struct Item {
    std::string envelope;
    // A crash report file, deleted once sent.
    std::filesystem::path file;
};

} // namespace client_detail

using namespace client_detail;

// Shared by the client and the sender thread, so it outlives the client if the thread had to be
// detached.
struct Client::State {
    Options options;
    bool enabled = false;

    // Guards the tags, breadcrumbs, queue, sending and closed. The options and enabled are set
    // before the sender starts and are just read afterwards.
    std::mutex mutex;
    std::map<std::string, std::string> tags;
    std::deque<json> breadcrumbs;

    // Serves two kinds of waiter: the sender waiting for work, and close() waiting for the queue
    // to drain. That is why notifications go to all waiters.
    std::condition_variable changed;
    std::deque<Item> queue;
    // True from taking an item off the queue until its transfer ends; an empty queue alone does
    // not mean that everything went out.
    bool sending = false;
    bool closed = false;
    // Atomic because libcurl's progress callback reads it during a transfer, without the mutex.
    std::atomic<bool> abort{false};
    std::thread sender;

    // The event as far as the scope goes: release, environment, tags,
    // breadcrumbs, contexts.
    json base_event(Level level)
    {
        // Reads the tags and breadcrumbs without locking, so the caller must hold the mutex.
        json event = {
            {"platform", "native"},
            {"level", level_name(level)},
            {"release", options.release},
            {"environment", options.environment},
            {"sdk", {{"name", "vovud.crash-reporter"}, {"version", "1.0.0"}}},
            {"contexts", contexts()},
        };
        event["tags"] = json::object();
        for (const auto& [k, v] : tags)
            event["tags"][k] = v;
        event["breadcrumbs"] = {{"values", json(std::vector<json>(breadcrumbs.begin(), breadcrumbs.end()))}};
        return event;
    }

    std::string envelope_header(const std::string& id) const
    {
        return json({{"event_id", id}, {"dsn", options.dsn->to_string()}}).dump();
    }

    // Called with the mutex held, after every scope change.
    void republish_crash_scope()
    {
        // The JSON is built here because the signal handler cannot allocate. A prefix of {"a":1}
        // becomes {"a":1 and the handler continues it with ,"event_id":. The header stays whole:
        // the handler skips its opening brace and puts the event id in front.
        std::string prefix = base_event(Level::Fatal).dump();
        prefix.pop_back(); // the closing brace; the handler adds its fields
        detail::publish_crash_scope(std::move(prefix), json({{"dsn", options.dsn->to_string()}}).dump());
    }

    void enqueue(Item item)
    {
        {
            std::lock_guard lock(mutex);
            // After closing, the item is discarded; a crash report's file stays on disk for the
            // next start.
            if (closed)
                return;
            queue.push_back(std::move(item));
        }
        changed.notify_all();
    }

    void run()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(mutex);
                // The predicate also filters out wake-ups meant for close() and spurious ones.
                changed.wait(lock, [&] { return closed || !queue.empty(); });
                if (queue.empty() || abort)
                    return;
                item = std::move(queue.front());
                queue.pop_front();
                sending = true;
            }
            // Runs without the mutex, for up to 30 seconds. A failed item is not queued again: a
            // captured event is lost, while a crash report keeps its file.
            const bool sent = detail::send_envelope(options, item.envelope, &abort, 30000);
            if (sent && !item.file.empty()) {
                // The error code overload keeps a failed removal from throwing, which would end
                // the process from this thread.
                std::error_code ec;
                std::filesystem::remove(item.file, ec);
            }
            {
                std::lock_guard lock(mutex);
                sending = false;
            }
            // Lets a waiting close() check again whether the queue has drained.
            changed.notify_all();
        }
    }
};

Client::Client(Options options)
    : m_state(std::make_shared<State>())
{
    // The options must be in place before the thread starts, since it reads them without locking.
    // Without an address the constructor stops here, so code that dereferences the address is not
    // reached through this client.
    m_state->options = std::move(options);
    m_state->enabled = m_state->options.dsn.has_value();
    if (!m_state->enabled)
        return;
    // Captures the state rather than the client, which gives the thread its own share of it.
    m_state->sender = std::thread([state = m_state] { state->run(); });
    {
        std::lock_guard lock(m_state->mutex);
        m_state->republish_crash_scope();
    }
    // Reports of earlier crashes that could not be sent then.
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty range instead of an
    // exception.
    if (!m_state->options.crash_dir.empty())
        for (const auto& entry : std::filesystem::directory_iterator(m_state->options.crash_dir, ec)) {
            // The signal handler names its report files with this extension.
            if (entry.path().extension() != ".envelope")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string envelope((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!envelope.empty())
                m_state->enqueue({std::move(envelope), entry.path()});
        }
}

Client::~Client()
{
    // Waits for nothing. After an earlier close() this finds no thread to join; otherwise it ends
    // the sender, as destroying a joinable std::thread would terminate the process.
    close(std::chrono::milliseconds(0));
}

bool Client::is_enabled() const
{
    return m_state->enabled;
}

const Options& Client::options() const
{
    return m_state->options;
}

void Client::set_tag(std::string key, std::string value)
{
    if (!m_state->enabled)
        return;
    std::lock_guard lock(m_state->mutex);
    // A repeated key replaces the earlier value.
    m_state->tags[std::move(key)] = std::move(value);
    m_state->republish_crash_scope();
}

void Client::add_breadcrumb(Breadcrumb breadcrumb)
{
    if (!m_state->enabled)
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->breadcrumbs.push_back({
        {"type", breadcrumb.type},
        {"category", breadcrumb.category},
        {"message", breadcrumb.message},
        {"level", level_name(breadcrumb.level)},
        {"timestamp", breadcrumb.timestamp > 0 ? breadcrumb.timestamp : now_seconds()},
    });
    // Drops the oldest first: with a limit of 100, adding the 101st removes the first.
    while (m_state->breadcrumbs.size() > m_state->options.max_breadcrumbs)
        m_state->breadcrumbs.pop_front();
    m_state->republish_crash_scope();
}

std::optional<std::string> Client::capture_error(const xstd::Error& error)
{
    if (!m_state->enabled)
        return std::nullopt;
    const auto id = detail::new_event_id();
    std::string envelope;
    {
        std::lock_guard lock(m_state->mutex);
        json event = m_state->base_event(Level::Error);
        event["event_id"] = id;
        event["timestamp"] = now_seconds();
        // The root cause first, the outermost message last with the stack.
        json values = json::array();
        const auto& chain = error.chain();
        // The chain runs from the outermost message to the cause. For "load config" caused by
        // "open file", the values become "open file", "load config", and the stack goes on the
        // latter.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            values.push_back({{"type", "Error"}, {"value", *it}});
        values.back()["stacktrace"] = {{"frames", stack_frames(1)}};
        event["exception"] = {{"values", values}};
        envelope = detail::envelope_of(m_state->options, id, event.dump());
    }
    // Outside the block above, because enqueue takes the same non-recursive mutex.
    m_state->enqueue({std::move(envelope), {}});
    return id;
}

std::optional<std::string> Client::capture_message(std::string_view message, Level level)
{
    if (!m_state->enabled)
        return std::nullopt;
    const auto id = detail::new_event_id();
    std::string envelope;
    {
        std::lock_guard lock(m_state->mutex);
        json event = m_state->base_event(level);
        event["event_id"] = id;
        event["timestamp"] = now_seconds();
        event["message"] = {{"formatted", std::string(message)}};
        envelope = detail::envelope_of(m_state->options, id, event.dump());
    }
    m_state->enqueue({std::move(envelope), {}});
    return id;
}

bool Client::close(std::chrono::milliseconds timeout)
{
    auto& s = *m_state;
    if (!s.enabled)
        return true;
    std::unique_lock lock(s.mutex);
    // Waiting releases the mutex, so the sender can go on taking items. A zero timeout just checks
    // the present state.
    s.changed.wait_for(lock, timeout, [&] { return s.queue.empty() && !s.sending; });
    // Worked out before the queue is cleared, which would otherwise hide what was left behind.
    const bool drained = s.queue.empty() && !s.sending;
    s.closed = true;
    s.abort = true;
    // Captured events still waiting are lost here; crash reports remain as files.
    s.queue.clear();
    lock.unlock();
    s.changed.notify_all();
    // No longer joinable on a second call, which makes closing repeatable. The sender thread
    // cannot join itself, so it is detached in that case.
    if (s.sender.joinable()) {
        // A transfer stops at its next progress poll.
        if (s.sender.get_id() == std::this_thread::get_id())
            s.sender.detach();
        else
            s.sender.join();
    }
    return drained;
}

namespace detail {

std::string new_event_id()
{
    unsigned char bytes[16]{};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(bytes, &t, sizeof t);
    }
    // Two digits per byte keep the id at 32 characters: 0x0a and 0xff give "0aff".
    std::string id;
    for (unsigned char b : bytes)
        id += fmt::format("{:02x}", b);
    return id;
}

std::string envelope_of(const Options& options, const std::string& event_id, const std::string& event_json)
{
    // Three lines: envelope header, item header, event. dump() without indentation puts no line
    // breaks in the JSON, so the parts stay on their own lines. The length counts the event's
    // bytes, without the final newline.
    return fmt::format("{}\n{}\n{}\n",
                       nlohmann::json({{"event_id", event_id}, {"dsn", options.dsn->to_string()}}).dump(),
                       nlohmann::json({{"type", "event"}, {"length", event_json.size()}}).dump(), event_json);
}

namespace {
std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    // Reporting the full size tells libcurl the data was taken; a smaller number would fail the
    // transfer. Without this callback the response body would go to standard output.
    return size * count;
}
int poll_abort(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero result makes libcurl stop the transfer. The crash watcher passes null, so its
    // transfer ends by timeout at the latest.
    return abort && static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}
} // namespace

bool send_envelope(const Options& options, const std::string& envelope, const std::atomic<bool>* abort, long timeout_ms)
{
    if (!options.dsn)
        return false;
    // libcurl is opened with the first report: most runs send none.
    const auto& loaded = default_http_client::curl_calls();
    if (!loaded)
        return false;
    const auto& c = *loaded;
    CURL* easy = c.curl_easy_init();
    if (!easy)
        return false;
    const auto url = options.dsn->envelope_url();
    const auto auth =
        fmt::format("X-Sentry-Auth: Sentry sentry_version=7, sentry_key={}, sentry_client=vovud.crash-reporter/1.0.0",
                    options.dsn->public_key);
    curl_slist* headers = c.curl_slist_append(nullptr, "Content-Type: application/x-sentry-envelope");
    headers = c.curl_slist_append(headers, auth.c_str());
    c.curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    c.curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    c.curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    c.curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy the body, so the envelope must live until the transfer is done. The
    // size is passed separately, so the length is not taken from a terminating zero.
    c.curl_easy_setopt(easy, CURLOPT_POSTFIELDS, envelope.data());
    c.curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    c.curl_easy_setopt(easy, CURLOPT_USERAGENT, "vovud.crash-reporter/1.0.0");
    c.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    c.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    // Despite its name, this has to be 0 for the progress callback to be called at all.
    c.curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    c.curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, poll_abort);
    c.curl_easy_setopt(easy, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    // The options decide the proxy; "" keeps libcurl from reading the environment itself.
    const auto& proxy = options.dsn->scheme == "https" ? options.https_proxy : options.http_proxy;
    c.curl_easy_setopt(easy, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
    if (options.accept_invalid_certs) {
        c.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        c.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    const CURLcode code = c.curl_easy_perform(easy);
    long status = 0;
    c.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Freed after the transfer, since libcurl keeps using the list until then.
    c.curl_slist_free_all(headers);
    c.curl_easy_cleanup(easy);
    // libcurl reports CURLE_OK for a completed exchange even if the server answered with an error,
    // so the status is checked too: a 429 counts as not sent.
    return code == CURLE_OK && status >= 200 && status < 300;
}

} // namespace detail

// ---------------------------------------------------------------------------
// The process's client.

namespace client_detail {
std::mutex bound_mutex;
std::shared_ptr<Client> bound;
} // namespace client_detail

std::shared_ptr<Client> current_client()
{
    // Returns a shared copy, so the client stays alive for the caller even if another one is bound
    // meanwhile.
    std::lock_guard lock(bound_mutex);
    return bound;
}

void bind_client(std::shared_ptr<Client> client)
{
    std::lock_guard lock(bound_mutex);
    bound = std::move(client);
}

Guard::~Guard()
{
    // A guard that was moved from holds null and closes nothing.
    if (m_client)
        m_client->close(m_client->options().shutdown_timeout);
}

void set_machine_fingerprint(std::string_view fingerprint)
{
    if (auto client = current_client(); client && client->is_enabled())
        client->set_tag("machine_fingerprint", std::string(fingerprint));
}

void add_breadcrumb(Breadcrumb breadcrumb)
{
    if (auto client = current_client(); client && client->is_enabled())
        client->add_breadcrumb(std::move(breadcrumb));
}

void close_crash_reporting()
{
    // No check for enabled is needed, as close() returns at once for a disabled client.
    if (auto client = current_client())
        client->close(std::chrono::seconds(2));
}

} // namespace xcrash_reporter
