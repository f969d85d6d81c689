/*
 * Runs the HTTP client and its curl engine against servers on loopback, and the address check
 * against a table. Handlers are registered before a server starts, and block_on drives the
 * client's tasks to their end; tests about dropped tasks use a scheduler of their own with a zero
 * time limit. The tests at the end talk to the engine directly and read a transfer's fields under
 * its mutex. Handlers run on the server's threads, so the counts and records they leave for a test
 * are atomics or sit behind a mutex.
 */
#include <gtest/gtest.h>

#include "block_on.hpp"
#include "default-http-client/default_http_client.hpp"
#include "default-http-client/public_address.hpp"
#include "test_server.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using default_http_client::ClientSettings;
using default_http_client::DefaultHttpClient;
using http_client::HttpBody;
using http_client::Request;
using http_client::Response;

namespace {

// Redirects /hop/<n> to /hop/<n-1> until /hop/0, which answers 200.
void serve_redirect_chain(httplib::Server& s)
{
    // The number in the path is the number of redirects a client has to follow: /hop/3 leads over
    // /hop/2 and /hop/1 to /hop/0.
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        int n = std::stoi(req.matches[1]);
        if (n == 0) {
            res.set_content("landed", "text/plain");
            return;
        }
        res.set_redirect("/hop/" + std::to_string(n - 1), 302);
    });
}

// Moves the body out, so it works once per response, while status and headers stay usable. A read
// error is recorded as a test failure and gives an empty string, so the caller's own comparison
// still runs.
std::string body_text(Response& response)
{
    auto text = block_on(http_client::read_to_string(std::move(response.body)));
    EXPECT_TRUE(text) << text.error().to_string();
    return text ? *text : "";
}

} // namespace

TEST(DefaultHttpClient, RedirectsFollowTheRequestsChoice)
{
    TestServer ts;
    serve_redirect_chain(ts.server());
    ts.start();
    DefaultHttpClient client;

    // The last argument says whether redirects are followed. With false the 302 itself has to come
    // back, with its Location as the server sent it.
    auto unfollowed = block_on(client.get(ts.url("/hop/1"), HttpBody(), false));
    ASSERT_TRUE(unfollowed) << unfollowed.error().to_string();
    EXPECT_EQ(unfollowed->status, 302);
    EXPECT_EQ(unfollowed->headers.get("Location"), "/hop/0");

    // With true, a hundred redirects are the most that are followed: /hop/100 lands, and /hop/101
    // needs one more and fails.
    auto hundred = block_on(client.get(ts.url("/hop/100"), HttpBody(), true));
    ASSERT_TRUE(hundred) << hundred.error().to_string();
    EXPECT_EQ(hundred->status, 200);
    EXPECT_EQ(body_text(*hundred), "landed");

    auto too_many = block_on(client.get(ts.url("/hop/101"), HttpBody(), true));
    ASSERT_FALSE(too_many) << too_many->status;
    EXPECT_TRUE(too_many.error().message().starts_with("Request error, ")) << too_many.error().message();

    // Without a policy the default of 10 applies.
    Request eleven;
    eleven.uri = ts.url("/hop/11");
    EXPECT_FALSE(block_on(client.send(std::move(eleven))));
    Request ten;
    ten.uri = ts.url("/hop/10");
    auto r = block_on(client.send(std::move(ten)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST(DefaultHttpClient, PostJsonSendsOneContentTypeAndTheFixedHeaders)
{
    TestServer ts;
    std::mutex mutex;
    httplib::Headers seen;
    std::string seen_body;
    ts.server().Post("/json", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        seen = req.headers;
        seen_body = req.body;
        res.status = 422;
        res.set_content("{\"error\":true}", "application/json");
    });
    ts.start();
    DefaultHttpClient client;

    HttpBody body(std::string("{\"a\":1}"));
    // Takes three of the seven bytes off the front, only to move the read position. The server
    // must still receive all seven.
    std::uint8_t skip[3];
    (void)block_on(body.read(skip));
    auto r = block_on(client.post_json(ts.url("/json"), std::move(body)));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->status, 422) << "an error status is a response, not a failure";
    EXPECT_EQ(body_text(*r), "{\"error\":true}");

    // The request is over, but a server thread wrote these values, so reading them takes the lock
    // too.
    std::lock_guard lock(mutex);
    // httplib keeps headers in a multimap. count shows a header that was sent twice, which find
    // alone would hide.
    EXPECT_EQ(seen.count("Content-Type"), 1u);
    EXPECT_EQ(seen.find("Content-Type")->second, "application/json");
    EXPECT_EQ(seen_body, "{\"a\":1}") << "the whole buffer is sent, whatever its read position";
    EXPECT_EQ(seen.find("User-Agent")->second, ClientSettings{}.user_agent);
    EXPECT_EQ(seen.find("Accept")->second, "*/*");
    // libcurl can add an Expect header to a post by itself; the caller asked for none, so none may
    // arrive.
    EXPECT_EQ(seen.count("Expect"), 0u);
}

TEST(DefaultHttpClient, LibraryFailuresAreRequestErrors)
{
    DefaultHttpClient client;
    // An ftp address, a port without a listener and a text that is no URL must all fail with the
    // same prefix. The test relies on nothing listening on port 1 of loopback.
    for (const char* url : {"ftp://127.0.0.1/x", "http://127.0.0.1:1/", "not a url"}) {
        Request request;
        request.uri = url;
        auto r = block_on(client.send(std::move(request)));
        ASSERT_FALSE(r) << url;
        EXPECT_TRUE(r.error().message().starts_with("Request error, ")) << r.error().message();
    }
    // A failed connect carries the system's reason, which the library leaves out.
    Request closed;
    closed.uri = "http://127.0.0.1:1/";
    auto refused = block_on(client.send(std::move(closed)));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().ends_with(": Connection refused")) << refused.error().message();
    Request forged;
    forged.uri = "http://127.0.0.1:1/";
    forged.headers.append("X-A", "v\r\nX-Evil: 1");
    EXPECT_FALSE(block_on(client.send(std::move(forged))));
}

