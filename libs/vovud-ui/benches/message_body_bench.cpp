// Layout and paint of one message body holding 200 lines of highlighted code
// and a 20-row table, one frame per iteration, in each look, with the real
// text system and fonts; then the main thread's time per frame of a 92 KB
// code block while it streams in and once it has settled.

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

#include "headless/components/code_block/code_block.hpp"
#include "headless/xinit.hpp"
#include "syntax/syntax_manager.hpp"
#include "theme/theme.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"

namespace {

using namespace rizu;

std::string long_message()
{
    std::string out = "## Results\n\n| Run | Model | Tokens | Seconds |\n|-----|:------|-------:|--------:|\n";
    for (int i = 0; i < 20; ++i)
        out += "| " + std::to_string(i) + " | model-" + std::to_string(i % 3) + " | " + std::to_string(1000 + i * 37) +
               " | " + std::to_string(i % 7) + ".5 |\n";
    out += "\n```cpp\n";
    for (int i = 0; i < 200; ++i)
        out += "int value_" + std::to_string(i) + " = compute(\"text\", " + std::to_string(i) + "); // step\n";
    out += "```\n";
    return out;
}

// A test platform that shapes with the real text system and the
// program's own fonts; none when the text system cannot start.
std::shared_ptr<rizu_test::TestPlatform> platform_with_real_text()
{
    auto text_system = rizu_linux::LinuxTextSystem::create();
    if (!text_system)
        return nullptr;
    std::vector<FontData> fonts;
    for (const auto& font : embedded_fonts::all())
        fonts.push_back(FontData::borrowed(font.bytes));
    (void)(*text_system)->add_fonts(std::move(fonts));
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    platform->text = *text_system;
    return platform;
}

void LayoutAndPaintMessageBody(benchmark::State& state)
{
    auto platform = platform_with_real_text();
    if (!platform) {
        state.SkipWithError("no text system");
        return;
    }
    std::shared_ptr<App> app = App::create(platform);
    const auto look = state.range(0) == 0 ? theme::ThemeVariant::RadixThemes : theme::ThemeVariant::BriselUI;
    bool ready = true;
    app->update([&](App& cx) {
        headless::init(cx);
        cx.set_global(theme::Theme::create({.variant = look}));
        ready = syntax::SyntaxManager::init(cx).has_value();
    });
    if (!ready) {
        state.SkipWithError("no syntax manager");
        return;
    }
    const SharedString markdown(long_message());
    auto opened = rizu_test::open_built_window(*app, 900, 700, [&](Window&, App&) {
        Div box;
        box.style().size.width = Length(Pixels(860));
        box.child(vovud_ui::RichText::markdown("RichText", markdown).into_any_element());
        return box.into_any_element();
    });
    const WindowHandle handle = opened.handle;
    const EntityId root_id = opened.view.entity_id();
    app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::make_unique<rizu_test::GlyphTilingSurface>(), cx); });
    for (auto _ : state) {
        app->update([&](App& cx) {
            Window& w = *cx.window(handle.id);
            w.mark_view_dirty(root_id);
            w.draw(cx);
            w.present();
        });
    }
    state.SetLabel(look == theme::ThemeVariant::RadixThemes ? "radix look" : "brisel look");
}
BENCHMARK(LayoutAndPaintMessageBody)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string code_line(int i)
{
    return "int value_" + std::to_string(i) + " = compute(\"text\", " + std::to_string(i) + "); // step\n";
}

// A 92 KB C++ code block as a reply shows it. Streaming, each frame shows the block
// one line longer (a text never seen before); settled, the same text again.
// Only the frame is timed: work the frame hands to a worker runs between
// frames, untimed, as it would on another core.
void CodeBlockFrame(benchmark::State& state)
{
    const bool streaming = state.range(0) == 1;
    auto platform = platform_with_real_text();
    if (!platform) {
        state.SkipWithError("no text system");
        return;
    }
    std::shared_ptr<App> app = App::create(platform);
    bool ready = true;
    app->update([&](App& cx) {
        headless::init(cx);
        cx.set_global(theme::Theme::create({}));
        ready = syntax::SyntaxManager::init(cx).has_value();
    });
    if (!ready) {
        state.SkipWithError("no syntax manager");
        return;
    }
    std::string code;
    int lines = 0;
    while (code.size() < 92 * 1024)
        code += code_line(lines++);
    auto shown = std::make_shared<SharedString>(code);
    const SpanLayout layout{std::make_shared<SpanLayoutState>()};
    auto opened = rizu_test::open_built_window(*app, 900, 700, [shown, layout](Window& w, App& a) {
        Div box;
        box.style().size.width = Length(Pixels(860));
        box.style().text.white_space = WhiteSpace::Nowrap;
        box.child(headless::CodeBlock(*shown, syntax::Language::Cpp, layout).render(w, a));
        return box.into_any_element();
    });
    const WindowHandle handle = opened.handle;
    const EntityId root_id = opened.view.entity_id();
    app->update([&](App& cx) { cx.window(handle.id)->set_surface(std::make_unique<rizu_test::GlyphTilingSurface>(), cx); });
    auto frame = [&] {
        app->update([&](App& cx) {
            Window& w = *cx.window(handle.id);
            w.mark_view_dirty(root_id);
            w.draw(cx);
            w.present();
        });
    };
    // Settled: the block's colours are known before the first timed frame.
    frame();
    platform->test_dispatcher()->run_until_parked();
    for (auto _ : state) {
        if (streaming) {
            code += code_line(lines++);
            *shown = SharedString(code);
        }
        frame();
        state.PauseTiming();
        platform->test_dispatcher()->run_until_parked();
        state.ResumeTiming();
    }
    state.SetLabel(streaming ? "92 KB block streaming" : "92 KB block settled");
}
BENCHMARK(CodeBlockFrame)->Arg(0)->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace
