#pragma once

// The addresses a search engine finds for a message text, added to the
// message's links when its web-search switch is on.

#include <memory>
#include <string>
#include <vector>

#include "http-client/http_client.hpp"
#include "rizu/shared_string.hpp"
#include "scheduler/task.hpp"

namespace ai::xmessage_content {

// The engine whose plain HTML results page is read. Its result links carry
// the class "result__a" and wrap targets as "//<domain>/l/?uddg=<encoded>&...".
struct SearchEngine {
    // The request is this address, "?q=" and the encoded text.
    std::string results_address = "https://html.duckduckgo.com/html";
    // Any address naming it is the engine's own page, never a result.
    std::string domain = "duckduckgo.com";
};

// At most three absolute http or https addresses, in page order. Never fails:
// a failed request is logged and gives none. One GET, redirects followed.
rizu::Task<std::vector<rizu::SharedString>> compute_content_web_search_urls(
    std::shared_ptr<http_client::HttpClient> client, rizu::SharedString text, SearchEngine engine = {});

} // namespace ai::xmessage_content
