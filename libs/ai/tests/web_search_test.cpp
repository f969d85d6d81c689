/*
 * Checks how web addresses are gathered from a search engine's results page, with a local server
 * playing the engine. A test sets the page to serve, runs a search that blocks until it is done,
 * and then looks at the addresses and, where it matters, at the recorded request or the captured
 * log. Failures reach the caller as an empty list, so the log is what shows that an error was
 * noticed.
 */
#include <gtest/gtest.h>

#include "ai/xmessage_content/compute_content_web_search_urls.hpp"
#include "provider/client_testing.hpp"
#include "provider/reply_testing.hpp"
#include "route_server.hpp"
#include "xlog/capture.hpp"
#include "xstd/encoding.hpp"

namespace web_search_test {

using ai::xmessage_content::compute_content_web_search_urls;
using ai::xmessage_content::SearchEngine;
using ai_test::block_on;
using ai_test::fixture;
using ai_test::RouteServer;

namespace {

// The address must end in /html, the path the tests set their routes for.
SearchEngine engine_at(const RouteServer& server)
{
    return SearchEngine{server.base() + "/html", "search.test"};
}

// Copies each address into a std::string so that tests can compare against plain string vectors.
std::vector<std::string> search(const SearchEngine& engine, std::string text)
{
    auto urls = block_on(compute_content_web_search_urls(ai_test::real_client(), rizu::SharedString(text), engine));
    std::vector<std::string> out;
    for (const auto& u : urls)
        out.emplace_back(u.view());
    return out;
}

TEST(WebSearch, KeepsTheFirstThreeWebAddressesOfTheResultsPage)
{
    RouteServer server;
    server.route("/html", {200, fixture("web_search/results_page.html"), "text/html"});
    auto urls = search(engine_at(server), "red fox & cubs über");
    // The redirect target keeps its whole query; the engine's own pages, a
    // script and an undecodable redirect are skipped and do not count.
    EXPECT_EQ(urls, (std::vector<std::string>{"https://fox.example/wiki?a=1&b=2", "https://www.foxes.example/den",
                                              "https://cdn.example/fox.html"}));
    auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    // The ampersand must become %26, or it would start a second query parameter. The ü is sent as
    // its two UTF-8 bytes, C3 and BC. Routes match on the path alone, so the query does not affect
    // which page is served.
    EXPECT_EQ(got[0].target, "/html?q=red%20fox%20%26%20cubs%20%C3%BCber");
    EXPECT_EQ(got[0].body, "");
}

TEST(WebSearch, TwoIdenticalLinksBothCountAndEmptyTextSendsAnEmptyQuery)
{
    RouteServer server;
    std::string link = R"(<a class="result__a" href="https://same.example/">x</a>)";
    server.route("/html", {200, "<body>" + link + link + "</body>", "text/html"});
    // Duplicates are not merged: one address linked twice fills two places.
    EXPECT_EQ(search(engine_at(server), ""), (std::vector<std::string>{"https://same.example/", "https://same.example/"}));
    EXPECT_EQ(server.received().at(0).target, "/html?q=");
}

TEST(WebSearch, ARedirectIsFollowedToTheResultsPage)
{
    RouteServer server;
    // The fourth field is the Location header. The target needs a route of its own, as paths are
    // matched whole.
    server.route("/html", {302, "", "text/html", server.base() + "/html/moved"});
    server.route("/html/moved", {200, R"(<a class="result__a" href="https://moved.example/">x</a>)", "text/html"});
    EXPECT_EQ(search(engine_at(server), "fox"), std::vector<std::string>{"https://moved.example/"});
}

TEST(WebSearch, ADeepPageIsWalkedAndAnOversizedOneGivesNoAddresses)
{
    RouteServer server;
    // Deeper than the call stack could follow, built here.
    std::string page = "<body>";
    // The spans are never closed, so each nests inside the one before. At six bytes each they come
    // to about 1.2 MB, a size that must still be accepted.
    for (int i = 0; i < 200000; ++i)
        page += "<span>";
    page += R"(<a class="result__a" href="https://deep.example/">x</a></body>)";
    server.route("/html", {200, page, "text/html"});
    EXPECT_EQ(search(engine_at(server), "fox"), std::vector<std::string>{"https://deep.example/"});

    // A good link comes first and 6 MiB of spaces follow, so an empty result means the whole page
    // was refused, not cut short.
    std::string huge = R"(<a class="result__a" href="https://big.example/">x</a>)" + std::string(6 * 1024 * 1024, ' ');
    server.route("/html", {200, huge, "text/html"});
    xlog::LogCapture capture;
    EXPECT_TRUE(search(engine_at(server), "fox").empty());
    EXPECT_EQ(capture.records(xlog::Level::Error, "ai::xmessage_content::compute_content_web_search_urls").size(), 1u);
}

TEST(WebSearch, ABadPageOrAnUnreachableEngineGivesNoAddresses)
{
    RouteServer server;
    // The link itself is plain ASCII; the bytes ff and fe in its text are not valid UTF-8 and cost
    // the page all its addresses.
    server.route("/html", {200, "<a class=\"result__a\" href=\"https://fox.example/\">\xff\xfe</a>", "text/html"});
    EXPECT_TRUE(search(engine_at(server), "fox").empty());

    server.route("/html", {500, "<p>Service unavailable</p>", "text/html"});
    EXPECT_TRUE(search(engine_at(server), "fox").empty());

    std::string closed;
    {
        // Leaving this block stops the server, so the saved address names a port where it no
        // longer listens.
        RouteServer gone;
        closed = gone.base();
    }
    xlog::LogCapture capture;
    EXPECT_TRUE(search(SearchEngine{closed + "/html", "search.test"}, "fox").empty());
    std::size_t errors = 0;
    // Each comparison adds 0 or 1, so records of other levels do not count. Exactly one error is
    // expected, from whichever part logs it.
    for (const auto& r : capture.records())
        errors += r.level == xlog::Level::Error;
    EXPECT_EQ(errors, 1u);
}

} // namespace

} // namespace web_search_test
