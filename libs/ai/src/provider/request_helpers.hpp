#pragma once

// Small builders shared by the whole-reply operations.

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "ai/provider/provider.hpp"
#include "http-client/http_message.hpp"
#include "xlog/log.hpp"

namespace ai::provider::detail {

inline bool debug_enabled()
{
    return xlog::level_enabled(xlog::Level::Debug);
}

// ASCII white space off both ends.
inline std::string_view trim(std::string_view text)
{
    constexpr std::string_view space = " \t\n\v\f\r";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The base address and an API path, joined with one "/" however the typed
// base ends.
inline std::string address(const ProviderFields& fields, std::string_view path)
{
    std::string_view base = fields.api_url.view();
    if (base.ends_with('/') && path.starts_with('/'))
        base.remove_suffix(1);
    return fmt::format("{}{}", base, path);
}

inline http_client::Request request(std::string method, std::string uri)
{
    http_client::Request r;
    r.method = std::move(method);
    r.uri = std::move(uri);
    return r;
}

inline std::string bearer(const SharedString& key)
{
    return fmt::format("Bearer {}", key.view());
}

inline xstd::Error missing_key(const ProviderFields& fields)
{
    return xstd::Error(std::string(missing_api_key_error(fields.name.view()).view()));
}

// The client of any kind that holds one (Ollama's is inside its server client).
inline std::shared_ptr<http_client::HttpClient> client_of(const Provider& provider)
{
    return std::visit(
        [](const auto& record) -> std::shared_ptr<http_client::HttpClient> {
            if constexpr (requires { record.client; })
                return record.client;
            else
                return record.ollama.http();
        },
        static_cast<const Provider::variant&>(provider));
}

// Sends after checking the request can go on the wire.
inline rizu::Task<xstd::Result<http_client::Response>> send(std::shared_ptr<http_client::HttpClient> client,
                                                             http_client::Request request)
{
    if (!client)
        co_return xstd::err("the provider has no HTTP client");
    if (auto valid = http_client::validate(request); !valid)
        co_return std::unexpected(std::move(valid.error()));
    co_return co_await client->send(std::move(request));
}

} // namespace ai::provider::detail
