#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http-client/http_body.hpp"
#include "http-client/redirect_policy.hpp"
#include "xstd/error.hpp"

namespace http_client {

enum class Version : std::uint8_t { Http09, Http10, Http11, Http2, Http3 };

// Header fields in the order they were added; names compare without regard to
// case, and a name may carry several values.
class HeaderMap {
public:
    // Adds a value, keeping earlier values of the same name.
    void append(std::string name, std::string value);
    // Replaces every value of `name` with one value.
    void insert(std::string name, std::string value);
    void remove(std::string_view name);

    // The first value of `name`, if any.
    std::optional<std::string_view> get(std::string_view name) const;
    std::vector<std::string_view> get_all(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// Things a request carries for the client beyond its head.
struct Extensions {
    std::optional<RedirectPolicy> redirect_policy;
    // For addresses that outside input names (a picture in a model's reply):
    // every connection, on every redirect, must reach a public address.
    // Loopback, private, link-local and unspecified addresses are refused,
    // judged on the address actually connected to, never on the name.
    bool public_addresses_only = false;
    // Tests only: this port on 127.0.0.1 counts as public, so a loopback
    // server can stand in for the outside while every other local address
    // stays refused.
    std::optional<std::uint16_t> public_test_port;
    // The body may be no longer than this; a longer one fails the request.
    std::optional<std::uint64_t> max_body_bytes;
};

struct Request {
    std::string method = "GET";
    std::string uri;
    Version version = Version::Http11;
    HeaderMap headers;
    Extensions extensions;
    HttpBody body;
};

struct Response {
    std::uint16_t status = 200;
    Version version = Version::Http11;
    HeaderMap headers;
    HttpBody body;
};

// Checks that a request can be put on the wire: a method token, a URI without
// white space or control characters, header names that are tokens and values
// without line breaks. A failure names what is wrong.
xstd::Result<void> validate(const Request& request);

} // namespace http_client
