#include <charconv>

#include <fmt/format.h>

#include "xcrash-reporter/crash_reporter.hpp"

namespace xcrash_reporter {

xstd::Result<Dsn> Dsn::parse(std::string_view text)
{
    Dsn dsn;
    const auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos)
        return xstd::err("invalid report address: no scheme");
    dsn.scheme = std::string(text.substr(0, scheme_end));
    if (dsn.scheme != "http" && dsn.scheme != "https")
        return xstd::errf("invalid report address: unsupported scheme {}", dsn.scheme);
    auto rest = text.substr(scheme_end + 3);
    const auto at = rest.find('@');
    if (at == std::string_view::npos)
        return xstd::err("invalid report address: no public key");
    auto user = rest.substr(0, at);
    dsn.public_key = std::string(user.substr(0, user.find(':')));
    if (dsn.public_key.empty())
        return xstd::err("invalid report address: no public key");
    rest = rest.substr(at + 1);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return xstd::err("invalid report address: no project id");
    auto authority = rest.substr(0, slash);
    auto path = rest.substr(slash);
    if (const auto q = path.find_first_of("?#"); q != std::string_view::npos)
        path = path.substr(0, q);
    dsn.port = dsn.scheme == "https" ? 443 : 80;
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos && authority.back() != ']') {
        const auto digits = authority.substr(colon + 1);
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
            return xstd::err("invalid report address: bad port");
        dsn.port = static_cast<std::uint16_t>(port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty())
        return xstd::err("invalid report address: no host");
    dsn.host = std::string(authority);
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto last = path.rfind('/');
    dsn.project_id = std::string(path.substr(last + 1));
    dsn.path = std::string(path.substr(0, last));
    if (dsn.project_id.empty())
        return xstd::err("invalid report address: no project id");
    return dsn;
}

std::string Dsn::envelope_url() const
{
    return fmt::format("{}://{}:{}{}/api/{}/envelope/", scheme, host, port, path, project_id);
}

std::string Dsn::to_string() const
{
    return fmt::format("{}://{}@{}:{}{}/{}", scheme, public_key, host, port, path, project_id);
}

std::optional<std::string> process_env(std::string_view name)
{
    if (const char* value = std::getenv(std::string(name).c_str()))
        return std::string(value);
    return std::nullopt;
}

void apply_env_defaults(Options& options, const Getenv& getenv)
{
    if (!options.dsn) {
        if (auto text = getenv("SENTRY_DSN"); text && !text->empty()) {
            if (auto dsn = Dsn::parse(*text))
                options.dsn = std::move(*dsn);
        }
    }
    if (options.release.empty())
        if (auto release = getenv("SENTRY_RELEASE"))
            options.release = std::move(*release);
    if (options.environment.empty())
        options.environment = getenv("SENTRY_ENVIRONMENT").value_or("production");
    if (!options.http_proxy) {
        options.http_proxy = getenv("HTTP_PROXY");
        if (!options.http_proxy)
            options.http_proxy = getenv("http_proxy");
    }
    if (!options.https_proxy) {
        options.https_proxy = getenv("HTTPS_PROXY");
        if (!options.https_proxy)
            options.https_proxy = getenv("https_proxy");
        if (!options.https_proxy)
            options.https_proxy = options.http_proxy;
    }
    if (getenv("SSL_VERIFY") == "false")
        options.accept_invalid_certs = true;
}

} // namespace xcrash_reporter