TEST(DefaultHttpClient, StreamedBodyArrivesInOrderAndInPieces)
{
    TestServer ts;
    ts.server().Get("/stream", [](const httplib::Request&, httplib::Response& res) {
        // One call of the provider sends all five events and then closes the body with done().
        res.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 5; ++i) {
                std::string line = "data: " + std::to_string(i) + "\n\n";
                sink.write(line.data(), line.size());
                // Wide gaps, so that even a reader woken late gets the pieces apart.
                std::this_thread::sleep_for(100ms);
            }
            sink.done();
            return true;
        });
    });
    ts.start();
    DefaultHttpClient client;
    auto r = block_on(client.get(ts.url("/stream"), HttpBody(), true));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->headers.get("Content-Type"), "text/event-stream");

    std::string all;
    int reads = 0;
    std::vector<std::uint8_t> buffer(4096);
    for (;;) {
        auto n = block_on(r->body.read(buffer));
        ASSERT_TRUE(n) << n.error().to_string();
        // Zero bytes without an error is the regular end of the body.
        if (*n == 0)
            break;
        ++reads;
        all.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
    }
    EXPECT_EQ(all, "data: 0\n\ndata: 1\n\ndata: 2\n\ndata: 3\n\ndata: 4\n\n");
    // The whole body has 45 bytes and would fit into a single read of 4096 if it were gathered
    // first. Five separate events could give five reads; asking for three leaves room for some to
    // merge on a slow machine.
    EXPECT_GE(reads, 3) << "the body is handed over as it arrives";
}

TEST(DefaultHttpClient, SilentStreamTripsTheIdleLimitButSlowOneDoesNot)
{
    TestServer ts;
    std::atomic<bool> release{false};
    ts.server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            sink.write("first", 5);
            // Stays silent until the test lets go or the client has disconnected, which
            // is_writable reports. Without the second condition the handler would depend on the
            // test alone to end.
            while (!release && sink.is_writable())
                std::this_thread::sleep_for(10ms);
            sink.done();
            return true;
        });
    });
    // Longer in total than the limit, but never silent that long.
    ts.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 8; ++i) {
                sink.write("x", 1);
                std::this_thread::sleep_for(200ms);
            }
            sink.done();
            return true;
        });
    });
    ts.start();
    ClientSettings settings;
    // Wide margins around the 200 ms gaps and the 1.6 s total, so a loaded
    // machine cannot blur which limit applies.
    settings.stream_idle_timeout = 2s;
    settings.total_timeout = 1s;
    DefaultHttpClient client(settings);

    // The body takes about 1.6 s, longer than the total limit of 1 s, and must still arrive whole:
    // a streamed body of unknown length is held to the idle limit only.
    auto slow = block_on(client.get(ts.url("/slow"), HttpBody(), true));
    ASSERT_TRUE(slow);
    EXPECT_EQ(body_text(*slow), "xxxxxxxx");

    auto r = block_on(client.get(ts.url("/silent"), HttpBody(), true));
    ASSERT_TRUE(r) << r.error().to_string();
    auto text = block_on(http_client::read_to_string(std::move(r->body)));
    // Set only after the read has ended, so the silence lasts as long as the client is watching.
    release = true;
    ASSERT_FALSE(text);
    // The chain runs from the outermost message inwards: first that the body could not be read,
    // then the timeout that caused it.
    EXPECT_EQ(text.error().chain(),
              (std::vector<std::string>{"error decoding response body", "Request error, operation timed out"}));
}

TEST(DefaultHttpClient, KnownLengthBodyKeepsTheTotalLimit)
{
    TestServer ts;
    ts.server().Get("/late", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(2s);
        res.set_content("late", "text/plain");
    });
    ts.start();
    ClientSettings settings;
    // The handler sends nothing for 2 s, so the limit runs out while the client still waits for
    // the head. The error therefore comes from the request itself and not from reading the body.
    settings.total_timeout = 150ms;
    DefaultHttpClient client(settings);
    auto r = block_on(client.get(ts.url("/late"), HttpBody(), true));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Request error, operation timed out");
}

