/*
 * Asks the release endpoint for the current release and turns the JSON reply into a Release.
 * xrequest_release hands the network part, fetch, to the runtime, then checks the status and
 * parses the body after it resumes. The body is read whatever the status, so a refusal can be
 * logged with the server's own words.
 */
#include "xupdate/release.hpp"

#include <fmt/format.h>

#include "http-client/http_client.hpp"
#include "release_host.hpp"
#include "rizu/app_core.hpp"
#include "xlog/log.hpp"
#include "xruntime/xruntime.hpp"
#include "xstd/json/codec.hpp"
#include "xstd/text.hpp"

// Lets a version appear in JSON as a plain string. Reading goes through SemVer::parse, so a
// malformed version fails the whole reply instead of giving a half-filled release.
template <> struct xstd::json::Codec<xupdate::SemVer> {
    static Result<xupdate::SemVer> read(const Value& v)
    {
        if (!v.is_string())
            return std::unexpected(invalid_type(v, "a semver version as a string"));
        return xupdate::SemVer::parse(v.as_string());
    }
    static Result<Value> write(const xupdate::SemVer& s) { return Value(s.to_string()); }
    static void debug(std::string& out, const xupdate::SemVer& s) { out += s.to_string(); }
};

template <> struct xstd::json::Record<xupdate::Release> {
    static constexpr std::string_view name = "Release";
    static constexpr auto fields = std::tuple{
        field("appVersion", &xupdate::Release::app_version).as("app_version"),
        field("url", &xupdate::Release::url),
    };
};

namespace xupdate {

namespace release_detail {

// Status and body travel together, leaving the judgement of the status to xrequest_release.
struct Reply {
    std::uint16_t status = 0;
    std::string body;
};

// Has to run on the runtime. The origin is bound before `address` is moved into the request, which
// would leave nothing to read it from.
rizu::Task<xstd::Result<Reply>> fetch(std::shared_ptr<http_client::HttpClient> http, std::string address,
                                      std::size_t max_body)
{
    // The endpoint's own origin: a redirect may not leave it. Taken here, off
    // the main thread, since reading it may open the HTTP library.
    XSTD_CO_BIND(origin, release_host::origin_of(address));
    auto sent = release_host::get(std::move(http), std::move(address), std::move(origin), "release address");
    XSTD_CO_BIND(response, co_await sent);
    auto read = http_client::read_to_string(std::move(response.body), max_body);
    XSTD_CO_BIND(body, co_await read);
    co_return Reply{response.status, std::move(body)};
}

} // namespace release_detail

xstd::Result<Release> parse_release(std::string_view body)
{
    return xstd::json::from_str<Release>(body);
}

// The base must have no trailing slash, since "/release" is appended to it. Values containing "&",
// "#" or spaces would change the query, so callers pass text that needs no escaping.
std::string release_address(std::string_view base, std::string_view app_id, std::string_view channel,
                            std::string_view os, std::string_view arch, const std::optional<std::string>& app_version)
{
    std::string address =
        fmt::format("{}/release?app_id={}&app_channel={}&os={}&arch={}", base, app_id, channel, os, arch);
    if (app_version)
        address += fmt::format("&app_version={}", *app_version);
    return address;
}

rizu::Task<xstd::Result<Release>> xrequest_release(std::shared_ptr<http_client::HttpClient> http, std::string address,
                                                   std::size_t max_body, rizu::AsyncApp cx)
{
    XLOG_DEBUG("xupdate::xrequest_release", "path={}", address);
    // Two failures are told apart: this one is about starting the work on the runtime, the next
    // about the request itself.
    XSTD_CO_BIND(request, xruntime::spawn_runtime(cx, release_detail::fetch(std::move(http), address, max_body)));
    XSTD_CO_BIND(reply, co_await request);
    // A reply outside 200 to 299 is not parsed: a 404 with body "gone" fails as "request release,
    // body=gone".
    if (reply.status < 200 || reply.status > 299)
        co_return xstd::errf("request release, body={}", xstd::from_utf8_lossy(reply.body));
    // The parser's error is kept and wrapped with the body, so the log shows both the reason and
    // the text that caused it.
    auto release = parse_release(reply.body);
    if (!release)
        co_return std::unexpected(
            std::move(release.error())
                .context(fmt::format("deserialize release, body={}", xstd::from_utf8_lossy(reply.body))));
    co_return std::move(*release);
}

} // namespace xupdate
