/*
 * Checks when libcurl is loaded and what requests do when it cannot be. One test looks for the
 * library in the process's memory map before and after a first request; the other names a library
 * that does not exist. Both run their body in a child process, which reports through its exit code
 * and stderr, the two things EXPECT_EXIT compares.
 */
#include <gtest/gtest.h>

#include "block_on.hpp"
#include "default-http-client/curl_calls.hpp"
#include "default-http-client/default_http_client.hpp"
#include "test_server.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using default_http_client::DefaultHttpClient;
using http_client::Request;

namespace {

// Linux lists each mapped file with its path in this file, so a loaded library shows up by name.
// If the file cannot be opened, the loop reads nothing and the answer is false.
bool curl_is_mapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/libcurl") != std::string::npos)
            return true;
    return false;
}

// Each case runs in a fresh process: the library is opened once per process,
// and other tests of this binary have opened it already.
void in_fresh_process()
{
    // This style runs the test binary anew for the child instead of only forking, so it has to be
    // set before EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

} // namespace

TEST(CurlLoadingDeathTest, TheLibraryIsOpenedByTheFirstRequest)
{
    in_fresh_process();
    EXPECT_EXIT(
        {
            TestServer server;
            server.server().Get("/hi", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("hello", "text/plain");
            });
            server.start();
            DefaultHttpClient client;
            if (curl_is_mapped()) {
                std::fputs("libcurl mapped before any request\n", stderr);
                // _Exit skips destructors and exit handlers, so the child ends at once with this
                // code and does not wait for the server or the client.
                std::_Exit(1);
            }
            Request request;
            request.uri = server.url("/hi");
            auto response = block_on(client.send(std::move(request)));
            if (!response || response->status != 200) {
                std::fputs("the first request failed\n", stderr);
                std::_Exit(1);
            }
            std::fputs(curl_is_mapped() ? "mapped\n" : "still not mapped\n", stderr);
            std::_Exit(curl_is_mapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "mapped");
}

// Without the library every request fails with the reason, the ones queued
// while it was being opened and the ones sent after alike; nothing crashes.
TEST(CurlLoadingDeathTest, AMissingLibraryFailsEachRequestWithItsReason)
{
    in_fresh_process();
    EXPECT_EXIT(
        {
            default_http_client::detail::set_curl_library("libvovud-missing-curl.so.4");
            DefaultHttpClient client;
            for (int i = 0; i < 3; ++i) {
                Request request;
                request.uri = "http://127.0.0.1:1/";
                auto response = block_on(client.send(std::move(request)));
                if (response)
                    std::_Exit(1);
                std::fprintf(stderr, "[%s]\n", response.error().to_string().c_str());
                // message() is the outermost text alone, while to_string() printed above also
                // carries the cause that the pattern below looks for.
                if (response.error().message() != "Request error, the HTTP library is not available")
                    std::_Exit(1);
            }
            std::_Exit(default_http_client::curl_calls() ? 1 : 0);
        },
        testing::ExitedWithCode(0),
        "\\[Request error, the HTTP library is not available: libcurl cannot be loaded: .*"
        "libvovud-missing-curl.so.4.*\\]");
}
