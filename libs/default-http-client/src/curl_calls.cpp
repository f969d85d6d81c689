/*
 * Loads libcurl at run time and keeps its functions in one table for the whole process.
 * curl_calls() fills that table on first use through open_curl(), which opens the library, looks
 * up the listed functions and runs the global set-up. The library's name sits behind a mutex and
 * is read just once.
 */
#include "default-http-client/curl_calls.hpp"

#include <mutex>

#include <fmt/format.h>

#include "xlog/log.hpp"
#include "xstd/shared_library.hpp"

namespace default_http_client {

namespace {

std::mutex& curl_library_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& curl_library_name()
{
    static std::string name = "libcurl.so.4";
    return name;
}

xstd::Result<CurlCalls> open_curl()
{
    std::string name;
    {
        std::lock_guard lock(curl_library_mutex());
        name = curl_library_name();
    }
    auto library = XSTD_TRY(xstd::SharedLibrary::open({name}));
    CurlCalls c;
// Expands to one lookup per listed function; the first one that is missing ends open_curl() with
// its error.
#define DEFAULT_HTTP_CLIENT_CURL_LOAD(name) c.name = XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, name));
    DEFAULT_HTTP_CLIENT_CURL_CALLS(DEFAULT_HTTP_CLIENT_CURL_LOAD)
#undef DEFAULT_HTTP_CLIENT_CURL_LOAD
    if (const CURLcode code = c.curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return xstd::errf("the library cannot be set up: {}", c.curl_easy_strerror(code));
    return c;
}

} // namespace

const xstd::Result<CurlCalls>& curl_calls()
{
    // A function-local static: threads that call meanwhile wait for the first, and a failure is
    // kept, not retried.
    static const xstd::Result<CurlCalls> calls = [] {
        auto opened = open_curl();
        if (!opened) {
            opened = std::unexpected(std::move(opened).error().context("libcurl cannot be loaded"));
            XLOG_ERROR("default_http_client", "{}", opened.error().to_string());
        }
        return opened;
    }();
    return calls;
}

namespace detail {

void set_curl_library(std::string name)
{
    std::lock_guard lock(curl_library_mutex());
    curl_library_name() = std::move(name);
}

} // namespace detail

} // namespace default_http_client
