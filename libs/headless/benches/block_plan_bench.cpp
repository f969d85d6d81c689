// A streamed chunk as far as the next frame's block plan: the chunk appended
// to a reply's text in place, its records updated, and the plan of top-level
// blocks brought to the list the renderer shares. Flat from 10 KB to 1 MB is
// the goal.

#include <algorithm>
#include <string>

#include <benchmark/benchmark.h>

#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "rich_text/rich_text_blocks.hpp"

namespace {

using namespace headless::rich_text;

// Paragraphs, lists and code, as models write.
std::string reply_text(std::size_t bytes)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        if (i % 40 == 0)
            out += "```cpp\nint step(int x) {\n    return x * " + std::to_string(i) + ";\n}\n```\n\n";
        else if (i % 9 == 0)
            out += "- item " + std::to_string(i) + " of the list\n- another item with `code`\n\n";
        else
            out += "Sentence " + std::to_string(i) + " of the reply has **some** words and a link.\n\n";
    }
    return out;
}

void BM_BlockPlanChunk(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string base = reply_text(bytes);
    const std::string_view chunk = "and the reply goes on with a few more words ";
    rizu::SharedString text;
    IncrementalMarkdown parser;
    BlockPlan plan;
    auto step = [&] {
        text.append(chunk);
        parser.update_shared(text);
        plan.kept_records = std::min(parser.kept_records(), plan.kept_records.value_or(parser.kept_records()));
        update_block_plan(plan, parser.shared_records(), text);
    };
    auto reset = [&] {
        plan = BlockPlan();
        parser = IncrementalMarkdown();
        text = rizu::SharedString(base);
        parser.update_shared(text);
        update_block_plan(plan, parser.shared_records(), text);
        // The first chunk moves the text to a block with room to grow.
        step();
    };
    reset();
    const std::size_t growth = std::max<std::size_t>(4096, bytes / 16);
    for (auto _ : state) {
        if (text.size() > base.size() + growth) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
        step();
        benchmark::DoNotOptimize(plan.blocks.data());
    }
}
BENCHMARK(BM_BlockPlanChunk)->Name("BlockPlanChunk")->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
