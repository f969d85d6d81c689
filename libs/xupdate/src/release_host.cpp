/*
 * Fetches an address while keeping every hop on one origin. get compares each address with the
 * expected scheme, host and port before sending, and resolves redirects itself through curl's URL
 * functions, so the client never follows one unchecked. origin_of supplies the comparable form.
 */
#include "release_host.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "default-http-client/curl_calls.hpp"
#include "http-client/http_client.hpp"

namespace xupdate::release_host {

namespace {

// Ten redirects allow eleven requests: hops 0 to 10 are sent, and a redirect in answer to hop 10
// fails.
constexpr int max_redirects = 10;

// `location` taken relative to `base`.
xstd::Result<std::string> resolve(const std::string& base, const std::string& location)
{
    const auto c = XSTD_TRY(default_http_client::curl_calls());
    CURLU* u = c.curl_url();
    if (!u)
        return xstd::err("out of memory");
    std::string out;
    // Setting a URL on a handle that already holds one resolves it against the first. From the
    // path /a/b, "c" gives /a/c and "/c" gives /c, while an absolute location replaces everything.
    const bool ok = c.curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        c.curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK;
    char* full = nullptr;
    if (ok && c.curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) {
        out = full;
        // curl allocated this text, so it is copied first and released with curl's own function.
        c.curl_free(full);
    }
    c.curl_url_cleanup(u);
    if (out.empty())
        return xstd::errf("invalid redirect address: {}", location);
    return out;
}

// 304 answers a conditional request and names no new place. A 3xx reply without Location is handed
// back as the final response.
bool is_redirect(const http_client::Response& response)
{
    return response.status >= 300 && response.status < 400 && response.status != 304 &&
        response.headers.contains("Location");
}

} // namespace

// Once one part fails, `ok` stops the later lookups, and the handle is still released once at the
// end. An address without a scheme is refused, as curl is not asked to guess one.
xstd::Result<Origin> origin_of(const std::string& address)
{
    const auto c = XSTD_TRY(default_http_client::curl_calls());
    CURLU* u = c.curl_url();
    if (!u)
        return xstd::err("out of memory");
    Origin origin;
    char* part = nullptr;
    bool ok = c.curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
    if (ok && c.curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        origin.scheme = part;
        c.curl_free(part);
    } else {
        ok = false;
    }
    if (ok && c.curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        origin.host = part;
        c.curl_free(part);
        // Host names ignore case, and get compares exact strings. The folding covers ASCII only
        // and does not depend on the locale.
        for (auto& c : origin.host)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else {
        ok = false;
    }
    // With the default port filled in, an https address with ":443" and one without both give 443
    // and compare equal.
    if (ok && c.curl_url_get(u, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin.port = std::strtol(part, nullptr, 10);
        c.curl_free(part);
    } else {
        ok = false;
    }
    c.curl_url_cleanup(u);
    if (!ok)
        return xstd::errf("invalid address: {}", address);
    return origin;
}

rizu::Task<xstd::Result<http_client::Response>> get(std::shared_ptr<http_client::HttpClient> http, std::string address,
                                                     Origin origin, std::string what)
{
    for (int hop = 0;; ++hop) {
        auto at = origin_of(address);
        if (!at || at->scheme != origin.scheme || at->host != origin.host || at->port != origin.port)
            co_return xstd::errf("{} is not {} on the release host {}, url={}", what, origin.scheme, origin.host,
                                 address);
        http_client::Request request;
        request.uri = address;
        // Left to itself, the client could request the redirect target before the check above sees
        // it.
        request.extensions.redirect_policy = http_client::RedirectPolicy::never();
        auto sent = http->send(std::move(request));
        XSTD_CO_BIND(response, co_await sent);
        if (!is_redirect(response))
            co_return std::move(response);
        if (hop == max_redirects)
            co_return xstd::errf("too many redirects, url={}", address);
        XSTD_CO_BIND(next, resolve(address, std::string(*response.headers.get("Location"))));
        address = std::move(next);
    }
}

} // namespace xupdate::release_host