namespace {

// Serves an endless body and reports when the client went away.
struct EndlessServer {
    TestServer ts;
    std::mutex mutex;
    std::condition_variable changed;
    bool aborted = false;
    std::size_t sent = 0;

    EndlessServer()
    {
        ts.server().Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                std::string block(16 * 1024, 'e');
                // write returns false once the connection is gone. That is the only way out of
                // this loop, and so the sign the tests wait for.
                while (sink.write(block.data(), block.size())) {
                    {
                        std::lock_guard lock(mutex);
                        sent += block.size();
                    }
                    // Sleeps without the lock and holds the flow to about 16 KiB every 5 ms, so
                    // the endless body does not flood the machine.
                    std::this_thread::sleep_for(5ms);
                }
                std::lock_guard lock(mutex);
                aborted = true;
                changed.notify_all();
                // Tells the server that the body was broken off rather than completed.
                return false;
            });
        });
        ts.start();
    }

    bool wait_for_abort()
    {
        // Returns false if 30 s pass without an abort. The predicate is checked before waiting, so
        // an abort that happened earlier counts as well and its notification is not needed.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return aborted; });
    }
};

// The body is taken by value and lives in the coroutine's frame, so dropping the task drops the
// body and its reader with it. The counter is shared because either the task or the test may be
// the first to go.
rizu::Task<xstd::Result<std::size_t>> read_forever(HttpBody body, std::shared_ptr<std::atomic<std::size_t>> got)
{
    std::vector<std::uint8_t> buffer(4096);
    for (;;) {
        auto n = co_await body.read(buffer);
        if (!n || *n == 0)
            co_return n;
        *got += *n;
    }
}

} // namespace

TEST(DefaultHttpClient, DroppingTheBodyAbortsTheTransfer)
{
    EndlessServer es;
    DefaultHttpClient client;
    auto r = block_on(client.get(es.ts.url("/endless"), HttpBody(), true));
    ASSERT_TRUE(r);
    // Reading a few bytes first makes sure that the transfer is in the middle of its body when it
    // is dropped.
    std::vector<std::uint8_t> buffer(10);
    ASSERT_TRUE(block_on(r->body.read(buffer)));
    // Assigning an empty body destroys the old reader, and its destructor cancels the transfer.
    r->body = HttpBody();
    EXPECT_TRUE(es.wait_for_abort());
}

TEST(DefaultHttpClient, DroppingTheTaskMidBodyAbortsTheTransfer)
{
    EndlessServer es;
    DefaultHttpClient client;
    auto r = block_on(client.get(es.ts.url("/endless"), HttpBody(), true));
    ASSERT_TRUE(r);
    auto got = std::make_shared<std::atomic<std::size_t>>(0);
    auto dispatcher = std::make_shared<rizu_test::TestDispatcher>();
    // block_on would wait for an end that never comes, so this test has its own scheduler, which
    // can be given a time limit.
    rizu::PlatformScheduler scheduler(dispatcher);
    // Runs the reading task until it waits for the network, then drops it.
    bool finished = scheduler.block(
        [](rizu::Task<xstd::Result<std::size_t>> inner) -> rizu::Task<void> { (void)co_await inner; }(
            read_forever(std::move(r->body), got)),
        rizu::Duration(0));
    // The body has no end, so with a limit of zero the task can only be unfinished here.
    EXPECT_FALSE(finished);
    EXPECT_TRUE(es.wait_for_abort());
}

TEST(DefaultHttpClient, DroppingTheSendTaskEndsTheExchangeAtItsHead)
{
    TestServer ts;
    std::atomic<int> served{0};
    ts.server().Get("/slow-head", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(100ms);
        res.set_content("ok", "text/plain");
        ++served;
    });
    ts.start();
    DefaultHttpClient client;
    {
        auto dispatcher = std::make_shared<rizu_test::TestDispatcher>();
        rizu::PlatformScheduler scheduler(dispatcher);
        // With a zero limit block gives up while the handler still sleeps for its 100 ms, so the
        // task is dropped while it waits for the head.
        auto dropped = scheduler.block(client.get(ts.url("/slow-head"), HttpBody(), true), rizu::Duration(0));
        EXPECT_FALSE(dropped);
    }
    // Nobody is left on the client side to report the outcome, so the server's counter is polled.
    // The 30 s only bound a failing run.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (served == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // HeadWait abandons the transfer instead of cancelling it, which is why the handler is still
    // expected to run, and to run once.
    EXPECT_EQ(served, 1) << "the request still reached the server";
}

