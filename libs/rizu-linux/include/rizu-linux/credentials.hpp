#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.hpp"

// The user's credential store on Linux: the Secret Service (the desktop's
// keyring) reached through libsecret. Each credential is one item whose
// attributes are its target, "revazi:url=" followed by the url, and its user
// name; the secret is the item's value. The calls block on D-Bus: run them on
// a background thread, never on the main thread. Any thread may call.
namespace rizu_linux {

struct Credential {
    std::string user_name;
    std::vector<std::uint8_t> secret;

    bool operator==(const Credential&) const = default;
};

// The credential stored for `url`, or none when there is none. Any other
// failure of the store (no Secret Service, a locked keyring) is an error.
xstd::Result<std::optional<Credential>> read_credentials(std::string_view url);

// Stores the credential for `url`, replacing any credential of that url.
xstd::Result<void> write_credentials(std::string_view url, std::string_view user_name,
                                     std::span<const std::uint8_t> secret);

// Removes the credential for `url`; a url without one is an error.
xstd::Result<void> delete_credentials(std::string_view url);

} // namespace rizu_linux
