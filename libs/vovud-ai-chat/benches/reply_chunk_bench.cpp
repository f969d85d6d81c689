// The main thread's work for one received chunk of a streaming reply, at
// three reply lengths: the chunk appended to the message, the message's
// markdown turned into rich-text records for its view, and the records
// handed to the renderer. "whole" parses the whole reply again, as every
// chunk did before; "incremental" keeps the closed blocks and hands the
// renderer the parser's own list. Flat from 10 KB
// to 1 MB is the goal.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "headless/rich_text/rich_text.hpp"
#include "vovud-ai-chat/xerod/content.hpp"
#include "vovud-ai-chat/xmodels/message.hpp"

namespace {

using vovud_ai_chat::xmodels::Message;
using vovud_ai_chat::xmodels::Role;

// Prose in paragraphs, lists, headings and code blocks, as models write.
std::string reply_text(std::size_t bytes)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        if (i % 40 == 0)
            out += fmt::format("```cpp\nint step_{0}(int x) {{\n    return x * {0} + 1;\n}}\n```\n\n", i);
        else if (i % 9 == 0)
            out += fmt::format("- item {} of the list\n- another item with `code`\n\n", i);
        else if (i % 25 == 0)
            out += fmt::format("## Part {}\n\n", i);
        else
            out += fmt::format("Sentence {} of the reply has **some** words and a link https://example.com/{}.\n\n", i, i);
    }
    return out;
}

constexpr std::string_view chunk = "and the reply goes on with a few more words ";

template <bool Incremental>
void BM_ReplyChunk(benchmark::State& state)
{
    const std::string base = reply_text(static_cast<std::size_t>(state.range(0)));
    Message message{.id = 1, .role = Role::Assistant};
    headless::rich_text::IncrementalMarkdown parser;
    headless::rich_text::RichTextRenderer renderer;
    auto reset = [&] {
        message.content.reset();
        vovud_ai_chat::xmodels::append_message_text(message, base);
        parser = headless::rich_text::IncrementalMarkdown();
        parser.update(base);
    };
    reset();
    for (auto _ : state) {
        if (message.content->as_text()->size() > base.size() + 4096) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
        vovud_ai_chat::xmodels::append_message_text(message, chunk);
        const auto markdown = vovud_ai_chat::xerod::content::content_md(*message.content, message.role);
        if constexpr (Incremental) {
            // The message views hand the renderer the parser's own list.
            parser.update_shared(markdown);
            renderer.set_rich_text(markdown, parser.shared_records(), parser.kept_records());
        } else {
            renderer.set_rich_text(markdown, headless::rich_text::markdown_to_rich_text(markdown.view()));
        }
        benchmark::DoNotOptimize(renderer.rich_text_markups().get());
    }
}
BENCHMARK_TEMPLATE(BM_ReplyChunk, false)->Name("ReplyChunk/whole")->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ReplyChunk, true)->Name("ReplyChunk/incremental")->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