TEST(DefaultHttpClient, ProxiesComeFromTheEnvironment)
{
    // A "proxy" on loopback that answers every request itself.
    TestServer proxy;
    std::mutex mutex;
    std::string seen_host;
    // A request sent through an HTTP proxy names its full target address, so the pattern accepts
    // whatever path comes.
    proxy.server().Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        seen_host = req.get_header_value("Host");
        res.set_content("via proxy", "text/plain");
    });
    proxy.start();
    ::setenv("http_proxy", proxy.url("").c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    // The client is built after the environment has been changed, and http_proxy is removed again
    // before the first assertion, so a failure here does not leave later tests talking to a proxy
    // that is gone.
    DefaultHttpClient client;
    // The .invalid domain is reserved and does not resolve, so an answer can come only through the
    // proxy.
    auto r = block_on(client.get("http://vovud.invalid/model-list", HttpBody(), true));
    ::unsetenv("http_proxy");
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(body_text(*r), "via proxy");
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen_host, "vovud.invalid");
    EXPECT_FALSE(client.proxy()) << "the proxy is the environment's, not a field of the client";
}

namespace {

// A request body that arrives in pieces, failing after `fail_after` pieces when set.
class PiecesReader final : public http_client::AsyncReader {
public:
    // fail_after counts the pieces already handed out: with (10, 2) the reader gives piece-0; and
    // piece-1; and fails on the third read.
    PiecesReader(int pieces, std::optional<int> fail_after = std::nullopt)
        : m_pieces(pieces)
        , m_fail_after(fail_after)
    {
    }
    rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t> buffer) override
    {
        using R = xstd::Result<std::size_t>;
        // The failure is tested before the end, so a fail_after equal to the number of pieces
        // still fails instead of ending the body.
        if (m_fail_after && m_sent == *m_fail_after)
            return rizu::Task<R>::ready(R(std::unexpected(xstd::Error("disk went away"))));
        if (m_sent == m_pieces)
            return rizu::Task<R>::ready(R(std::size_t{0}));
        // The buffer has to hold a whole piece. The longest one used here, piece-59999;, has 12
        // bytes, and pump_upload offers 4096.
        std::string piece = "piece-" + std::to_string(m_sent++) + ";";
        std::copy(piece.begin(), piece.end(), buffer.begin());
        return rizu::Task<R>::ready(R(piece.size()));
    }

private:
    int m_pieces;
    std::optional<int> m_fail_after;
    int m_sent = 0;
};

} // namespace

TEST(DefaultHttpClient, StreamedRequestBodiesAreSentAsTheyAreRead)
{
    TestServer ts;
    ts.server().Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
        // Sends the transfer encoding back in front of the body, so one comparison on the client
        // side covers both.
        res.set_content(req.get_header_value("Transfer-Encoding") + "|" + req.body, "text/plain");
    });
    ts.start();
    DefaultHttpClient client;

    Request request;
    request.method = "POST";
    request.uri = ts.url("/upload");
    // Each read gives one piece, so the pump goes round 60000 times before the end, and the pieces
    // add up to 708890 bytes. A piece lost, doubled or out of order changes the echoed text.
    request.body = HttpBody::from_reader(std::make_unique<PiecesReader>(60000));
    auto r = block_on(client.send(std::move(request)));
    ASSERT_TRUE(r) << r.error().to_string();
    std::string expected = "chunked|";
    for (int i = 0; i < 60000; ++i)
        expected += "piece-" + std::to_string(i) + ";";
    EXPECT_EQ(body_text(*r), expected);

    Request failing;
    failing.method = "POST";
    failing.uri = ts.url("/upload");
    failing.body = HttpBody::from_reader(std::make_unique<PiecesReader>(10, 2));
    auto f = block_on(client.send(std::move(failing)));
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().message(), "Request error, cannot read the request body");
    // The reader's own error survives as the innermost cause, beneath the context that pump_upload
    // puts around it.
    EXPECT_EQ(f.error().root_cause(), "disk went away");
}

namespace {

// A request body reader with a bug: it throws instead of reporting an error.
class ThrowingReader final : public http_client::AsyncReader {
public:
    rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t>) override { return fail(); }

private:
    // The co_return is not reached, but it makes this function a coroutine. The exception then
    // comes out of the task and not straight from the call to read.
    static rizu::Task<xstd::Result<std::size_t>> fail()
    {
        throw std::logic_error("reader bug");
        co_return std::size_t{0};
    }
};

} // namespace

