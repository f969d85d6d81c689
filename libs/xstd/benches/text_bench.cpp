/*
 * Times two offset queries at the end of a long multilingual string, building the text outside the
 * timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "xstd/text.hpp"

namespace {

// 64 KiB of mixed ASCII, Cyrillic, CJK and emoji, the size of a long message.
std::string mixed_text()
{
    std::string text;
    // Appends whole 30-byte phrases, so no character is cut; the result is 65550 bytes, slightly
    // over 64 KiB.
    while (text.size() < 64 * 1024)
        text += "Hello, \xD0\xBC\xD0\xB8\xD1\x80 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 e\xCC\x81 ";
    return text;
}

void BM_Utf8ToUtf16AtEnd(benchmark::State& state)
{
    std::string text = mixed_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(xstd::utf8_to_utf16_offset(text, text.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16AtEnd);

void BM_PreviousGraphemeAtEnd(benchmark::State& state)
{
    std::string text = mixed_text();
    // The text ends in a space, so the boundary sought lies one byte before the end.
    for (auto _ : state)
        benchmark::DoNotOptimize(xstd::previous_grapheme_boundary(text, text.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PreviousGraphemeAtEnd);

} // namespace
