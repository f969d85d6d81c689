#include "xkeychain/keychain.hpp"

#include <mutex>

#include <fmt/format.h>

#include "debug_keychain_file.hpp"
#include "xlog/log.hpp"

namespace xkeychain {

namespace {

constexpr std::string_view debug_target = "xkeychain::debug_keychain";

// Load, change and save run as one step, so concurrent calls lose nothing.
std::mutex& debug_file_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// The debug operations are coroutines taking copies, so that like the OS form
// they do nothing before they are awaited.
rizu::Task<xstd::Result<std::optional<Credential>>> debug_read(DebugKeychain debug, std::string url)
{
    XLOG_DEBUG(debug_target, "read, url={}", url);
    std::lock_guard lock(debug_file_mutex());
    auto map = detail::load(debug.path);
    if (!map)
        co_return std::unexpected(std::move(map).error());
    if (auto it = map->find(url); it != map->end())
        co_return std::optional<Credential>(it->second);
    co_return std::optional<Credential>();
}

rizu::Task<xstd::Result<void>> debug_create_or_update(DebugKeychain debug, std::string url, Credential credential)
{
    XLOG_DEBUG(debug_target, "create_or_update, url={}", url);
    std::lock_guard lock(debug_file_mutex());
    auto map = detail::load(debug.path);
    if (!map)
        co_return std::unexpected(std::move(map).error());
    (*map)[url] = std::move(credential);
    co_return detail::save(debug.path, *map);
}

rizu::Task<xstd::Result<void>> debug_delete(DebugKeychain debug, std::string url)
{
    XLOG_DEBUG(debug_target, "delete, url={}", url);
    std::lock_guard lock(debug_file_mutex());
    auto map = detail::load(debug.path);
    if (!map)
        co_return std::unexpected(std::move(map).error());
    // As in the OS store, removing what is not there is an error.
    if (map->erase(url) == 0)
        co_return xstd::errf("no credential for {}", url);
    co_return detail::save(debug.path, *map);
}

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
    const std::string& service = std::visit([](const auto& form) -> const std::string& { return form.service; }, m_form);
    return fmt::format("{}#{}", key, service);
}

rizu::Task<xstd::Result<std::optional<Credential>>> Keychain::read(std::string key) const
{
    if (const auto* os = std::get_if<OsKeychain>(&m_form))
        return os->credentials->read_credentials(url(key));
    if (std::holds_alternative<NoKeychain>(m_form))
        return none_read();
    return debug_read(std::get<DebugKeychain>(m_form), url(key));
}

rizu::Task<xstd::Result<void>> Keychain::create_or_update(std::string key, std::string user_name,
                                                          std::vector<std::uint8_t> secret) const
{
    if (const auto* os = std::get_if<OsKeychain>(&m_form))
        return os->credentials->write_credentials(url(key), std::move(user_name), std::move(secret));
    if (std::holds_alternative<NoKeychain>(m_form))
        return none_write();
    return debug_create_or_update(std::get<DebugKeychain>(m_form), url(key),
                                        Credential{std::move(user_name), std::move(secret)});
}

rizu::Task<xstd::Result<void>> Keychain::delete_(std::string key) const
{
    if (const auto* os = std::get_if<OsKeychain>(&m_form))
        return os->credentials->delete_credentials(url(key));
    if (std::holds_alternative<NoKeychain>(m_form))
        return none_write();
    return debug_delete(std::get<DebugKeychain>(m_form), url(key));
}

} // namespace xkeychain
