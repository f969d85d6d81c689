/*
 * Sorts HTTP replies into usable bodies and error messages by their status. bytes_response and
 * json_response_text let a 2xx reply through and send any other to
 * response_error_from_http_response. That one reads the error body up to a limit, looks for a
 * message in the JSON shape the caller names, and falls back to the status line when there is
 * none. It also logs the error, so its callers only have to wrap the text it returns.
 */
#include "ai/xresponse/response_error_from_http_response.hpp"

#include <fmt/format.h>

#include "ai/xresponse/reply_stream.hpp"
#include "xlog/log.hpp"

namespace ai::xresponse {

namespace {

constexpr std::string_view error_target = "ai::provider::xresponse::response_error::response_error_from_http_response";
constexpr std::string_view response_target = "ai::provider::xresponse::response";

// The views point at string literals and stay valid for good. A code that is not listed gives an
// empty view, which status_line relies on.
std::string_view reason_phrase(std::uint16_t status)
{
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
    }
}

// Redirects and 304 fall outside the range and are therefore treated as errors by the functions
// below.
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// The body as text; a read that breaks off keeps what came before, and bytes
// that are not UTF-8, or a body past the limit, give an empty text.
rizu::Task<std::string> read_error_body(http_client::HttpBody body)
{
    std::string text;
    std::vector<std::uint8_t> buffer(8192);
    for (;;) {
        auto n = co_await body.read(std::span(buffer));
        // A failed read and the end of the body are handled alike, so a broken error reply can
        // still supply a message.
        if (!n || *n == 0)
            break;
        // text.size() never exceeds the limit, so the subtraction cannot wrap. The rest of an
        // oversized body is not read.
        if (*n > max_error_body_bytes - text.size()) {
            XLOG_ERROR(error_target, "error body larger than {} bytes left out", max_error_body_bytes);
            co_return std::string();
        }
        text.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    // Checked on the joined text, as a character may be split between two reads. A body that broke
    // off inside a character therefore counts as not UTF-8 and gives an empty text.
    if (!is_utf8(text))
        co_return std::string();
    co_return text;
}

} // namespace

// 404 gives "404 Not Found", while 599 gives "599 <unknown status code>".
std::string status_line(std::uint16_t status)
{
    std::string_view phrase = reason_phrase(status);
    if (phrase.empty())
        return fmt::format("{} <unknown status code>", status);
    return fmt::format("{} {}", status, phrase);
}

// The form decides where the message is looked for: ResponseError holds it inside its error
// object, ResponseStringError has the error itself as the text. A body of the other shape does not
// yield a message, so the status line is used.
rizu::Task<SharedString> response_error_from_http_response(http_client::Response response, ErrorBody form)
{
    // Only the body is moved out; response.status is still needed for the fallback.
    std::string body = co_await read_error_body(std::move(response.body));
    std::string rendering;
    std::optional<SharedString> message;
    if (form == ErrorBody::Object) {
        // A body that does not parse, such as an HTML page or the empty text of read_error_body,
        // leaves message unset.
        if (auto r = xstd::json::from_str<ResponseError>(body)) {
            message = r->error.message;
            rendering = xstd::json::debug_string(*r);
        }
    } else if (auto r = xstd::json::from_str<ResponseStringError>(body)) {
        message = r->error;
        rendering = xstd::json::debug_string(*r);
    }
    // Tests whether a message was found, not whether it has text: an empty one sent by the server
    // is kept.
    if (!message) {
        message = SharedString(status_line(response.status));
        // The fallback is rendered in the requested shape too, so the log entry looks the same
        // either way. An unreadable body with status 502 is logged and returned with the message
        // "502 Bad Gateway".
        if (form == ErrorBody::Object)
            rendering = xstd::json::debug_string(ResponseError{Error{*message}});
        else
            rendering = xstd::json::debug_string(ResponseStringError{*message});
    }
    // The body goes to the log only; the caller gets just the message.
    XLOG_ERROR(error_target, "response_error={}, body={}", rendering, body);
    co_return *message;
}

rizu::Task<xstd::Result<http_client::HttpBody>> bytes_response(http_client::Response response)
{
    // The body is handed on unread, so the caller can stream it and meets any read error itself.
    if (is_success(response.status))
        co_return std::move(response.body);
    SharedString message = co_await response_error_from_http_response(std::move(response), ErrorBody::Object);
    co_return xstd::err(std::string(message.view()));
}

namespace detail {

rizu::Task<xstd::Result<std::string>> json_response_text(http_client::Response response)
{
    if (!is_success(response.status)) {
        SharedString message = co_await response_error_from_http_response(std::move(response), ErrorBody::Object);
        // The message is an argument and not the format string, so braces sent by the server stay
        // as they are.
        co_return xstd::errf("{}", message.view());
    }
    auto text = co_await http_client::read_to_string(std::move(response.body));
    // Unlike an error body, a success body that breaks off or is not UTF-8 is reported as an error
    // and not shortened or emptied.
    if (!text)
        co_return std::unexpected(std::move(text.error()));
    if (!is_utf8(*text))
        co_return xstd::err("stream did not contain valid UTF-8");
    // Logged before the move below takes the text away.
    XLOG_DEBUG(response_target, "body={}", xstd::json::debug_string(SharedString(*text)));
    co_return std::move(*text);
}

void log_response_format_error(std::string_view body)
{
    XLOG_ERROR(response_target, "response format error={}", body);
}

} // namespace detail

} // namespace ai::xresponse
