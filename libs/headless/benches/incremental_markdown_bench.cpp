// A long reply streamed into the incremental markdown parser in 3-byte
// chunks, as a model's deltas come: the CPU each chunk costs near the end of
// a 200 KB reply, with and without reference links in it. What a chunk costs
// should follow the chunk, not the reply before it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rizu/shared_string.hpp>

#include "footnotes_reply.hpp"
#include "headless/rich_text/incremental_markdown.hpp"

namespace {

using namespace headless::rich_text;

enum class Sources : std::uint8_t {
    // The definition lines are ordinary text of the same length: the
    // brackets stay text and nothing is defined.
    None,
    // Each section ends with the definitions of its own sources.
    AfterEachSection,
    // All definitions close the reply.
    AtTheEnd,
};

// About `bytes` of sections that cite sources: each section's paragraphs cite
// its own source and those of sections before it, by number and by name.
std::string cited_reply(std::size_t bytes, Sources sources)
{
    std::string out = "# Findings\n\nThe sources below back each claim.\n\n";
    std::string closing;
    for (int section = 0; out.size() + closing.size() < bytes; ++section) {
        const int a = section;
        const int b = section > 0 ? section - 1 : 0;
        const int c = section / 2;
        out += "## Part " + std::to_string(section) + "\n\n";
        for (int p = 0; p < 4; ++p) {
            out += "The measurements in [" + std::to_string(a) + "] agree with the survey [" + std::to_string(b) +
                   "], and [the report][" + std::to_string(c) + "] adds a *third* view; see also [" +
                   std::to_string(b) + "] and [" + std::to_string(c) + "][] for `details`.\n"
                   "A second line cites [" + std::to_string(a) + "] once more, with **bold** words and a "
                   "https://example.com/plain link.\n\n";
        }
        const std::string colon = sources == Sources::None ? "]  " : "]: ";
        const std::string definitions = "[" + std::to_string(a) + colon + "https://example.com/source/" +
                                        std::to_string(a) + " \"Source " + std::to_string(a) + "\"\n" + "[" +
                                        std::to_string(a) + "-b" + colon + "https://example.com/extra/" +
                                        std::to_string(a) + "\n";
        if (sources == Sources::AtTheEnd)
            closing += definitions;
        else
            out += definitions + "\n";
    }
    return out + closing;
}

constexpr std::size_t reply_bytes = 200 * 1024;
constexpr std::size_t measured_bytes = 4 * 1024;
constexpr std::size_t chunk = 3;

// Each iteration streams the whole reply in 3-byte chunks into one parser
// and times the chunks of its last 4 KB. The reply grows in place and the
// parser is handed the shared text, as the message view does.
void stream(benchmark::State& state, const std::string& reply)
{
    const std::size_t start = reply.size() - measured_bytes;
    std::size_t chunks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IncrementalMarkdown parser;
        rizu::SharedString text;
        std::size_t at = 0;
        for (; at + chunk <= start; at += chunk)
            parser.update_shared(text.append(std::string_view(reply).substr(at, chunk)));
        state.ResumeTiming();
        for (; at < reply.size(); at += chunk) {
            benchmark::DoNotOptimize(parser.update_shared(text.append(std::string_view(reply).substr(at, chunk))));
            ++chunks;
        }
    }
    state.counters["per_chunk"] =
        benchmark::Counter(static_cast<double>(chunks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void StreamedReplyEndPlain(benchmark::State& state)
{
    stream(state, cited_reply(reply_bytes, Sources::None));
}
void StreamedReplyEndWithReferences(benchmark::State& state)
{
    stream(state, cited_reply(reply_bytes, Sources::AfterEachSection));
}
void StreamedReplyEndDefinedLast(benchmark::State& state)
{
    stream(state, cited_reply(reply_bytes, Sources::AtTheEnd));
}
BENCHMARK(StreamedReplyEndPlain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(StreamedReplyEndWithReferences)->Unit(benchmark::kMillisecond)->Iterations(2);
// While the closing definitions arrive, every text that cites the one being
// written reads anew with each chunk: its link changes.
BENCHMARK(StreamedReplyEndDefinedLast)->Unit(benchmark::kMillisecond)->Iterations(1);

// A reply of `count` footnotes streamed. Each definition that arrives
// changes how a claim before it reads.
void StreamedFootnotesEnd(benchmark::State& state)
{
    stream(state, footnotes_reply(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(StreamedFootnotesEnd)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
