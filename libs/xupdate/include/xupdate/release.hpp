#pragma once

// The release endpoint: which release is current for an application, channel,
// operating system and architecture.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "scheduler/task.hpp"
#include "xstd/error.hpp"
#include "xupdate/semver.hpp"

namespace http_client {
class HttpClient;
}
namespace rizu {
class AsyncApp;
}

namespace xupdate {

struct Release {
    SemVer app_version;
    // Where the release's installer is downloaded from.
    std::string url;
};

// Reads a reply body: {"appVersion": "...", "url": "..."} (other keys
// skipped) or ["version", "url"].
xstd::Result<Release> parse_release(std::string_view body);

// base + "/release?app_id=…&app_channel=…&os=…&arch=…" and "&app_version=…"
// when a version is given; the values go in as they are.
std::string release_address(std::string_view base, std::string_view app_id, std::string_view channel,
                            std::string_view os, std::string_view arch, const std::optional<std::string>& app_version);

// Asks the endpoint with one GET through `http` on the runtime and reads the
// reply, at most `max_body` bytes of it. Redirects are followed only on the
// address's own scheme, host and port. Main thread only.
rizu::Task<xstd::Result<Release>> xrequest_release(std::shared_ptr<http_client::HttpClient> http, std::string address,
                                                   std::size_t max_body, rizu::AsyncApp cx);

} // namespace xupdate
