#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/platform_credentials.hpp"
#include "scheduler/task.hpp"
#include "xstd/error.hpp"
#include "xstd/type_name.hpp"

namespace xkeychain {

using Credential = rizu::Credential;

// Provider API keys live here, never in the configuration file or the
// database. A credential's url is the caller's key, "#", and the keychain's
// service. API keys are stored with the user name "Bearer" and the key's UTF-8
// bytes as the secret.
struct OsKeychain {
    // The operating system's credential store (the form the application uses).
    std::string service;
    std::shared_ptr<rizu::PlatformCredentials> credentials;
};

// A development form: a JSON file holding {url: [user name, [bytes…]]},
// replaced atomically on every save and readable by its owner only. A file
// that cannot be read as such is an error, never an empty keychain (the next
// save would wipe it). Operations on one file are serialised in the process.
// Its code is linked only into programs that make one.
struct DebugKeychain {
    std::filesystem::path path;
    std::string service;
};

// No credential store can be reached: nothing is stored anywhere. Reads find
// no credential; saving or removing one fails with "No keyring is available:
// the key was not saved" (keys are never written in clear text instead).
struct NoKeychain {
    std::string service;
};

// The application global naming where credentials live. The operations run in
// the caller's task; the debug form does its file work on the calling thread.
class Keychain {
public:
    static constexpr std::string_view default_service = "Vovud-ai-chat";

    explicit Keychain(OsKeychain os) : m_service(std::move(os.service)), m_store(std::move(os.credentials)) {}
    explicit Keychain(DebugKeychain debug);
    explicit Keychain(NoKeychain none) : m_service(std::move(none.service)) {}

    // The credential for `key`, or none.
    rizu::Task<xstd::Result<std::optional<Credential>>> read(std::string key) const;
    // Stores the credential, replacing an existing one.
    rizu::Task<xstd::Result<void>> create_or_update(std::string key, std::string user_name,
                                                    std::vector<std::uint8_t> secret) const;
    // Removes the credential; a key that was never stored is an error.
    rizu::Task<xstd::Result<void>> delete_(std::string key) const;

    // key + "#" + service.
    std::string url(std::string_view key) const;

private:
    std::string m_service;
    // The operating system's store or the debug file; none when no store
    // can be reached.
    std::shared_ptr<rizu::PlatformCredentials> m_store;
};

} // namespace xkeychain

template <>
struct xstd::TypeName<xkeychain::Keychain> {
    static constexpr std::string_view value = "xkeychain::keychain::Keychain";
};
