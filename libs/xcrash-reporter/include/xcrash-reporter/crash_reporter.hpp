#pragma once

// Crash and error reports, sent to the report address given in the
// environment ("SENTRY_DSN") in the envelope format of that protocol. Without
// an address the client is disabled: events, breadcrumbs and tags given to it
// are dropped and nothing is sent. With one, fatal signals of the process are
// written to a report file and handed to a sender thread, which gets up to
// two seconds to send it before the process ends; a report it could not send
// goes out at the next start.
//
// One client is bound per process, on the main thread, before the platform
// starts; any thread may then add to it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xstd/error.hpp"

namespace xcrash_reporter {

// A report address: {scheme}://{public key}[:{secret}]@{host}[:{port}]{path}/{project}.
struct Dsn {
    std::string scheme;
    std::string public_key;
    std::string host;
    std::uint16_t port = 0;
    // Between the host and the project id, without the trailing "/".
    std::string path;
    std::string project_id;

    // Only http and https, with a key, a host and a project id.
    static xstd::Result<Dsn> parse(std::string_view text);
    // Where envelopes are posted.
    std::string envelope_url() const;
    // The address as given to the parser, without the secret.
    std::string to_string() const;
};

struct Options {
    std::optional<Dsn> dsn;
    std::string release;
    std::string environment;
    std::size_t max_breadcrumbs = 100;
    std::optional<std::string> http_proxy;
    std::optional<std::string> https_proxy;
    bool accept_invalid_certs = false;
    std::chrono::milliseconds shutdown_timeout = std::chrono::seconds(2);
    // Where fatal reports wait until they are sent; empty: not kept.
    std::filesystem::path crash_dir;
};

using Getenv = std::function<std::optional<std::string>(std::string_view)>;
// The process environment.
std::optional<std::string> process_env(std::string_view name);

// The defaults step: fills what the options leave open from "SENTRY_DSN"
// (a value that does not parse leaves reporting off), "SENTRY_RELEASE",
// "SENTRY_ENVIRONMENT" (else "production"), "HTTP_PROXY"/"http_proxy",
// "HTTPS_PROXY"/"https_proxy" (else the HTTP proxy) and "SSL_VERIFY" (exactly
// "false" accepts invalid certificates).
void apply_env_defaults(Options& options, const Getenv& getenv);

enum class Level : std::uint8_t { Debug, Info, Warning, Error, Fatal };

struct Breadcrumb {
    std::string type = "default";
    std::string category;
    std::string message;
    Level level = Level::Info;
    // Seconds since the epoch; 0: the time of the call.
    double timestamp = 0;
};

class Client {
public:
    explicit Client(Options options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool is_enabled() const;
    const Options& options() const;

    // scope: carried by every later event
    void set_tag(std::string key, std::string value);
    void add_breadcrumb(Breadcrumb breadcrumb);

    // events: queued for sending; the event id, or none when disabled
    std::optional<std::string> capture_error(const xstd::Error& error);
    std::optional<std::string> capture_message(std::string_view message, Level level);

    // Waits at most `timeout` for queued reports to go out, then stops
    // sending. True when nothing was left behind.
    bool close(std::chrono::milliseconds timeout);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Owns the bound client; dropping it closes the client again with its
// shutdown limit.
class [[nodiscard]] Guard {
public:
    explicit Guard(std::shared_ptr<Client> client)
        : m_client(std::move(client))
    {
    }
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) noexcept = default;
    ~Guard();

private:
    std::shared_ptr<Client> m_client;
};

// The client bound to the process, if any.
std::shared_ptr<Client> current_client();
void bind_client(std::shared_ptr<Client> client);

namespace xinit {

// Sets the client up from the built-in options (no report address, the given
// release) and the environment, binds it, catches fatal signals when it is
// enabled, and logs "crash reporter is initialized".
std::optional<Guard> init(std::string_view release);
std::optional<Guard> init(Options built_in, const Getenv& getenv);

} // namespace xinit

// The tag "machine_fingerprint" on the bound client, when it is enabled.
void set_machine_fingerprint(std::string_view fingerprint);
// A breadcrumb on the bound client, when it is enabled.
void add_breadcrumb(Breadcrumb breadcrumb);
// Closes the bound client, waiting at most 2 seconds for reports in flight.
void close_crash_reporting();

} // namespace xcrash_reporter