TEST(DefaultHttpClient, AFaultInsideTheExchangeIsAnErrorOfThatRequest)
{
    TestServer ts;
    ts.server().Post("/upload", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    ts.start();
    DefaultHttpClient client;

    Request request;
    request.method = "POST";
    request.uri = ts.url("/upload");
    request.body = HttpBody::from_reader(std::make_unique<ThrowingReader>());
    auto r = block_on(client.send(std::move(request)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "the exchange task failed: reader bug");

    // There is no handler for this path, and an error status is fine: any response at all shows
    // that the engine still works after the fault.
    auto after = block_on(client.get(ts.url("/missing"), HttpBody(), false));
    ASSERT_TRUE(after) << "the client goes on serving: " << after.error().to_string();
}

TEST(DefaultHttpClient, AReaderSlowerThanTheNetworkPausesAndResumesTheTransfer)
{
    // Well past the bytes the client buffers before it pauses the transfer.
    constexpr std::size_t total = 20u << 20;
    constexpr std::size_t piece = 64u << 10;
    // The pattern differs from piece to piece, so a lost, repeated or swapped piece is noticed:
    // byte 0 is 0, while byte 65536, the first of the second piece, is (65536 * 31 + 16) % 251 =
    // 38.
    auto byte_at = [](std::size_t i) { return static_cast<char>((i * 31 + i / 4093) % 251); };
    TestServer ts;
    ts.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
            std::string chunk(piece, '\0');
            // 20 MiB in pieces of 64 KiB make 320 writes. The total is a multiple of the piece
            // size, so there is no short piece at the end.
            for (std::size_t at = 0; at < total; at += piece) {
                for (std::size_t i = 0; i < piece; ++i)
                    chunk[i] = byte_at(at + i);
                if (!sink.write(chunk.data(), chunk.size()))
                    return false;
            }
            sink.done();
            return true;
        });
    });
    ts.start();
    ClientSettings settings;
    // A transfer that stays paused fails here instead of hanging the test.
    settings.stream_idle_timeout = 10s;
    DefaultHttpClient client(settings);
    auto r = block_on(client.get(ts.url("/big"), HttpBody(), false));
    ASSERT_TRUE(r) << r.error().to_string();
    // Let the network run ahead of the reader.
    std::this_thread::sleep_for(300ms);
    auto body = block_on(http_client::read_to_end(std::move(r->body)));
    ASSERT_TRUE(body) << body.error().to_string();
    ASSERT_EQ(body->size(), total);
    // FAIL leaves the test at the first difference; an expectation for each byte could print
    // millions of messages.
    for (std::size_t i = 0; i < total; ++i)
        if (static_cast<char>((*body)[i]) != byte_at(i))
            FAIL() << "the body differs first at byte " << i;
}

TEST(DefaultHttpClient, AFollowedRedirectLeavesNoneOfItsHeadersInTheResponse)
{
    TestServer ts;
    ts.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Hop", "yes");
        res.set_content("gone", "text/plain"); // the hop carries a Content-Length
        res.set_redirect("/chunked", 302);
    });
    ts.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            sink.write("landed", 6);
            sink.done();
            return true;
        });
    });
    ts.start();
    DefaultHttpClient client;
    auto r = block_on(client.get(ts.url("/moved"), HttpBody(), true));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(r->headers.contains("X-Hop"));
    EXPECT_FALSE(r->headers.contains("Location"));
    // The final reply is chunked and announces no length, so a Content-Length found here could
    // only come from the hop before it.
    EXPECT_FALSE(r->headers.contains("Content-Length"));
    EXPECT_EQ(r->headers.get("Transfer-Encoding"), "chunked");
    EXPECT_EQ(body_text(*r), "landed");
}

TEST(DefaultHttpClient, KeysNeverFollowARedirectToAnotherHost)
{
    // Declared ahead of both servers and therefore destroyed after them, since a handler writes
    // here from a server thread.
    std::mutex mutex;
    std::vector<std::string> seen_elsewhere;
    TestServer other;
    other.server().Get("/landing", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        for (const auto& [name, value] : req.headers)
            seen_elsewhere.push_back(name + ": " + value);
        res.set_content("elsewhere", "text/plain");
    });
    other.start();
    TestServer provider;
    provider.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.url("/landing"), 307);
    });
    provider.server().Get("/here", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/home", 307); });
    provider.server().Get("/home", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("x-api-key"), "text/plain");
    });
    provider.start();
    DefaultHttpClient client;

    // Each of these headers must make the request fail at the redirect; following it with the
    // header left out is not accepted either. Both servers are on loopback and differ in their
    // port, which is enough to count as another place.
    for (const char* header : {"x-api-key", "X-Goog-Api-Key", "Authorization", "Cookie"}) {
        Request request;
        request.uri = provider.url("/away");
        request.headers.append(header, "secret-key-1234");
        auto r = block_on(client.send(std::move(request)));
        ASSERT_FALSE(r) << header << " reached status " << r->status;
        EXPECT_TRUE(r.error().message().starts_with("Request error, ")) << r.error().message();
    }
    {
        // The error alone would not show whether the key had gone out before the request failed,
        // so the other server's record is searched too.
        std::lock_guard lock(mutex);
        for (const auto& line : seen_elsewhere)
            EXPECT_EQ(line.find("secret-key-1234"), std::string::npos) << line;
    }

    // On the same origin the key goes along; without a key any host is fine.
    Request same;
    same.uri = provider.url("/here");
    same.headers.append("x-api-key", "secret-key-1234");
    auto r = block_on(client.send(std::move(same)));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(body_text(*r), "secret-key-1234");

    Request keyless;
    keyless.uri = provider.url("/away");
    auto away = block_on(client.send(std::move(keyless)));
    ASSERT_TRUE(away) << away.error().to_string();
    EXPECT_EQ(body_text(*away), "elsewhere");
}

