// Decoding throughput of each provider's reply decoder on a 10 MB stream, and
// the cost of one text delta from the socket to the reply item.

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <rizu-test/test_dispatcher.hpp>
#include <scheduler/platform_scheduler.hpp>

#include "ai/provider/provider_like.hpp"
#include "ai/provider/reply_decoders.hpp"
#include "default-http-client/default_http_client.hpp"

namespace {

// 10,485,760 bytes, a lower bound: the builders below append whole blocks, so a stream ends at or
// slightly above it.
constexpr std::size_t target_size = 10 * 1024 * 1024;

// Read in binary mode so that line endings reach the decoders exactly as stored.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VOVUD_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture's delta lines repeated to 10 MB, after its opening lines.
std::string stream_of(const std::string& name, std::string_view delta_marker)
{
    // Splits the recording into an opening, kept once, and its delta lines, repeated as a block.
    // Other lines after the first delta are dropped, so the built stream has no closing events
    // from the recording.
    std::string body = fixture(name);
    std::string head, deltas;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        // Reading by line strips the line break and the blank line after an event is not a delta,
        // so both are put back here; a server-sent event ends at a blank line.
        if (line.find(delta_marker) != std::string::npos)
            deltas += line + "\n\n";
        else if (deltas.empty())
            head += line + "\n";
    }
    std::string out = head;
    // Only the delta block makes the text grow, so the marker must match at least one line of the
    // recording.
    while (out.size() < target_size)
        out += deltas;
    return out;
}

// The decoder's factory is a template argument, so each benchmark names its decoder at compile
// time and shares this loop.
template <auto Make>
void decode(benchmark::State& state, const std::string& body)
{
    std::size_t items = 0;
    for (auto _ : state) {
        // A decoder carries state from one piece to the next, so each pass over the body starts
        // with a new one.
        auto decoder = Make();
        ai::xresponse::ReplyResults out;
        // Pieces of 8192 bytes imitate network reads: an event may be split between two pieces,
        // and the last piece may be shorter.
        for (std::size_t i = 0; i < body.size(); i += 8192) {
            decoder->feed(std::string_view(body).substr(i, 8192), out);
            // The list is counted and emptied after each piece, so nothing is counted twice and it
            // does not grow with the stream. What the final call adds is left out of the count.
            items += out.size();
            out.clear();
        }
        decoder->finish(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    // The total is divided by the number of iterations, so the counter shows the items of one
    // pass.
    state.counters["items"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kAvgIterations);
}

void BM_DecodeChatCompletions(benchmark::State& state)
{
    // Static because the library may call a benchmark function several times while it settles the
    // iteration count; the stream is built only on the first call.
    static const std::string body = stream_of("chat_completions_text_reply.sse", "\"content\":\"");
    decode<ai::provider::chat_completions_decoder>(state, body);
}
void BM_DecodeAnthropic(benchmark::State& state)
{
    static const std::string body = stream_of("anthropic_text_reply.sse", "text_delta");
    decode<ai::provider::anthropic_decoder>(state, body);
}
void BM_DecodeOpenRouter(benchmark::State& state)
{
    // The marker includes the first letters of the text, so only deltas whose content begins with
    // them are repeated.
    static const std::string body = stream_of("open_router_text_reply.sse", "\"content\":\"Gr");
    decode<ai::provider::open_router_decoder>(state, body);
}
void BM_DecodeResponses(benchmark::State& state)
{
    static const std::string body = stream_of("responses_text_reply.sse", "output_text.delta\",");
    decode<ai::provider::responses_decoder>(state, body);
}
void BM_DecodeGemini(benchmark::State& state)
{
    static const std::string body = stream_of("gemini_text_and_image.sse", "\"text\":\"Gr");
    decode<ai::provider::gemini_decoder>(state, body);
}
void BM_DecodeOllama(benchmark::State& state)
{
    std::string one = fixture("ollama_generate_reply.ndjson");
    static std::string body;
    // This format has one JSON object per line and no event framing. Everything before the last
    // object that opens with the model key is repeated, which leaves the recording's last such
    // object out of the stream.
    if (body.empty())
        while (body.size() < target_size)
            body += one.substr(0, one.rfind("{\"model\""));
    decode<ai::provider::ollama_decoder>(state, body);
}

// Times are for one pass over the whole stream: 50 ms would mean about 200 MiB per second.
BENCHMARK(BM_DecodeChatCompletions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAnthropic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOpenRouter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeResponses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGemini)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOllama)->Unit(benchmark::kMillisecond);

// A whole xAI reply of 2,000 deltas served by a local server and read through
// the application's HTTP client; the figure is per delta.
void BM_SocketToReplyItem(benchmark::State& state)
{
    constexpr int deltas = 2000;
    std::string body;
    for (int i = 0; i < deltas; ++i)
        body += R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"grok-3-mini","choices":[{"index":0,"delta":{"content":"token "},"finish_reason":null}]})"
                "\n\n";
    body += "data: [DONE]\n\n";

    httplib::Server server;
    // Each connection serves a single request, so the server does not hold a worker waiting on an
    // idle connection.
    server.set_keep_alive_max_count(1);
    // The handler refers to the local body, so the server has to be stopped before this function
    // returns.
    server.Post(".*", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/event-stream"); });
    // Any free port is taken, so the benchmark does not collide with a program already listening.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // Waits until the server accepts connections, so that the first timed request does not fail or
    // include its start.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    auto scheduler = std::make_shared<rizu::PlatformScheduler>(std::make_shared<rizu_test::TestDispatcher>());
    auto http = std::make_shared<default_http_client::DefaultHttpClient>();
    auto provider = ai::provider::Provider::from_catalogue(*ai::provider::catalogue_provider(ai::provider::ProviderKind::XAI), http);
    // Points the catalogue's provider at the local server. The handler answers any POST path with
    // the same body and looks at neither the key nor the request.
    provider.set_api_url(rizu::SharedString("http://127.0.0.1:" + std::to_string(port)));
    provider.set_api_key(rizu::SharedString("k"));
    ai::provider::LanguageRequest request;
    request.model = rizu::SharedString("Grok3Mini");
    request.messages.push_back(ai::UserMessage{ai::Content::text("Hi")});

    std::size_t items = 0;
    for (auto _ : state) {
        // Opening the stream and reading it to the end are both timed, so the cost of a request is
        // spread over its 2,000 deltas.
        auto stream = scheduler->block(ai::provider::stream_language_request(provider, request));
        auto results = scheduler->block(ai::xresponse::collect(std::move(**stream)));
        items += results->size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(items));
    // Stopping makes the listening call return, and only then can the join finish. A thread still
    // joinable when destroyed would end the program.
    server.stop();
    thread.join();
}
BENCHMARK(BM_SocketToReplyItem)->Unit(benchmark::kMillisecond);

} // namespace
