// Reading streamed reply chunks through the strict record layer, against
// nlohmann's own parse of the same bytes (a plain DOM without any checks).

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ai/chat_completions/stream.hpp"
#include "ai/responses/response_stream.hpp"

namespace {

// Both generators make this many texts, so a pass that takes 1 ms spends 100 ns on each.
constexpr int event_count = 10'000;

// The text contains escaped quotes and a non-ASCII letter, so reading it involves unescaping and
// UTF-8 and not just a plain copy. Only the last chunk, number 9,999, carries the usage object.
// Doubled braces are literal braces to the formatter.
std::vector<std::string> chat_completions_chunks()
{
    std::vector<std::string> out;
    out.reserve(event_count);
    for (int i = 0; i < event_count; ++i)
        out.push_back(fmt::format(
            R"({{"id":"chatcmpl-{}","object":"chat.completion.chunk","created":1700000000,"model":"grok-3",)"
            R"("system_fingerprint":"fp_1","choices":[{{"index":0,"delta":{{"role":"assistant","content":"token {} of the reply, with \"quotes\" and ü"}},)"
            R"("logprobs":null,"finish_reason":null}}]{}}})",
            i, i, i + 1 == event_count ? R"(,"usage":{"prompt_tokens":12,"completion_tokens":10000,"total_tokens":10012})" : ""));
    return out;
}

// In each hundred events, number 0 adds a content part, number 50 is a reasoning delta and the
// other 98 are text deltas. That makes 100, 100 and 9,800 in all, mostly the common case with some
// changes of type in between.
std::vector<std::string> responses_events()
{
    std::vector<std::string> out;
    out.reserve(event_count);
    for (int i = 0; i < event_count; ++i) {
        if (i % 100 == 0)
            out.push_back(fmt::format(
                R"({{"type":"response.content_part.added","item_id":"msg_{}","output_index":0,"content_index":0,)"
                R"("part":{{"type":"output_text","text":"","annotations":[]}},"sequence_number":{}}})",
                i, i));
        else if (i % 100 == 50)
            out.push_back(fmt::format(R"({{"type":"response.reasoning_summary_text.delta","item_id":"rs_1","delta":"x","sequence_number":{}}})", i));
        else
            out.push_back(fmt::format(
                R"({{"type":"response.output_text.delta","sequence_number":{},"item_id":"msg_1","output_index":0,)"
                R"("content_index":0,"delta":"token {} of the reply","logprobs":[],"obfuscation":"abc"}})",
                i, i));
    }
    return out;
}

std::int64_t total_bytes(const std::vector<std::string>& texts)
{
    std::int64_t n = 0;
    for (const auto& t : texts)
        n += static_cast<std::int64_t>(t.size());
    return n;
}

// Takes the reader as a template parameter, so the call can be inlined and adds no indirect call
// to the strict or the plain measurement.
template <typename Read>
void run(benchmark::State& state, const std::vector<std::string>& texts, Read read)
{
    for (auto _ : state) {
        for (const auto& t : texts) {
            auto r = read(t);
            // Keeps the compiler from dropping a parse whose result is not used.
            benchmark::DoNotOptimize(r);
        }
    }
    // Both totals cover all iterations, and the library turns them into bytes and events per
    // second. The sizes are added up after the timed loop.
    state.SetBytesProcessed(state.iterations() * total_bytes(texts));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void ChatCompletionsChunksStrict(benchmark::State& state)
{
    // Built once and outside the timed loop, so formatting the texts does not count.
    static const auto texts = chat_completions_chunks();
    run(state, texts, [](const std::string& t) {
        auto r = ai::chat_completions::stream::ResponseStream::deserialize(t);
        // A rejected chunk ends the program, since a reader that gives up early would otherwise
        // look fast.
        if (!r)
            std::abort();
        return r;
    });
}

void ChatCompletionsChunksNlohmannParse(benchmark::State& state)
{
    static const auto texts = chat_completions_chunks();
    // Uses the same generator as the strict benchmark, so the difference between the two figures
    // is the cost of the record layer compared with a bare parse. Malformed text would throw here.
    run(state, texts, [](const std::string& t) { return nlohmann::json::parse(t); });
}

void ResponsesEventsStrict(benchmark::State& state)
{
    static const auto texts = responses_events();
    run(state, texts, [](const std::string& t) {
        auto r = ai::responses::ResponseStream::deserialize(t);
        // The event types are mixed, so this also catches a type the strict reader does not
        // accept.
        if (!r)
            std::abort();
        return r;
    });
}

void ResponsesEventsNlohmannParse(benchmark::State& state)
{
    static const auto texts = responses_events();
    run(state, texts, [](const std::string& t) { return nlohmann::json::parse(t); });
}

} // namespace

// Each time shown is for one pass over all the texts, so a strict figure can be set directly
// beside the plain parse that follows it.
BENCHMARK(ChatCompletionsChunksStrict)->Unit(benchmark::kMillisecond);
BENCHMARK(ChatCompletionsChunksNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(ResponsesEventsStrict)->Unit(benchmark::kMillisecond);
BENCHMARK(ResponsesEventsNlohmannParse)->Unit(benchmark::kMillisecond);
