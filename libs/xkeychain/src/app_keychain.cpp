#include "xkeychain/app_keychain.hpp"

#include <fmt/format.h>

#include "xstd/panic.hpp"

namespace xkeychain {

const Keychain& keychain(rizu::App& cx)
{
    auto* global = cx.try_global<Keychain>();
    if (!global)
        xstd::panic(fmt::format("no global of type {} exists", xstd::type_name<Keychain>()));
    return *global;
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
