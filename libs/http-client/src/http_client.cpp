/*
 * Builds GET and JSON POST requests, checks them with `validate` and hands them to the client's
 * own `send`; a request that fails the check comes back as a failed task and is not sent. The
 * no-op client answers each send with an error.
 */
#include "http-client/http_client.hpp"

namespace http_client {

namespace {

// Taking the error by value keeps it in the coroutine frame, beyond the life of the caller's
// local.
rizu::Task<xstd::Result<Response>> fail(xstd::Error error)
{
    co_return std::unexpected(std::move(error));
}

} // namespace

rizu::Task<xstd::Result<Response>> HttpClient::get(std::string_view uri, HttpBody body, bool follow_redirects)
{
    Request request;
    request.uri = std::string(uri);
    request.extensions.redirect_policy = follow_redirects ? RedirectPolicy::always() : RedirectPolicy::never();
    request.body = std::move(body);
    if (auto valid = validate(request); !valid)
        return fail(std::move(valid).error());
    return send(std::move(request));
}

// Sets no redirect policy, so the client's default applies, and does not check that the body is
// JSON.
rizu::Task<xstd::Result<Response>> HttpClient::post_json(std::string_view uri, HttpBody body)
{
    Request request;
    request.method = "POST";
    request.uri = std::string(uri);
    request.headers.append("Content-Type", "application/json");
    request.body = std::move(body);
    if (auto valid = validate(request); !valid)
        return fail(std::move(valid).error());
    return send(std::move(request));
}

rizu::Task<xstd::Result<Response>> NoopHttpClient::send(Request request)
{
    // The request is dropped at once, before the task runs.
    { Request dropped = std::move(request); }
    return fail(xstd::Error("http client is not provided"));
}

} // namespace http_client
