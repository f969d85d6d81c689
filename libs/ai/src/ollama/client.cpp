/*
 * Splits a server address into scheme, host, port and path, and builds endpoint addresses from it.
 * The client parses once in its constructor and keeps the result, error included, so a bad address
 * shows up as an error from each endpoint call rather than at construction.
 */
#include "ai/ollama/client.hpp"

#include <charconv>

#include <fmt/format.h>

namespace ai::ollama {

std::string Url::to_string() const
{
    std::string out = fmt::format("{}://{}", scheme, host);
    if (port)
        out += fmt::format(":{}", *port);
    out += path;
    return out;
}

xstd::Result<Url> parse_base_url(std::string_view address)
{
    Url url;
    auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos)
        return xstd::errf("invalid server address '{}': expected http:// or https://", address);
    url.scheme = std::string(address.substr(0, scheme_end));
    if (url.scheme != "http" && url.scheme != "https")
        return xstd::errf("invalid server address '{}': unsupported scheme '{}'", address, url.scheme);
    auto rest = address.substr(scheme_end + 3);
    auto path_start = rest.find('/');
    auto authority = rest.substr(0, path_start);
    if (path_start != std::string_view::npos) {
        url.path = std::string(rest.substr(path_start));
        while (!url.path.empty() && url.path.back() == '/')
            url.path.pop_back();
    }
    std::string_view host = authority;
    // An IPv6 literal keeps its colons inside brackets.
    auto port_colon = authority.rfind(':');
    // A colon with a closing bracket after it is part of the literal: "[::1]" has no port, while
    // "[::1]:80" has port 80.
    if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
        host = authority.substr(0, port_colon);
        auto port_text = authority.substr(port_colon + 1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        // from_chars stops at the first non-digit, so the end check rejects "80a". The range check
        // must come before the narrowing cast to 16 bits.
        if (ec != std::errc() || end != port_text.data() + port_text.size() || port_text.empty() || value > 65535)
            return xstd::errf("invalid server address '{}': bad port '{}'", address, port_text);
        url.port = static_cast<std::uint16_t>(value);
    }
    if (host.empty() || host.find_first_of(" \t\r\n@?#") != std::string_view::npos)
        return xstd::errf("invalid server address '{}': bad host", address);
    url.host = std::string(host);
    return url;
}

Client::Client(std::string_view address, std::shared_ptr<http_client::HttpClient> http)
    : m_address(address), m_url(parse_base_url(address)), m_http(std::move(http))
{
}

xstd::Result<std::string> Client::endpoint(std::string_view path) const
{
    if (!m_url)
        return std::unexpected(m_url.error());
    return m_url->to_string() + std::string(path);
}

} // namespace ai::ollama