TEST(PublicAddress, OnlyAddressesOutsideThisMachineAndItsNetworksArePublic)
{
    struct Case {
        const char* address;
        bool is_public;
    };
    const Case cases[] = {
        {"8.8.8.8", true},           {"1.1.1.1", true},          {"172.32.0.1", true},
        {"100.128.0.1", true},       {"2606:4700::1111", true},  {"::ffff:8.8.8.8", true},
        {"127.0.0.1", false},        {"127.8.9.1", false},       {"::1", false},
        {"10.1.2.3", false},         {"172.16.0.1", false},      {"172.31.255.255", false},
        {"192.168.1.1", false},      {"100.64.0.1", false},      {"169.254.169.254", false},
        {"0.0.0.0", false},          {"::", false},              {"fe80::1", false},
        {"fc00::1", false},          {"fd12:3456::1", false},    {"fec0::1", false},
        {"::ffff:127.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"::10.0.0.1", false},
        {"64:ff9b::a9fe:a9fe", false}, {"224.0.0.1", false},     {"255.255.255.255", false},
        {"ff02::1", false},          {"localhost", false},       {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(default_http_client::is_public_address(c.address), c.is_public) << c.address;
}

namespace {

// A loopback server that counts what reaches it and the key and cookie
// headers it saw.
struct CountingServer {
    TestServer ts;
    std::atomic<int> hits{0};
    std::mutex mutex;
    std::vector<std::string> credentials;
    // Where /away points. It has to be set before a request for /away is sent.
    std::string redirect_to;

    // Answers any GET: /away redirects, /chunked sends 20 pieces of 1000 bytes without announcing
    // a length, and other paths give 1000 bytes with a known length. Each request counts as a hit
    // before the path is looked at, so redirects are counted too.
    CountingServer()
    {
        ts.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            {
                std::lock_guard lock(mutex);
                for (const char* name : {"Authorization", "Cookie", "x-api-key", "x-goog-api-key"})
                    if (req.has_header(name))
                        credentials.push_back(name);
            }
            if (req.path == "/away")
                res.set_redirect(redirect_to, 302);
            else if (req.path == "/chunked")
                res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
                    std::string piece(1000, 'x');
                    for (int i = 0; i < 20; ++i)
                        sink.write(piece.data(), piece.size());
                    sink.done();
                    return true;
                });
            else
                res.set_content(std::string(1000, 'x'), "text/plain");
        });
        ts.start();
    }
};

// Without test_port no loopback server can be reached by such a request, so a test that needs a
// first hop to succeed passes that server's port.
Request public_only(std::string uri, std::optional<std::uint16_t> test_port = std::nullopt)
{
    Request request;
    request.uri = std::move(uri);
    request.extensions.public_addresses_only = true;
    request.extensions.public_test_port = test_port;
    return request;
}

} // namespace

