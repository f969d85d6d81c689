// Rich text of a long reply: converting its markdown, converting it again
// after one streamed delta (what every delta of a streaming reply costs), and
// laying out and painting it in a window with the real text system.

#include <benchmark/benchmark.h>

#include <embedded-fonts/embedded_fonts.hpp>
#include <rizu-linux/text_system.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

#include "footnotes_reply.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "headless/rich_text/rich_text.hpp"
#include "rich_text_kit.hpp"
#include "syntax/syntax_manager.hpp"

namespace {

using namespace rizu;
using namespace headless::rich_text;

// About `bytes` of a typical reply: headings, paragraphs with inline styles
// and links, lists, a table and code.
std::string reply(std::size_t bytes)
{
    const std::string block =
        "## Section\n\n"
        "The **parser** keeps *exact* offsets for `inline code` and links such as "
        "[the notes](https://example.com/notes) or https://example.org/a/b.\n"
        "A second line of the same paragraph follows here.\n\n"
        "- first item with some words\n"
        "- second item with **bold** text\n"
        "  continued on a second line\n\n"
        "| Name | Value |\n|------|------:|\n| alpha | 1 |\n| beta | 22 |\n\n"
        "```cpp\nint main() {\n    return 0;\n}\n```\n\n";
    std::string out;
    while (out.size() < bytes)
        out += block;
    return out;
}

// `lines` short paragraphs.
std::string lines_reply(std::size_t lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines; ++i)
        out += "Line " + std::to_string(i) + " of the reply with **some** words in *it*.\n\n";
    return out;
}

