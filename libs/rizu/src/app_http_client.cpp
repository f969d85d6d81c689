/*
 * Keeps one shared HTTP client per App as a global, wrapped in a type private to these functions.
 */
#include <rizu/app_http_client.hpp>

#include <http-client/http_client.hpp>
#include <rizu/app.hpp>

namespace rizu {

namespace {

struct AppHttpClient {
    std::shared_ptr<::http_client::HttpClient> client;
};

} // namespace

const std::shared_ptr<::http_client::HttpClient>& http_client(App& app)
{
    return app.global<AppHttpClient>().client;
}

void set_http_client(App& app, std::shared_ptr<::http_client::HttpClient> client)
{
    // Rejecting null here guarantees that http_client returns a non-null pointer.
    if (!client)
        xstd::panic("HTTP client should be initialized");
    app.set_global(AppHttpClient{std::move(client)});
}

} // namespace rizu
