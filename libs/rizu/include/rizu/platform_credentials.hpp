#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "rizu/task.hpp"
#include "xstd/error.hpp"

namespace rizu {

// A stored credential: a user name and secret bytes.
struct Credential {
    std::string user_name;
    std::vector<std::uint8_t> secret;

    bool operator==(const Credential&) const = default;
};

// For test failures: the user name and the secret as quoted text, bytes
// outside printable ASCII escaped as \xNN.
void PrintTo(const Credential& credential, std::ostream* out);

// The operating system's credential store. Every credential lives under the
// target "revazi:url=" followed by its url. The tasks may be awaited from any
// thread; the store does its blocking work off the calling thread.
class PlatformCredentials {
public:
    virtual ~PlatformCredentials() = default;

    // Whether the store can be reached at all (a desktop session may have no
    // keyring). Asked once, at launch; may block briefly.
    virtual bool is_reachable() { return true; }

    // The credential of `url`, none when there is none; any other failure of
    // the store is an error.
    virtual Task<xstd::Result<std::optional<Credential>>> read_credentials(std::string url) = 0;
    // Stores the credential, replacing one of the same url.
    virtual Task<xstd::Result<void>> write_credentials(std::string url, std::string user_name,
                                                       std::vector<std::uint8_t> secret) = 0;
    // Removes the credential; a url without one is an error.
    virtual Task<xstd::Result<void>> delete_credentials(std::string url) = 0;
};

} // namespace rizu
