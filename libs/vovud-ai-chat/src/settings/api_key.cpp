/*
 * Reads, stores and deletes provider API keys in the keychain, with the provider's API address as
 * the lookup key, and shortens a key for display. The public functions take what they need from
 * the app at once and return a task that finishes the work, so their reference arguments are not
 * used after they return. Reading ends by setting the key on the provider entity and notifying its
 * observers.
 */
#include "vovud-ai-chat/settings/api_key.hpp"

#include <algorithm>

#include "xkeychain/app_keychain.hpp"
#include "xlog/log.hpp"
#include "xstd/utf8.hpp"

namespace vovud_ai_chat::xsettings {

namespace api_key_ops {

using ai::provider::Provider;

constexpr std::string_view read_target = "vovud_ui::xkeychain::read_api_key";
constexpr std::string_view create_target = "vovud_ui::xkeychain::create_api_key";
constexpr std::string_view user_name = "Bearer";

// Second half of read_api_key, run once the keychain answers. A missing credential is a success
// that leaves the provider's key as it was; only a failed read is an error. Provider and read are
// taken by value because the coroutine outlives the call that starts it.
rizu::Task<xstd::Result<void>> apply_read(rizu::AsyncApp cx, rizu::Entity<Provider> provider,
                                          rizu::Task<xstd::Result<std::optional<xkeychain::Credential>>> read)
{
    auto awaited = std::move(read);
    auto credential = co_await awaited;
    if (!credential)
        co_return std::unexpected(std::move(credential.error()));
    if (!*credential)
        co_return xstd::Result<void>{};
    std::string key((*credential)->secret.begin(), (*credential)->secret.end());
    // A secret that is not UTF-8 is no key of ours.
    if (!xstd::is_utf8(key))
        co_return xstd::Result<void>{};
    XLOG_DEBUG(read_target, "api_key.is_some=true");
    // The application may be gone by the time the keychain answers.
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        provider.update(app, [&](Provider& p, rizu::Context<Provider>& c) {
            p.set_api_key(rizu::SharedString(std::move(key)));
            c.notify();
        });
    }));
    co_return xstd::Result<void>{};
}

// Forgetting a key that was never stored is no failure.
rizu::Task<xstd::Result<void>> delete_if_stored(xkeychain::Keychain keychain, std::string key)
{
    // Reads with a copy of the key, as the same string is moved into the delete afterwards.
    auto read = keychain.read(key);
    auto found = co_await std::move(read);
    if (!found)
        co_return std::unexpected(std::move(found.error()));
    if (!*found)
        co_return xstd::Result<void>{};
    auto deleting = keychain.delete_(std::move(key));
    co_return co_await std::move(deleting);
}

// Wraps an error in a task, so that read_api_key can report a bad argument through its usual
// return type without being a coroutine itself.
rizu::Task<xstd::Result<void>> failed(xstd::Error error)
{
    co_return std::unexpected(std::move(error));
}

} // namespace api_key_ops

using namespace api_key_ops;

rizu::Task<xstd::Result<void>> read_api_key(const rizu::Entity<Provider>& provider, rizu::App& app)
{
    const auto api_url = provider.read(app).fields().api_url;
    // An empty address could not tell one provider's entry from another's, so the keychain is not
    // asked.
    if (api_url.view().empty())
        return failed(xstd::Error("the provider has no API address"));
    XLOG_DEBUG(read_target, "set_api_key, api_url={}", api_url.view());
    auto read = xkeychain::read(app, std::string(api_url.view()));
    return app.foreground_executor().spawn(apply_read(app.to_async(), provider, std::move(read)));
}

// An existing entry for the same address is updated, so changing a key needs no delete first.
rizu::Task<xstd::Result<void>> create_api_key(rizu::SharedString api_url, rizu::SharedString key, rizu::App& app)
{
    XLOG_DEBUG(create_target, "create_api_key");
    const auto bytes = key.view();
    return xkeychain::create_or_update(app, std::string(api_url.view()), std::string(user_name),
                                       std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

rizu::Task<xstd::Result<void>> delete_api_key(rizu::SharedString api_url, rizu::App& app)
{
    return app.foreground_executor().spawn(delete_if_stored(xkeychain::keychain(app), std::string(api_url.view())));
}

// Shows a quarter of the key, at most 4 characters, then an ellipsis. A key of 20 characters shows
// 4, one of 11 shows 2 ("sk-abcdef12" gives "sk…"), and one of 3 or fewer shows none.
std::string masked_api_key(std::string_view key)
{
    // Counted in characters (UTF-8 lead bytes), so a cut never splits one.
    auto is_lead = [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; };
    const auto chars = static_cast<std::size_t>(std::ranges::count_if(key, is_lead));
    std::size_t shown = std::min<std::size_t>(4, chars / 4);
    std::size_t end = 0;
    // Stops at the lead byte after the last shown character, not right after its own lead byte, so
    // that the continuation bytes of that character are kept.
    for (; end < key.size(); ++end) {
        if (is_lead(key[end])) {
            if (shown == 0)
                break;
            --shown;
        }
    }
    return std::string(key.substr(0, end)) + "…";
}

} // namespace vovud_ai_chat::xsettings
