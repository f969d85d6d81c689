#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/executor.hpp"
#include "rizu/platform_credentials.hpp"
#include "xstd/error.hpp"

// The user's credential store on Linux: the Secret Service (the desktop's
// keyring) reached through libsecret. Each credential is one item whose
// attributes are its target, "revazi:url=" followed by the url, and its user
// name; the secret is the item's value. The calls block on D-Bus: run them on
// a background thread, never on the main thread. Any thread may call.
namespace rizu_linux {

using rizu::Credential;

// The credential stored for `url`, or none when there is none. Any other
// failure of the store (no Secret Service, a locked keyring) is an error.
xstd::Result<std::optional<Credential>> read_credentials(std::string_view url);

// Stores the credential for `url`, replacing any credential of that url.
xstd::Result<void> write_credentials(std::string_view url, std::string_view user_name,
                                     std::span<const std::uint8_t> secret);

// Removes the credential for `url`; a url without one is an error.
xstd::Result<void> delete_credentials(std::string_view url);

// Whether a Secret Service runs on the session bus or can be started by it.
// Asks the bus only, never the keyring, and waits at most a second.
bool secret_service_reachable();

// The platform's credential store over the calls above; each call runs as a
// task of the background executor, so awaiting it never blocks the caller.
class SecretServiceCredentials final : public rizu::PlatformCredentials {
public:
    explicit SecretServiceCredentials(rizu::BackgroundExecutor background) : m_background(std::move(background)) {}

    rizu::Task<xstd::Result<std::optional<Credential>>> read_credentials(std::string url) override;
    rizu::Task<xstd::Result<void>> write_credentials(std::string url, std::string user_name,
                                                     std::vector<std::uint8_t> secret) override;
    rizu::Task<xstd::Result<void>> delete_credentials(std::string url) override;
    bool is_reachable() override { return secret_service_reachable(); }

private:
    rizu::BackgroundExecutor m_background;
};

} // namespace rizu_linux
