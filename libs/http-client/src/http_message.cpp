/*
 * Stores headers as an ordered list of name and value pairs, with names matched without regard to
 * ASCII case, and checks a request before it is sent. Appending keeps duplicates, while inserting
 * replaces them. Entries are stored unchecked; `validate` tests the method, URI and headers and
 * reports the first failure.
 */
#include "http-client/http_message.hpp"

#include <algorithm>

namespace http_client {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool is_token(std::string_view s)
{
    // The punctuation allowed besides letters and digits. Colon and space are not in it, so `X:A`
    // and `GE T` are rejected.
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               extra.find(c) != std::string_view::npos;
    });
}

bool is_field_value(std::string_view s)
{
    return std::none_of(s.begin(), s.end(), [](char c) {
        // A plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // count as control characters.
        auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

} // namespace

void HeaderMap::append(std::string name, std::string value)
{
    m_entries.emplace_back(std::move(name), std::move(value));
}

void HeaderMap::insert(std::string name, std::string value)
{
    // The name must be used here before it is moved from below. A replaced header ends up last in
    // the list.
    remove(name);
    append(std::move(name), std::move(value));
}

void HeaderMap::remove(std::string_view name)
{
    std::erase_if(m_entries, [&](const auto& e) { return equal_ignoring_case(e.first, name); });
}

// Gives the first match; the view points into the stored entry, so changing the map can invalidate
// it.
std::optional<std::string_view> HeaderMap::get(std::string_view name) const
{
    for (const auto& [n, v] : m_entries) {
        if (equal_ignoring_case(n, name))
            return std::string_view(v);
    }
    return std::nullopt;
}

std::vector<std::string_view> HeaderMap::get_all(std::string_view name) const
{
    std::vector<std::string_view> out;
    for (const auto& [n, v] : m_entries) {
        if (equal_ignoring_case(n, name))
            out.emplace_back(v);
    }
    return out;
}

xstd::Result<void> validate(const Request& request)
{
    if (!is_token(request.method))
        return xstd::errf("invalid HTTP method: {:?}", request.method);
    if (request.uri.empty())
        return xstd::err("empty URI");
    for (char c : request.uri) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return xstd::errf("invalid URI character in {:?}", request.uri);
    }
    for (const auto& [name, value] : request.headers) {
        if (!is_token(name))
            return xstd::errf("invalid HTTP header name: {:?}", name);
        if (!is_field_value(value))
            return xstd::errf("invalid HTTP header value for {}", name);
    }
    return {};
}

} // namespace http_client
