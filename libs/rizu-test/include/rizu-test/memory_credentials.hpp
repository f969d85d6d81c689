#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <rizu/platform_credentials.hpp>

namespace rizu_test {

// The test platform's credential store: a map in memory, keyed like the real
// stores by "revazi:url=" and the url. Answers at once.
class MemoryCredentials final : public rizu::PlatformCredentials {
public:
    rizu::Task<xstd::Result<std::optional<rizu::Credential>>> read_credentials(std::string url) override;
    rizu::Task<xstd::Result<void>> write_credentials(std::string url, std::string user_name,
                                                     std::vector<std::uint8_t> secret) override;
    rizu::Task<xstd::Result<void>> delete_credentials(std::string url) override;
    bool is_reachable() override { return reachable; }

    // Tests set it to stand for a session without a keyring.
    bool reachable = true;
    // Tests set them to make every write, or every delete, fail with this message.
    std::optional<std::string> write_error;
    std::optional<std::string> delete_error;

    // The stored entries by target, for tests to inspect.
    std::map<std::string, rizu::Credential> entries() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, rizu::Credential> m_entries;
};

} // namespace rizu_test
