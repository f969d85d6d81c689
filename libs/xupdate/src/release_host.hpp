#pragma once

// What the updater fetches (the release record, the installer) comes from
// the release endpoint's own scheme, host and port, redirects included: a
// redirect anywhere else could hand it a record or a program of anyone's
// choosing.

#include <memory>
#include <string>
#include <string_view>

#include "http-client/http_message.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace http_client {
class HttpClient;
}

namespace xupdate::release_host {

struct Origin {
    std::string scheme;
    // Lower case.
    std::string host;
    // The scheme's default when the address names none.
    long port = 0;
};

xstd::Result<Origin> origin_of(const std::string& address);

// GETs `address`, following at most ten redirects one by one, and checks
// every address asked, the first one too, against `origin`. A refused
// address fails as "{what} is not {scheme} on the release host {host},
// url={address}". The response is the last hop's, of any status.
rizu::Task<xstd::Result<http_client::Response>> get(std::shared_ptr<http_client::HttpClient> http, std::string address,
                                                     Origin origin, std::string what);

} // namespace xupdate::release_host
