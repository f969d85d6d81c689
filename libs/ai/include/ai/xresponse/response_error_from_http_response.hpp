#pragma once

// Failed provider replies become the provider's own message; whole replies
// are read as one record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ai/json.hpp"
#include "ai/xresponse/response_error.hpp"
#include "http-client/http_message.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace ai::xresponse {

// The most read of an error body: it is small, and the server decides how
// much it sends.
inline constexpr std::size_t max_error_body_bytes = 1024 * 1024;
// The most read of a model list, far beyond any real catalogue (the largest,
// hundreds of models with descriptions and prices, is a few megabytes). It is
// read as it arrives, one model at a time.
inline constexpr std::size_t max_model_list_bytes = 64 * 1024 * 1024;

// Which error body a provider sends.
enum class ErrorBody { Object, String };

// "404 Not Found"; a code without a standard phrase gets "<unknown status code>".
std::string status_line(std::uint16_t status);

// The message of a failed reply: the error body's message when the body is
// that record, else the status line. Never fails; the body is logged at
// error level.
rizu::Task<rizu::SharedString> response_error_from_http_response(http_client::Response response, ErrorBody form);

// A successful reply's body unread, else the provider's error.
rizu::Task<xstd::Result<http_client::HttpBody>> bytes_response(http_client::Response response);

namespace detail {
rizu::Task<xstd::Result<std::string>> json_response_text(http_client::Response response);
void log_response_format_error(std::string_view body);
} // namespace detail

// A successful reply read as one record, else the provider's error.
template <typename T>
rizu::Task<xstd::Result<T>> json_response(http_client::Response response)
{
    auto text = co_await detail::json_response_text(std::move(response));
    if (!text)
        co_return std::unexpected(std::move(text.error()));
    auto record = xstd::json::from_str<T>(*text);
    if (!record)
        detail::log_response_format_error(*text);
    co_return record;
}

} // namespace ai::xresponse
