// Streaming throughput of a 100 MB body from a loopback server, read through
// HttpBody, against the curl command line fetching the same body.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <scheduler/test_dispatcher.hpp>
#include <scheduler/platform_scheduler.hpp>

#include "../tests/test_server.hpp"
#include "default-http-client/default_http_client.hpp"

namespace {

constexpr std::size_t body_size = 100 * 1024 * 1024;

// Starts the server on first use and shares it between both benchmarks. It is never deleted, so no
// destructor has to stop it while the process exits.
TestServer& server()
{
    static TestServer* ts = [] {
        auto* s = new TestServer;
        s->server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // The callback runs repeatedly until the whole body is out. It writes at most one 256
            // KiB block at a time, which makes 400 full blocks for 100 MiB.
            res.set_content_provider(body_size, "application/octet-stream",
                                     [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                         static const std::string block(256 * 1024, 'b');
                                         return sink.write(block.data(), std::min(length, block.size()));
                                     });
        });
        s->start();
        return s;
    }();
    return *ts;
}

// The URL is taken by value, so it lives in the coroutine's frame. The client is only pointed to
// and must outlive the task. A failed request gives 0 and a failed read gives the bytes so far,
// which the caller detects by comparing with body_size.
rizu::Task<std::size_t> fetch(default_http_client::DefaultHttpClient* client, std::string url)
{
    auto response = co_await client->get(url, http_client::HttpBody(), true);
    if (!response)
        co_return 0;
    std::vector<std::uint8_t> buffer(256 * 1024);
    std::size_t total = 0;
    for (;;) {
        auto n = co_await response->body.read(buffer);
        if (!n || *n == 0)
            co_return total;
        total += *n;
    }
}

void BM_HttpBodyStream(benchmark::State& state)
{
    auto url = server().url("/big");
    // Created outside the timed loop, so that iterations can reuse a pooled connection.
    default_http_client::DefaultHttpClient client;
    rizu::PlatformScheduler scheduler(std::make_shared<rizu_test::TestDispatcher>());
    for (auto _ : state) {
        auto got = scheduler.block(fetch(&client, url));
        if (!got || *got != body_size)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}
// Wall time is measured because the transfer runs on the client's I/O thread, whose work the
// benchmark thread's CPU time would miss.
BENCHMARK(BM_HttpBodyStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlCommandLine(benchmark::State& state)
{
    auto url = server().url("/big");
    for (auto _ : state) {
        // A new process per iteration, so its start and a fresh connection are part of the
        // measured time. The list must end with a null pointer.
        const char* argv[] = {"curl", "-s", "-o", "/dev/null", url.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            state.SkipWithError("curl is not installed");
            break;
        }
        int status = 0;
        // Waits for the download to end, which is what the iteration times, and reaps the child.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
