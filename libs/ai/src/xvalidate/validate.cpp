/*
 * Checks the API address and key entered for a provider and hands both back without surrounding
 * blanks. parse_absolute_url judges the scheme and, for web schemes, passes the rest to
 * check_authority, which takes host and port apart. The checks look at the text alone and contact
 * no server. For an Ollama provider, validate_api_url also stores the accepted address in the
 * provider, so that call is more than a test.
 */
#include "ai/provider/validate.hpp"

#include <array>
#include <charconv>

#include "provider/request_helpers.hpp"

namespace ai::provider {

namespace validate_url {

// Plain ASCII ranges do not depend on the locale and, unlike std::isalpha, are defined for
// negative char values.
bool is_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The schemes whose addresses must name a host.
bool needs_host(std::string_view scheme)
{
    // The comparison is exact, so the scheme must already be in lower case, as parse_absolute_url
    // makes it.
    constexpr std::array<std::string_view, 5> web{"http", "https", "ws", "wss", "ftp"};
    for (auto s : web)
        if (s == scheme)
            return true;
    return false;
}

bool is_forbidden_host_char(char c)
{
    // Without the cast, bytes above 0x7f could be negative. As unsigned values they pass, so a
    // host like "bücher.de" is accepted.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f)
        return true;
    return std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

xstd::Result<void> check_port(std::string_view port)
{
    if (port.empty())
        return {};
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end test refuses "80a", where parsing stops at the letter. 70000 parses but is over the
    // range, and a number too big for unsigned sets ec.
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535)
        return xstd::err("invalid port number");
    return {};
}

// Takes what follows the colon of the scheme. From "//me@localhost:8080/v1" two slashes are
// removed, "me@localhost:8080" is cut out, and the part after the "@" splits into host "localhost"
// and port "8080".
xstd::Result<void> check_authority(std::string_view rest)
{
    std::size_t slashes = 0;
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
        rest.remove_prefix(1);
        ++slashes;
    }
    // "http:///v1": the authority between the two slashes and the third is
    // empty, whatever follows it.
    if (slashes > 2)
        return xstd::err("empty host");
    std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    // The last "@" counts, so one inside a password stays with the user part.
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    // Brackets come first because an IPv6 address contains colons itself: "[::1]:80" gives host
    // "[::1]" and port "80".
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return xstd::err("invalid IPv6 address");
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return xstd::err("invalid IPv6 address");
            port = after.substr(1);
        }
    } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty())
        return xstd::err("empty host");
    // A bracketed host skips this test, since brackets and colons are in the forbidden set. That
    // set also refuses "a:b:80", whose host part is "a:b".
    if (host.front() != '[')
        for (char c : host)
            if (is_forbidden_host_char(c))
                return xstd::err("invalid domain character");
    return check_port(port);
}

} // namespace validate_url

xstd::Result<void> parse_absolute_url(std::string_view address)
{
    using namespace validate_url;
    address = detail::trim(address);
    const auto colon = address.find(':');
    // The order matters: an empty address has no colon, so front() is not reached for it.
    // "example.com/v1" fails here too.
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(address.front()))
        return xstd::err("relative URL without a base");
    std::string scheme;
    for (char c : address.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return xstd::err("relative URL without a base");
        scheme.push_back(lower(c));
    }
    // For other schemes the rest is not looked at, so "mailto:x" passes.
    if (needs_host(scheme))
        return check_authority(address.substr(colon + 1));
    return {};
}

xstd::Result<SharedString> validate_api_url(Provider& provider, std::string_view address)
{
    const std::string_view trimmed = detail::trim(address);
    if (auto parsed = parse_absolute_url(trimmed); !parsed)
        return std::unexpected(std::move(parsed.error()).context("API base should be a valid URL"));
    SharedString url{std::string(trimmed)};
    if (provider.kind() == ProviderKind::Ollama) {
        // The parsed client serves only as a further check; the provider is changed after it has
        // succeeded.
        auto client = ollama::parse_base_url(trimmed);
        if (!client)
            return std::unexpected(std::move(client.error()));
        provider.set_api_url(url);
    }
    return url;
}

xstd::Result<SharedString> validate_api_key(const Provider&, std::string_view key)
{
    const std::string_view trimmed = detail::trim(key);
    // Any key with at least one non-blank character is accepted, whatever the provider.
    if (trimmed.empty())
        return xstd::err("API key should not be blank");
    return SharedString{std::string(trimmed)};
}

} // namespace ai::provider