TEST(DefaultHttpClient, PublicOnlyRequestsNeverConnectToThisMachine)
{
    CountingServer local;
    DefaultHttpClient client;
    const int port = local.ts.port();
    struct Case {
        std::string uri;
        const char* refused;
    };
    const Case cases[] = {
        {local.ts.url("/a"), "127.0.0.1"},
        {fmt::format("http://localhost:{}/a", port), nullptr},
        {fmt::format("http://[::1]:{}/a", port), "::1"},
        {fmt::format("http://[::ffff:127.0.0.1]:{}/a", port), "::ffff:127.0.0.1"},
        {fmt::format("http://0.0.0.0:{}/a", port), "0.0.0.0"},
        {fmt::format("http://2130706433:{}/a", port), "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto r = block_on(client.send(public_only(c.uri)));
        ASSERT_FALSE(r) << "reached status " << r->status;
        EXPECT_NE(r.error().message().find("is a local or private address: not connected"), std::string::npos)
            << r.error().message();
        if (c.refused) {
            EXPECT_EQ(r.error().message(),
                      fmt::format("Request error, {} is a local or private address: not connected", c.refused));
        }
    }
    // The messages say that nothing was connected; the counter confirms that no request got as far
    // as the handler.
    EXPECT_EQ(local.hits.load(), 0);

    // A connection already pooled for an ordinary request is checked too.
    auto plain = block_on(client.get(local.ts.url("/a"), HttpBody(), false));
    ASSERT_TRUE(plain) << plain.error().to_string();
    EXPECT_EQ(body_text(*plain).size(), 1000u);
    // Host and port are those of the plain request, so its open connection could be reused without
    // a new connect. The hit count staying at 1 shows that this request was not sent over it.
    auto pooled = block_on(client.send(public_only(local.ts.url("/b"))));
    EXPECT_FALSE(pooled);
    EXPECT_EQ(local.hits.load(), 1);
}

TEST(DefaultHttpClient, EveryRedirectHopOfAPublicOnlyRequestIsChecked)
{
    CountingServer outside; // stands in for a public host
    CountingServer inside;
    DefaultHttpClient client;
    // Only the first hop is meant to pass with this port. The third target below uses the same
    // port on ::1 and must still be refused, so the exemption does not stretch to that address.
    const auto outside_port = static_cast<std::uint16_t>(outside.ts.port());
    for (std::string target : {inside.ts.url("/secret"), fmt::format("http://localhost:{}/secret", inside.ts.port()),
                               fmt::format("http://[::1]:{}/secret", outside_port)}) {
        SCOPED_TRACE(target);
        outside.redirect_to = target;
        auto r = block_on(client.send(public_only(outside.ts.url("/away"), outside_port)));
        ASSERT_FALSE(r) << "reached status " << r->status;
        EXPECT_NE(r.error().message().find("is a local or private address"), std::string::npos)
            << r.error().message();
    }
    EXPECT_EQ(inside.hits.load(), 0);

    // The seam admits its one port, and nothing else changes.
    outside.redirect_to = outside.ts.url("/landed");
    auto landed = block_on(client.send(public_only(outside.ts.url("/away"), outside_port)));
    ASSERT_TRUE(landed) << landed.error().to_string();
    EXPECT_EQ(landed->status, 200);
    std::lock_guard lock(outside.mutex);
    // The request carried no credentials, so an empty list shows that the client added none of its
    // own on either hop.
    EXPECT_TRUE(outside.credentials.empty());
}

TEST(DefaultHttpClient, ABodyPastItsLimitFailsTheRequest)
{
    CountingServer server;
    DefaultHttpClient client;
    auto limited = [&](const char* path, std::uint64_t limit) {
        Request request;
        request.uri = server.ts.url(path);
        request.extensions.max_body_bytes = limit;
        return block_on(client.send(std::move(request)));
    };
    // Announced length: refused before the body.
    auto announced = limited("/a", 999);
    ASSERT_FALSE(announced);
    EXPECT_EQ(announced.error().message(), "Request error, the body is larger than 999 bytes");
    // The limit is inclusive: the same 1000 bytes fail under 999 and pass under 1000.
    auto fits = limited("/a", 1000);
    ASSERT_TRUE(fits) << fits.error().to_string();
    EXPECT_EQ(body_text(*fits).size(), 1000u);

    // Unannounced: counted as it arrives; the reader sees the failure.
    auto streamed = limited("/chunked", 5000);
    std::string message;
    // The limit may be passed before the head is handed out or only while the body is read,
    // depending on timing. Either place may report the failure, as long as the message names the
    // limit.
    if (!streamed) {
        message = streamed.error().to_string();
    } else {
        auto text = block_on(http_client::read_to_string(std::move(streamed->body)));
        ASSERT_FALSE(text) << text->size() << " bytes read";
        message = text.error().to_string();
    }
    EXPECT_NE(message.find("the body is larger than 5000 bytes"), std::string::npos) << message;
    // 20 pieces of 1000 bytes make exactly 20000, so the inclusive limit holds for counted bodies
    // as well.
    auto whole = limited("/chunked", 20000);
    ASSERT_TRUE(whole) << whole.error().to_string();
    EXPECT_EQ(body_text(*whole).size(), 20000u);
}

// Interim heads (100 Continue, 103 Early Hints) come before a reply's own
// head and are never taken for it. A body past a megabyte posted to a local
// server comes back whole, also when the caller asks the server to confirm
// before the body goes out.
TEST(DefaultHttpClient, InterimHeadsAreNeverTakenForTheReply)
{
    TestServer echo;
    echo.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "application/octet-stream");
    });
    echo.start();
    // 1536 * 1024 gives 1572864 bytes, filled with repeating letters so that missing or shifted
    // parts do not go unnoticed.
    std::string big(1536 * 1024, ' ');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    DefaultHttpClient client;
    for (bool confirm_first : {false, true}) {
        SCOPED_TRACE(confirm_first);
        Request request;
        request.method = "POST";
        request.uri = echo.url("/echo");
        if (confirm_first)
            request.headers.append("Expect", "100-continue");
        request.body = HttpBody(big);
        auto r = block_on(client.send(std::move(request)));
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(r->status, 200);
        const std::string echoed = body_text(*r);
        EXPECT_EQ(echoed.size(), big.size());
        // A plain truth check, because EXPECT_EQ would print both texts of a megabyte and a half
        // on a mismatch.
        EXPECT_TRUE(echoed == big);
    }
    // Interim heads a server sends of its own accord.
    for (std::string interim : {"HTTP/1.1 100 Continue\r\n\r\n",
                                "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"}) {
        SCOPED_TRACE(interim);
        // The interim head and the real reply go out as one script, so the client has to tell them
        // apart by their content and cannot rely on a pause between them.
        ScriptedServer server(interim + "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone");
        auto r = block_on(client.post_json(server.url("/"), HttpBody("{}")));
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(r->status, 200);
        // Link appears only in the 103 head; finding it here would mean that the two heads had
        // been merged.
        EXPECT_FALSE(r->headers.contains("Link"));
        EXPECT_EQ(body_text(*r), "done");
    }
}

#include "curl_engine.hpp"

