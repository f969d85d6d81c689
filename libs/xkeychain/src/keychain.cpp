/*
 * Names each credential key#service, so key k under service svc is k#svc, and passes the call to
 * m_store; a null m_store reads as empty and refuses writes and deletes.
 */
#include "xkeychain/keychain.hpp"

#include <fmt/format.h>

namespace xkeychain {

namespace {

// Success with no credential, so callers see a missing keyring as a missing key.
rizu::Task<xstd::Result<std::optional<Credential>>> none_read()
{
    co_return std::optional<Credential>();
}

rizu::Task<xstd::Result<void>> none_write()
{
    co_return xstd::err("No keyring is available: the key was not saved");
}

} // namespace

std::string Keychain::url(std::string_view key) const
{
    return fmt::format("{}#{}", key, m_service);
}

// Not a coroutine itself: the store is called at once, with a url string of its own.
rizu::Task<xstd::Result<std::optional<Credential>>> Keychain::read(std::string key) const
{
    if (!m_store)
        return none_read();
    return m_store->read_credentials(url(key));
}

rizu::Task<xstd::Result<void>> Keychain::create_or_update(std::string key, std::string user_name,
                                                          std::vector<std::uint8_t> secret) const
{
    if (!m_store)
        return none_write();
    return m_store->write_credentials(url(key), std::move(user_name), std::move(secret));
}

rizu::Task<xstd::Result<void>> Keychain::delete_(std::string key) const
{
    if (!m_store)
        return none_write();
    return m_store->delete_credentials(url(key));
}

} // namespace xkeychain
