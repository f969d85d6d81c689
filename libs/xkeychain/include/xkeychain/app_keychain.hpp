#pragma once

#include "rizu/app_core.hpp"
#include "xkeychain/keychain.hpp"

// The keychain operations on the application's Keychain global. Called before
// the launch sequence installed it, they stop the process with "no global of
// type xkeychain::keychain::Keychain exists".
namespace xkeychain {

const Keychain& keychain(rizu::App& cx);

// The keychain the application installs: the platform's store when it can be
// reached, else none at all (saving a key fails), announced by one warning.
Keychain app_keychain(std::shared_ptr<rizu::PlatformCredentials> credentials,
                      std::string service = std::string(Keychain::default_service));

rizu::Task<xstd::Result<std::optional<Credential>>> read(rizu::App& cx, std::string key);
rizu::Task<xstd::Result<void>> create_or_update(rizu::App& cx, std::string key, std::string user_name,
                                                std::vector<std::uint8_t> secret);
rizu::Task<xstd::Result<void>> delete_(rizu::App& cx, std::string key);

} // namespace xkeychain
