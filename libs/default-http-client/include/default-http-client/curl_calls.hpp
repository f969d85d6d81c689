#pragma once

// libcurl, opened on the first request rather than at start: the library and
// its chain (Kerberos, LDAP, SSH, TLS, …) cost the start a good share of its
// time, and many runs make their first request well after the window shows.
// Include only from sources; call `curl()` only after `curl_calls()` succeeded.

#include <string>

#include <curl/curl.h>

#include "xstd/error.hpp"

namespace default_http_client {

#define DEFAULT_HTTP_CLIENT_CURL_CALLS(X)                                                                            \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt) X(curl_easy_getinfo)              \
    X(curl_easy_perform) X(curl_easy_pause) X(curl_easy_strerror) X(curl_slist_append) X(curl_slist_free_all)        \
    X(curl_multi_init) X(curl_multi_cleanup) X(curl_multi_setopt) X(curl_multi_add_handle)                           \
    X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_info_read) X(curl_multi_timeout)                 \
    X(curl_multi_poll) X(curl_multi_wakeup) X(curl_url) X(curl_url_set) X(curl_url_get) X(curl_url_cleanup)         \
    X(curl_free)

struct CurlCalls {
#define DEFAULT_HTTP_CLIENT_CURL_FIELD(name) decltype(&::name) name = nullptr;
    DEFAULT_HTTP_CLIENT_CURL_CALLS(DEFAULT_HTTP_CLIENT_CURL_FIELD)
#undef DEFAULT_HTTP_CLIENT_CURL_FIELD
};

// Opens libcurl and runs its global set-up, once for the process: every call
// returns the first outcome. A failure is logged once.
const xstd::Result<CurlCalls>& curl_calls();

inline const CurlCalls& curl()
{
    return *curl_calls();
}

namespace detail {

// The library that curl_calls() opens, for a test that needs it missing. Takes
// effect only before the first curl_calls().
void set_curl_library(std::string name);

} // namespace detail

} // namespace default_http_client
