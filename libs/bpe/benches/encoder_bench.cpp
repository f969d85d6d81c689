/*
 * Measures the two costs of the tokenizer separately: counting the tokens of a long mixed text,
 * and building the encoder. The build benchmark calls build_o200k_base() because o200k_base()
 * would build just once and then return the kept result.
 */
#include "bpe/encoder.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A conversation of 1,000 messages of prose, code, CJK and emoji, about
// 600 kB of markdown.
std::string long_conversation()
{
    const char* messages[] = {
        "Could you explain how the borrow checker decides when a reference is still alive? I'm reading "
        "about lifetimes and the examples don't quite make sense to me yet.",
        "Sure. Here is a small example:\n\n```rust\nfn longest<'a>(x: &'a str, y: &'a str) -> &'a str {\n"
        "    if x.len() > y.len() { x } else { y }\n}\n```\n\nThe lifetime `'a` ties the result to both inputs.",
        "日本語のテキストも数えます。中文分词测试：你好，世界！한국어 문장입니다.",
        "Great, thanks! 🎉👍🏽 One more: what about `impl Trait` in argument position vs generics?",
    };
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += messages[i % 4];
        text += "\n\n";
    }
    return text;
}

void BM_CountLongConversation(benchmark::State& state)
{
    // Fetched before the timed loop, so that a first call's build is not counted as encoding time.
    const auto& encoder = **bpe::o200k_base();
    const std::string text = long_conversation();
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.count(text));
    // Counts input bytes, not tokens, so the reported rate is text throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountLongConversation)->Unit(benchmark::kMillisecond);

void BM_BuildO200kBase(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bpe::build_o200k_base());
}
BENCHMARK(BM_BuildO200kBase)->Unit(benchmark::kMillisecond);

} // namespace
