#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "http-client/http_client.hpp"

namespace default_http_client {

namespace detail {
class CurlEngine;
}

// Fixed settings of the application's client; tests shorten the limits.
struct ClientSettings {
    std::string user_agent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/136.0.0.0 Safari/537.36";
    std::string accept = "*/*";
    // From the start of the request until the body is read, for responses of
    // known length.
    std::chrono::milliseconds total_timeout = std::chrono::seconds(300);
    // A body of unknown length (a stream) may run as long as it likes, but not
    // stay silent longer than this between bytes; until its head arrives the
    // total limit applies.
    std::chrono::milliseconds stream_idle_timeout = std::chrono::seconds(300);
    // Redirects followed for a request without a RedirectPolicy.
    std::uint32_t default_max_redirects = 10;
    // The cap of RedirectPolicy::Always.
    std::uint32_t always_max_redirects = 100;
    // Pooled connections idle longer than this are closed.
    std::chrono::seconds pool_idle_timeout = std::chrono::seconds(90);
    // A PEM file of certificate authorities to trust in place of the
    // system's roots (tests with a loopback TLS server); empty: the system's.
    std::string ca_file;
};

// The application's HTTP client. Exchanges run on one I/O thread owned by the
// client (libcurl's multi interface): connections are pooled and reused,
// proxies come from the environment (http_proxy, https_proxy, no_proxy, …),
// server certificates are checked against the system's roots. A response body
// streams as it arrives and is read with co_await; reading slower than the
// network pauses the transfer. Dropping the body, or the task that holds it,
// aborts the transfer; dropping the send task before the head arrives lets the
// exchange run on until then, and its result is discarded. A request body of
// the reader form is sent chunked as it is read (it cannot be sent twice, so a
// 307 or 308 redirect of it fails). A request that carries a key or cookie
// header (Authorization, x-api-key, x-goog-api-key, api-key, Cookie) follows
// redirects only on its own scheme, host and port: a redirect elsewhere fails
// the request before anything is sent there. A request for public addresses
// only fails before it connects to a local or private address, on any hop
// ("Request error, 10.0.0.1 is a local or private address: not connected");
// one with a body limit fails once the body passes it.
//
// Failures without a response head are "Request error, {}" with the library's
// text; a response of any status is a success. Any thread may send. libcurl is
// opened on the I/O thread with the first request; when it cannot be, every
// request fails with "Request error, the HTTP library is not available" and
// the reason.
class DefaultHttpClient final : public http_client::HttpClient {
public:
    DefaultHttpClient();
    explicit DefaultHttpClient(ClientSettings settings);
    ~DefaultHttpClient() override;

    std::optional<std::string> user_agent() const override { return m_user_agent; }
    rizu::Task<xstd::Result<http_client::Response>> send(http_client::Request request) override;
    std::optional<std::string> proxy() const override { return m_proxy; }

private:
    std::shared_ptr<detail::CurlEngine> m_engine;
    // The user agent is one of the transfer's default headers, not this field.
    std::optional<std::string> m_proxy;
    std::optional<std::string> m_user_agent;
};

} // namespace default_http_client
