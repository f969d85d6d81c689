#pragma once

// The real HTTP client of the provider tests and providers pointed at a test
// server.

#include <memory>
#include <optional>
#include <string>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/provider.hpp"
#include "default-http-client/default_http_client.hpp"

namespace ai_test {

inline std::shared_ptr<http_client::HttpClient> real_client()
{
    static auto client = std::make_shared<default_http_client::DefaultHttpClient>();
    return client;
}

// The catalogue's provider of `kind` at `base` (Ollama's address gains its
// "/"), with `key` or none.
inline ai::provider::Provider provider_at(ai::provider::ProviderKind kind, const std::string& base,
                                          std::optional<std::string> key,
                                          std::shared_ptr<http_client::HttpClient> client = real_client())
{
    using namespace ai::provider;
    Provider p = Provider::from_catalogue(*catalogue_provider(kind), std::move(client));
    p.set_api_url(SharedString(kind == ProviderKind::Ollama ? base + "/" : base));
    p.set_api_key(key ? std::optional<SharedString>(SharedString(*key)) : std::nullopt);
    return p;
}

} // namespace ai_test
