// The main thread's work for one received chunk of a streaming reply, at
// three reply lengths: the chunk appended to the message, the message's
// markdown turned into rich-text records for its view, and the records
// handed to the renderer. "whole" parses the whole reply again, as every
// chunk did before; "incremental" keeps the closed blocks and hands the
// renderer the parser's own list; "paragraph" and "code" are replies that
// are one long paragraph or one open code block. Flat from 10 KB to 1 MB is
// the goal.

#include <algorithm>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "headless/rich_text/rich_text.hpp"
#include "vovud-ai-chat/engine/display_markdown.hpp"
#include "vovud-ai-chat/model/message.hpp"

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

// One paragraph of many lines, or one code block still open: the open block
// is the whole reply.
std::string paragraph_text(std::size_t bytes)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i)
        out += fmt::format("Line {} of one long paragraph has **some** words and `code` in it,\n", i);
    return out;
}

std::string code_text(std::size_t bytes)
{
    std::string out = "```cpp\n";
    for (int i = 0; out.size() < bytes; ++i)
        out += fmt::format("    int value_{0} = compute({0}) * 2; // step {0}\n", i);
    return out;
}

enum class Shape { Mixed, Paragraph, Code };

template <bool Incremental, Shape S = Shape::Mixed>
void BM_ReplyChunk(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string base =
        S == Shape::Paragraph ? paragraph_text(bytes) : S == Shape::Code ? code_text(bytes) : reply_text(bytes);
    // Within one block the chunks end lines now and then, as replies do.
    const std::string_view chunk = S == Shape::Mixed ? "and the reply goes on with a few more words "
                                                     : "and the reply goes on with a few more words\n";
    Message message{.id = 1, .role = Role::Assistant};
    headless::rich_text::IncrementalMarkdown parser;
    headless::rich_text::RichTextRenderer renderer;
    auto reset = [&] {
        // The last reply's text and records are freed here, not by the
        // first timed chunk that drops the renderer's hold on them.
        renderer = headless::rich_text::RichTextRenderer();
        message.content.reset();
        vovud_ai_chat::xmodels::append_message_text(message, base);
        parser = headless::rich_text::IncrementalMarkdown();
        parser.update(base);
        // A whole parse sizes its record list to fit and holds a text of its
        // own; streaming grows the list geometrically from the first chunks
        // on, so its first growth after the whole parse is left out.
        vovud_ai_chat::xmodels::append_message_text(message, chunk);
        parser.update_shared(vovud_ai_chat::xerod::content::content_md(*message.content, message.role));
    };
    reset();
    // A reset parses the whole reply again: at 1 MB it runs once per 64 KB
    // of chunks, or the run would spend its time there.
    const std::size_t growth = std::max<std::size_t>(4096, bytes / 16);
    for (auto _ : state) {
        if (message.content->as_text()->size() > base.size() + growth) {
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
BENCHMARK_TEMPLATE(BM_ReplyChunk, true, Shape::Paragraph)->Name("ReplyChunk/incremental/paragraph")->Arg(10 << 10)
    ->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ReplyChunk, true, Shape::Code)->Name("ReplyChunk/incremental/code")->Arg(10 << 10)
    ->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
