/*
 * Keeps credentials in a map in memory, so tests need no system keyring. Reads, writes and deletes
 * run at once under one mutex and return tasks that are already finished. A test can set an error
 * for writes or deletes, which is then returned with the map left unchanged.
 */
#include <rizu-test/memory_credentials.hpp>

namespace rizu_test {

namespace {

// Map keys carry this prefix, and entries() shows them with it: the url "abc" is found there under
// "revazi:url=abc".
std::string target(const std::string& url)
{
    return "revazi:url=" + url;
}

} // namespace

rizu::Task<xstd::Result<std::optional<rizu::Credential>>> MemoryCredentials::read_credentials(std::string url)
{
    std::lock_guard lock(m_mutex);
    // An unknown url is a success with an empty optional, not an error.
    std::optional<rizu::Credential> found;
    if (auto it = m_entries.find(target(url)); it != m_entries.end())
        found = it->second;
    return rizu::Task<xstd::Result<std::optional<rizu::Credential>>>::ready(std::move(found));
}

rizu::Task<xstd::Result<void>> MemoryCredentials::write_credentials(std::string url, std::string user_name,
                                                                    std::vector<std::uint8_t> secret)
{
    std::lock_guard lock(m_mutex);
    if (write_error)
        return rizu::Task<xstd::Result<void>>::ready(xstd::err(*write_error));
    // A second write for the same url replaces both user name and secret.
    m_entries[target(url)] = rizu::Credential{std::move(user_name), std::move(secret)};
    return rizu::Task<xstd::Result<void>>::ready(xstd::Result<void>());
}

rizu::Task<xstd::Result<void>> MemoryCredentials::delete_credentials(std::string url)
{
    std::lock_guard lock(m_mutex);
    if (delete_error)
        return rizu::Task<xstd::Result<void>>::ready(xstd::err(*delete_error));
    // Unlike a read, deleting what isn't there fails.
    if (m_entries.erase(target(url)) == 0)
        return rizu::Task<xstd::Result<void>>::ready(xstd::errf("no credential for {}", target(url)));
    return rizu::Task<xstd::Result<void>>::ready(xstd::Result<void>());
}

std::map<std::string, rizu::Credential> MemoryCredentials::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

} // namespace rizu_test