namespace {

// Requests posted just before the client shuts down, still queued for its
// I/O thread or already running, each end with an error: none is left
// without an answer for its waiter.
TEST(CurlEngine, RequestsQueuedAtShutdownEndWithAnError)
{
    TestServer server;
    std::atomic<bool> release{false};
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        while (!release.load())
            std::this_thread::sleep_for(5ms);
        res.set_content("late", "text/plain");
    });
    server.start();
    std::vector<std::shared_ptr<default_http_client::detail::Transfer>> transfers;
    {
        // The engine is destroyed at the end of this block, while the handler still holds back its
        // replies. No request can have been answered normally by then.
        default_http_client::detail::CurlEngine engine(ClientSettings{});
        for (int i = 0; i < 200; ++i)
            transfers.push_back(engine.start({.method = "GET", .url = server.url("/slow")}));
    }
    // Comes after the engine is gone, so that no late reply can take the place of the shutdown
    // error, and lets the blocked handlers return.
    release.store(true);
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        std::lock_guard lock(transfers[i]->mutex);
        // The transfers outlive the engine through the shared pointers in the vector. An unset
        // head would be the bad case: a task waiting in HeadAwaiter would never be woken with an
        // answer.
        ASSERT_TRUE(transfers[i]->head.has_value()) << "request " << i << " has no answer";
        ASSERT_FALSE(transfers[i]->head->has_value()) << "request " << i;
        EXPECT_NE(transfers[i]->head->error().to_string().find("shut down"), std::string::npos)
            << transfers[i]->head->error().to_string();
    }
}

// A program may end while a task nobody dropped still holds an engine, its
// request mid-way: the exit handler stops the engine's thread before the TLS
// library tears itself down, and the engine still ends its requests when it
// goes.
TEST(CurlEngine, AnEngineStillHeldAtExitHasItsThreadStopped)
{
    TestServer server;
    std::atomic<bool> release{false}, arrived{false};
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        arrived.store(true);
        while (!release.load())
            std::this_thread::sleep_for(5ms);
        res.set_content("late", "text/plain");
    });
    server.start();
    // The handler lets go on every way out, or the server's end waits for it.
    struct Release {
        // The object is declared after the server and so destroyed before it, also when an
        // assertion leaves the test early.
        std::atomic<bool>& flag;
        ~Release() { flag.store(true); }
    } release_at_end{release};
    auto engine = std::make_unique<default_http_client::detail::CurlEngine>(ClientSettings{});
    auto transfer = engine->start({.method = "GET", .url = server.url("/slow")});
    // Waits until the handler has the request, so the engine is stopped in the middle of an
    // exchange and not before it began.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !arrived.load() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(arrived.load());

    default_http_client::detail::stop_live_engines();
    EXPECT_FALSE(engine->io_running());
    // A second call finds the thread already stopped and has to return all the same.
    default_http_client::detail::stop_live_engines();
    // With its thread gone, the engine's destructor still has to give the open transfer its error.
    // The handler is released only afterwards, so the server cannot have answered first.
    engine.reset();
    release.store(true);
    std::lock_guard lock(transfer->mutex);
    ASSERT_TRUE(transfer->head.has_value());
    ASSERT_FALSE(transfer->head->has_value());
    EXPECT_NE(transfer->head->error().to_string().find("shut down"), std::string::npos);
}

// A chunked reply may end in trailers: they come after the body and change
// neither the head handed out, even to a waiter that looks only once the
// exchange has ended, nor the body.
TEST(CurlEngine, TrailersOfAChunkedReplyAreNoSecondHead)
{
    // The chunk lengths 6 and 5 cover "hello " and "world", and the length 0 ends the body.
    // X-Checksum comes after that, which makes it a trailer.
    const std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Checksum\r\n"
                              "X-Kind: stream\r\nConnection: close\r\n\r\n"
                              "6\r\nhello \r\n5\r\nworld\r\n0\r\nX-Checksum: abc\r\n\r\n";
    ScriptedServer server(reply);
    {
        default_http_client::detail::CurlEngine engine(ClientSettings{});
        auto transfer = engine.start({.method = "GET", .url = server.url("/")});
        auto ended = [&] {
            std::lock_guard lock(transfer->mutex);
            return transfer->finished;
        };
        // Polls without keeping the lock, since the I/O thread needs it to make progress.
        for (auto deadline = std::chrono::steady_clock::now() + 30s; !ended() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(ended());
        // Looking only after the end gives the trailer every chance to have replaced the head,
        // which is the mistake this test would catch.
        std::lock_guard lock(transfer->mutex);
        ASSERT_TRUE(transfer->head && transfer->head->has_value());
        const auto& head = **transfer->head;
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.headers.get("X-Kind"), "stream");
        EXPECT_FALSE(head.headers.contains("X-Checksum"));
        std::string body;
        // Nobody has read from this transfer, so the whole body is still in its chunks and can be
        // joined here.
        for (const auto& chunk : transfer->chunks)
            body.append(chunk.begin(), chunk.end());
        EXPECT_EQ(body, "hello world");
        EXPECT_FALSE(transfer->body_error);
    }
    // The same through the client, read as a caller reads it.
    DefaultHttpClient client;
    auto r = block_on(client.get(server.url("/"), HttpBody(), false));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->headers.get("X-Kind"), "stream");
    EXPECT_EQ(body_text(*r), "hello world");
    EXPECT_FALSE(r->headers.contains("X-Checksum"));
}

} // namespace
