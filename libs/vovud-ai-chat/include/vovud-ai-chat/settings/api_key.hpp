#pragma once

// Provider API keys in the credential store. A key belongs to an API base
// address: its credential url is the address, "#" and the keychain's service,
// stored with the user name "Bearer" and the key's UTF-8 bytes. Main thread;
// the store's own work runs off it and is awaited. No log record holds a key.

#include <string>
#include <string_view>

#include "ai/provider/provider.hpp"
#include "rizu/app_core.hpp"
#include "rizu/task.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::xsettings {

// Loads the stored key of the provider's address into the provider and
// notifies it. Nothing stored, or a secret that is not UTF-8, leaves the
// provider as it was; a failed read is the task's error.
[[nodiscard]] rizu::Task<xstd::Result<void>> read_api_key(const rizu::Entity<ai::provider::Provider>& provider,
                                                          rizu::App& app);

// Stores `key` under `api_url`, replacing what was stored there.
[[nodiscard]] rizu::Task<xstd::Result<void>> create_api_key(rizu::SharedString api_url, rizu::SharedString key,
                                                            rizu::App& app);

// Removes the key of `api_url`; nothing stored there is no failure.
[[nodiscard]] rizu::Task<xstd::Result<void>> delete_api_key(rizu::SharedString api_url, rizu::App& app);

// What the key field of a saved key shows: its first few characters and "…",
// never more than a quarter of the key.
std::string masked_api_key(std::string_view key);

} // namespace vovud_ai_chat::xsettings
