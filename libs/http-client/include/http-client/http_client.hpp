#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http-client/http_body.hpp"
#include "http-client/http_message.hpp"
#include "http-client/redirect_policy.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace http_client {

// Every outgoing HTTP exchange of the application goes through one shared
// client, held as std::shared_ptr<HttpClient>. Any thread may call it; the
// returned tasks may move between threads. The tasks are lazy: nothing is sent
// before the task is first run.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // The User-Agent value the client adds on its own, if any.
    virtual std::optional<std::string> user_agent() const = 0;
    // Sends a request. A response of any status is a success; the error is for
    // exchanges that got no response head.
    virtual rizu::Task<xstd::Result<Response>> send(Request request) = 0;
    // The proxy the client goes through, if any.
    virtual std::optional<std::string> proxy() const = 0;

    // A GET with no header of its own, following redirects or handing a
    // redirect back unchanged.
    rizu::Task<xstd::Result<Response>> get(std::string_view uri, HttpBody body, bool follow_redirects);
    // A POST with exactly one header, "Content-Type: application/json".
    rizu::Task<xstd::Result<Response>> post_json(std::string_view uri, HttpBody body);
    rizu::Task<xstd::Result<Response>> dispatch(Request request) { return send(std::move(request)); }
};

// The client the application starts with: it refuses every request.
class NoopHttpClient final : public HttpClient {
public:
    std::optional<std::string> user_agent() const override { return std::nullopt; }
    rizu::Task<xstd::Result<Response>> send(Request request) override;
    std::optional<std::string> proxy() const override { return std::nullopt; }
};

} // namespace http_client
