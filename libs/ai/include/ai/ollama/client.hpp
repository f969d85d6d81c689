#pragma once

// The client of a local Ollama server: the server's base address, parsed, and
// the HTTP client requests go through. Copies share the HTTP client.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http-client/http_client.hpp"
#include "xstd/error.hpp"

namespace ai::ollama {

struct Url {
    std::string scheme; // "http" or "https"
    std::string host;
    std::optional<std::uint16_t> port;
    // Empty, or starting with "/", without a trailing "/".
    std::string path;

    // "scheme://host[:port][path]"
    std::string to_string() const;
    bool operator==(const Url&) const = default;
};

// Parses an http or https base address. Anything else (an empty text, another
// scheme, a bad port) is an error, never a crash: the address is user input.
xstd::Result<Url> parse_base_url(std::string_view address);

class Client {
public:
    Client(std::string_view address, std::shared_ptr<http_client::HttpClient> http);

    // The address as given.
    const std::string& address() const { return m_address; }
    // The parsed address, or the reason it could not be parsed.
    const xstd::Result<Url>& url() const { return m_url; }
    const std::shared_ptr<http_client::HttpClient>& http() const { return m_http; }

    // The address of an API path such as "/api/generate"; fails when the
    // base address could not be parsed.
    xstd::Result<std::string> endpoint(std::string_view path) const;

private:
    std::string m_address;
    xstd::Result<Url> m_url;
    std::shared_ptr<http_client::HttpClient> m_http;
};

} // namespace ai::ollama
