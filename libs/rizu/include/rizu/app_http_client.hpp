#pragma once

// The client every outgoing request of the application goes through. The
// application holds one from its creation: a client that refuses each
// request with "http client is not provided" until the launch installs the
// real one. Main thread, like every global.

#include <memory>

namespace http_client {
class HttpClient;
}

namespace rizu {

class App;

const std::shared_ptr<::http_client::HttpClient>& http_client(App& app);
// Replaces the application's client; none stops the process.
void set_http_client(App& app, std::shared_ptr<::http_client::HttpClient> client);

} // namespace rizu
