#include "vovud-ai-chat/notices/plain_words.hpp"

#include <array>

#include <fmt/format.h>

namespace vovud_ai_chat::xtoaster {

namespace plain_words_detail {

// The marker of our HTTP client's own failures; only those are reworded.
constexpr std::string_view request_error = "Request error, ";

struct Known {
    std::string_view found;
    // With the server's name in the place of {}, and without one.
    std::string_view named;
    std::string_view unnamed;
};

// libcurl's texts, first match wins: a refusal is a failed connect too.
constexpr std::array<Known, 12> known{{
    {"Connection refused", "The connection to {} was refused", "The connection to the server was refused"},
    {"Couldn't resolve host", "The server {} could not be found", "The server could not be found"},
    {"Could not resolve host", "The server {} could not be found", "The server could not be found"},
    {"Couldn't connect to server", "The server {} could not be reached", "The server could not be reached"},
    {"Transferred a partial file", "The connection to {} was cut off before the reply ended",
     "The connection to the server was cut off before the reply ended"},
    {"Failure when receiving data from the peer", "The connection to {} was cut off before the reply ended",
     "The connection to the server was cut off before the reply ended"},
    {"Failed sending data to the peer", "The connection to {} was cut off while the request was sent",
     "The connection to the server was cut off while the request was sent"},
    {"Server returned nothing", "The server {} closed the connection without answering",
     "The server closed the connection without answering"},
    {"Timeout was reached", "The server {} did not answer in time", "The server did not answer in time"},
    {"operation timed out", "The server {} stopped sending the reply", "The server stopped sending the reply"},
    {"SSL", "The secure connection to {} could not be set up", "The secure connection could not be set up"},
    {"certificate", "The secure connection to {} could not be set up", "The secure connection could not be set up"},
}};

// "127.0.0.1:37739" out of libcurl's "Failed to connect to 127.0.0.1 port
// 37739 after 0 ms".
std::string server_in(std::string_view text)
{
    constexpr std::string_view lead = "to connect to ";
    const auto at = text.find(lead);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = text.substr(at + lead.size());
    const auto host_end = rest.find(' ');
    if (host_end == std::string_view::npos || host_end == 0)
        return {};
    std::string server(rest.substr(0, host_end));
    rest.remove_prefix(host_end);
    constexpr std::string_view port = " port ";
    if (rest.starts_with(port)) {
        rest.remove_prefix(port.size());
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits > 0)
            server += fmt::format(":{}", rest.substr(0, digits));
    }
    return server;
}

} // namespace plain_words_detail

std::string server_of(std::string_view address)
{
    const auto scheme = address.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::string_view rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // No user name or password in what a notice shows.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    return std::string(rest);
}

std::string plain_words(std::string_view text, std::string_view address)
{
    using namespace plain_words_detail;
    const auto marker = text.find(request_error);
    if (marker == std::string_view::npos)
        return std::string(text);
    const std::string_view failure = text.substr(marker + request_error.size());
    for (const Known& k : known) {
        if (failure.find(k.found) == std::string_view::npos)
            continue;
        std::string server = server_in(failure);
        if (server.empty())
            server = server_of(address);
        if (server.empty())
            return std::string(k.unnamed);
        return fmt::format(fmt::runtime(k.named), server);
    }
    return std::string(text);
}

} // namespace vovud_ai_chat::xtoaster
