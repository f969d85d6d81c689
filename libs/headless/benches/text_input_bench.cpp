// Typing into and pasting into a large text area on the headless platform,
// with the fixed-advance test text system: the cost of the edit primitive
// with its layout, per keystroke.

#include <benchmark/benchmark.h>

#include <rizu-test/test_platform.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <xlog/log.hpp>

#include "headless/components/text_input/text_input.hpp"

namespace {

using namespace rizu;
using headless::TextInputRenderer;

struct Area {
    std::shared_ptr<rizu_test::TestPlatform> platform = rizu_test::platform_with_fonts();
    std::shared_ptr<App> app = App::create(platform);
    WindowHandle handle;
    std::optional<Entity<TextInputRenderer>> renderer;

    // The build closure keeps `this`, so an `Area` must stay at its address while its window
    // lives.
    explicit Area(std::string initial)
    {
        handle = rizu_test::open_built_window(*app, 800, 600, [this, initial](Window& w, App& a) {
                     renderer = headless::create_renderer(ElementId("area"), w, a);
                     headless::TextArea area("area");
                     area.renderer(*renderer).default_value(SharedString(initial)).rows(20);
                     Div root;
                     root.child(std::move(area).into_any_element());
                     return root.into_any_element();
                 }).handle;
        // Drawing once ensures that the build has run and set `renderer`, which `edit`
        // dereferences.
        app->update([&](App& cx) { cx.window(handle.id)->draw(cx); });
    }

    // Replaces `range`, counted in UTF-16 units, or edits at the caret when there is none. The
    // nested updates supply the window and entity contexts the renderer needs; no frame is drawn
    // here.
    void edit(std::optional<Utf16Range> range, std::string_view text)
    {
        app->update([&](App& cx) {
            (void)cx.update_window(handle, [&](Window& w, App& a) {
                a.update(*renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& rcx) {
                    r.replace_text_in_range(range, text, w, rcx);
                });
            });
        });
    }
};

std::string lines(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "a line of the text area, number " + std::to_string(i) + "\n";
    return text;
}

// One keystroke typed in the middle of a 5,000-line text: edit, history,
// layout of every line (the unchanged ones from the window's line cache).
void BM_TypeIntoFiveThousandLines(benchmark::State& state)
{
    xlog::set_max_level(xlog::LevelFilter::Info);
    Area area(lines(5000));
    area.edit(Utf16Range{100'000, 100'000}, "");
    std::size_t typed = 0;
    for (auto _ : state) {
        area.edit(std::nullopt, "x");
        // The draw runs with the clock stopped, so the result covers the edits alone.
        if (++typed == 10'000) {
            state.PauseTiming();
            area.app->update([&](App& cx) { cx.window(area.handle.id)->draw(cx); });
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// The count is fixed because each "x" stays in the text and lengthens the caret's line.
BENCHMARK(BM_TypeIntoFiveThousandLines)->Iterations(10'000)->Unit(benchmark::kMicrosecond);

void BM_PasteOneMegabyte(benchmark::State& state)
{
    xlog::set_max_level(xlog::LevelFilter::Info);
    // 32,768 lines of at least 34 bytes exceed 1,048,576 bytes, so the cut gives exactly that
    // size.
    const std::string megabyte = lines(1 << 20 >> 5).substr(0, 1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        // A new area for each pass keeps every paste going into empty text.
        Area area("");
        state.ResumeTiming();
        area.edit(std::nullopt, megabyte);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(megabyte.size()));
}
BENCHMARK(BM_PasteOneMegabyte)->Unit(benchmark::kMillisecond);

} // namespace