void MarkdownToRichText100KB(benchmark::State& state)
{
    const std::string text = reply(100 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown_to_rich_text(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(MarkdownToRichText100KB)->Unit(benchmark::kMillisecond);

// Peak memory shows in the process's maximum resident size (`/usr/bin/time -v`).
void MarkdownToRichTextFootnotes(benchmark::State& state)
{
    const std::string text = footnotes_reply(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown_to_rich_text(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(MarkdownToRichTextFootnotes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A streaming reply converts its whole text again after each delta.
void ReparseAfterOneDelta(benchmark::State& state)
{
    std::string text = reply(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        text += "more words ";
        state.ResumeTiming();
        benchmark::DoNotOptimize(markdown_to_rich_text(text));
    }
}
BENCHMARK(ReparseAfterOneDelta)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// A window of the real text system showing the top of `markdown`, drawn
// once per iteration (the whole frame: layout, prepaint and paint).
class ReplyWindow {
public:
    explicit ReplyWindow(std::string markdown) : m_markdown(std::move(markdown)) {}

    bool open()
    {
        auto platform = std::make_shared<rizu_test::TestPlatform>();
        auto text_system = rizu_linux::LinuxTextSystem::create();
        if (!text_system)
            return false;
        std::vector<FontData> fonts;
        for (const auto& font : embedded_fonts::all())
            fonts.push_back(FontData::borrowed(font.bytes));
        (void)(*text_system)->add_fonts(std::move(fonts));
        platform->text = *text_system;
        m_app = App::create(platform);
        m_app->update([](App& cx) { (void)syntax::SyntaxManager::init(cx); });
        auto markups = std::make_shared<RichTextMarkups>(markdown_to_rich_text(m_markdown));
        auto opened = rizu_test::open_built_window(*m_app, 800, 600, [this, markups](Window& w, App& a) {
            m_renderer = use_rich_text_renderer(ElementId("renderer"), w, a);
            RichText text(ElementId("reply"));
            text.renderer(*m_renderer);
            text.source(shared_callback<std::pair<SharedString, RichTextMarkups>(App&)>(
                [this, markups](App&) { return std::pair(SharedString(m_markdown), *markups); }));
            text.callbacks() = rich_text_test::test_kit();
            // As the program's paragraphs: a word too long for a row is broken.
            text.callbacks().paragraph = shared_callback<RichTextComponentBox(Window&, App&)>(
                [](Window&, App&) -> RichTextComponentBox {
                    StyleRefinement s;
                    s.text.overflow_wrap = OverflowWrap::WrapBreakWord;
                    return std::make_unique<DivComponent>(s);
                });
            text.selectable(true);
            return std::move(text).into_any_element();
        });
        m_handle = opened.handle;
        m_root = opened.view.entity_id();
        m_app->update([&](App& cx) {
            cx.window(m_handle.id)->set_surface(std::make_unique<rizu_test::GlyphTilingSurface>(), cx);
        });
        return true;
    }

    void frame()
    {
        m_app->update([&](App& cx) {
            Window& w = *cx.window(m_handle.id);
            w.mark_view_dirty(m_root);
            w.draw(cx);
            w.present();
        });
    }

    // Appends to the reply as a streaming message view does.
    void append(std::string_view more)
    {
        m_markdown += more;
        m_parser.update(m_markdown);
        m_app->update([&](App& cx) {
            cx.update(*m_renderer, [&](RichTextRenderer& r, RichTextRenderer::Cx&) {
                r.set_rich_text(SharedString(m_markdown), m_parser.shared_records(), m_parser.kept_records());
            });
        });
    }

private:
    std::string m_markdown;
    IncrementalMarkdown m_parser;
    std::optional<Entity<RichTextRenderer>> m_renderer;
    std::shared_ptr<App> m_app;
    WindowHandle m_handle;
    EntityId m_root;
};

// Frames of a window showing `markdown`, one per iteration, after
// `warm_up` untimed ones.
void frames_of(benchmark::State& state, std::string markdown, int warm_up)
{
    ReplyWindow window(std::move(markdown));
    if (!window.open()) {
        state.SkipWithError("no text system");
        return;
    }
    for (int i = 0; i < warm_up; ++i)
        window.frame();
    for (auto _ : state)
        window.frame();
}

// Layout and paint of a 2,000-line reply, one frame per iteration.
void LayoutAndPaint2000Lines(benchmark::State& state)
{
    frames_of(state, lines_reply(2000), 0);
}
BENCHMARK(LayoutAndPaint2000Lines)->Unit(benchmark::kMillisecond);

// One frame with a reply of the given KB on screen (its top shows): what a
// frame costs should follow what is visible, not the reply's length.
void FrameWithReplyKB(benchmark::State& state)
{
    // The first frame lays out every block; the second is the first that
    // lays out only what shows.
    frames_of(state, reply(static_cast<std::size_t>(state.range(0)) * 1024), 2);
}
BENCHMARK(FrameWithReplyKB)->Arg(10)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first frame with a reply of that many footnotes on screen: it lays
// out every block once.
void FirstFrameWithFootnotes(benchmark::State& state)
{
    frames_of(state, footnotes_reply(static_cast<std::size_t>(state.range(0))), 0);
}
BENCHMARK(FirstFrameWithFootnotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame with a reply that is one list of the given number of items, or
// one table of as many rows (its top shows): off-screen items and rows
// should cost a frame nothing.
std::string list_reply(std::size_t items)
{
    std::string out;
    for (std::size_t i = 0; i < items; ++i)
        out += std::to_string(i + 1) + ". Item " + std::to_string(i) + " with **some** words in *it*.\n";
    return out;
}

std::string table_reply(std::size_t rows)
{
    std::string out = "| Name | Value | Note |\n|------|------:|------|\n";
    for (std::size_t i = 0; i < rows; ++i)
        out += "| row " + std::to_string(i) + " | " + std::to_string(i * 7) + " | some **words** |\n";
    return out;
}

void FrameWithListItems(benchmark::State& state)
{
    frames_of(state, list_reply(static_cast<std::size_t>(state.range(0))), 2);
}
BENCHMARK(FrameWithListItems)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

void FrameWithTableRows(benchmark::State& state)
{
    frames_of(state, table_reply(static_cast<std::size_t>(state.range(0))), 2);
}
BENCHMARK(FrameWithTableRows)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

// One frame with a reply that is one line of the given KB, without a line
// feed, wrapped to the window.
void FrameWithOneLineKB(benchmark::State& state)
{
    std::string line;
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    while (line.size() < bytes)
        line += "word ";
    frames_of(state, std::move(line), 1);
}
BENCHMARK(FrameWithOneLineKB)->Arg(10)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first frame of a window after it was given `markdown` as one update:
// opening the window, parsing and closing are not counted.
void first_frames(benchmark::State& state, const std::string& markdown)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<ReplyWindow> window(std::in_place, "");
        if (!window->open()) {
            state.SkipWithError("no text system");
            return;
        }
        window->append(markdown);
        state.ResumeTiming();
        window->frame();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// The first frame of a reply that is one line of the given KB: its text is
// shaped and wrapped once.
void FirstFrameWithOneLineKB(benchmark::State& state)
{
    std::string line;
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    while (line.size() < bytes)
        line += "word ";
    first_frames(state, line);
}
// A reply that is one line of the given KB growing by a word, then drawn:
// one frame of a model that writes a long line.
void AppendToOneLineKB(benchmark::State& state)
{
    std::string line;
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    while (line.size() < bytes)
        line += "word ";
    ReplyWindow window(std::move(line));
    if (!window.open()) {
        state.SkipWithError("no text system");
        return;
    }
    window.frame();
    for (auto _ : state) {
        window.append("more ");
        window.frame();
    }
}
BENCHMARK(AppendToOneLineKB)->Arg(10)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(FirstFrameWithOneLineKB)->Arg(10)->Arg(1024)->Arg(5120)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same for a line without a space: a base64 blob that never repeats, so
// that no stretch of it is shaped once for all.
std::string one_word(std::size_t bytes)
{
    static constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string word(bytes, 'A');
    std::uint32_t seed = 12345;
    for (char& c : word) {
        seed = seed * 1664525u + 1013904223u;
        c = digits[seed >> 26];
    }
    return word;
}
void FirstFrameWithOneWordKB(benchmark::State& state)
{
    const std::string word = one_word(static_cast<std::size_t>(state.range(0)) * 1024);
    first_frames(state, word);
}
BENCHMARK(FirstFrameWithOneWordKB)->Arg(1024)->Arg(5120)->Unit(benchmark::kMillisecond)->Iterations(3);

void AppendToOneWordKB(benchmark::State& state)
{
    ReplyWindow window(one_word(static_cast<std::size_t>(state.range(0)) * 1024));
    if (!window.open()) {
        state.SkipWithError("no text system");
        return;
    }
    window.frame();
    for (auto _ : state) {
        window.append("more");
        window.frame();
    }
}
BENCHMARK(AppendToOneWordKB)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
