/*
 * Chooses a keychain form by whether a credential store can be reached, and forwards reads, writes
 * and deletes to the Keychain held as the app's global, which must be set before the first call.
 */
#include "xkeychain/app_keychain.hpp"

#include "xlog/log.hpp"

namespace xkeychain {

const Keychain& keychain(rizu::App& cx)
{
    return cx.global<Keychain>();
}

Keychain app_keychain(std::shared_ptr<rizu::PlatformCredentials> credentials, std::string service)
{
    // Reachability is asked once, here; null credentials take the same path as an unreachable
    // store.
    if (credentials && credentials->is_reachable())
        return Keychain(OsKeychain{std::move(service), std::move(credentials)});
    XLOG_WARN("xkeychain::keychain", "no Secret Service is reachable: API keys cannot be saved");
    return Keychain(NoKeychain{std::move(service)});
}

rizu::Task<xstd::Result<std::optional<Credential>>> read(rizu::App& cx, std::string key)
{
    return keychain(cx).read(std::move(key));
}

rizu::Task<xstd::Result<void>> create_or_update(rizu::App& cx, std::string key, std::string user_name,
                                                std::vector<std::uint8_t> secret)
{
    return keychain(cx).create_or_update(std::move(key), std::move(user_name), std::move(secret));
}

rizu::Task<xstd::Result<void>> delete_(rizu::App& cx, std::string key)
{
    return keychain(cx).delete_(std::move(key));
}

} // namespace xkeychain
