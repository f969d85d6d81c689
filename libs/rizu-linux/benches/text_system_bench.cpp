// Shaping and wrapping 1 MB of mixed Latin, CJK and emoji text, cold and from
// the line-box cache, and rasterising 10,000 glyphs, on the installed fonts.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "rizu-linux/text_system.hpp"
#include "rizu/text_system/text_shaper.hpp"
#include "rizu/text_system/text_system.hpp"

namespace {

// Every benchmark here shares one platform text system, built on the first call and kept until the
// process ends, so whatever it has loaded carries over from one benchmark to the next.
std::shared_ptr<rizu_linux::LinuxTextSystem> platform()
{
    static auto system = *rizu_linux::LinuxTextSystem::create();
    return system;
}

// About 1 MB in paragraphs of a few hundred bytes.
const std::string& mixed_text()
{
    static const std::string text = [] {
        const std::string pieces[] = {
            "The quick brown fox jumps over the lazy dog, again and again. ",
            "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6\xe6\xb5\x8b\xe8\xaf\x95\xe3\x80\x82",
            "Emoji \xf0\x9f\x98\x80\xf0\x9f\x8e\x89 and more words to wrap. ",
            "fn main() { println!(\"hello\"); } ",
        };
        std::string out;
        std::size_t i = 0;
        // The size is tested before each append, so the text ends a little past 1,048,576 bytes
        // and its last paragraph may lack the number and newline.
        while (out.size() < (1 << 20)) {
            // Four pieces cycle against six per paragraph, so paragraphs start in turn with piece
            // 0 and piece 2 (i = 6 gives 6 % 4 = 2).
            out += pieces[i % 4];
            // Numbered, so that every paragraph is shaped on its own.
            if (++i % 6 == 0)
                out += fmt::format(" #{}\n", i / 6);
        }
        return out;
    }();
    return text;
}

// The members depend on their order: the window is built from `text_system`, and the single run
// takes its length from `text` and its font from `text_system`.
struct Shaper {
    std::shared_ptr<rizu::TextSystem> text_system =
        std::make_shared<rizu::TextSystem>(platform(), rizu::TextSystem::default_fallback_stack());
    std::unique_ptr<rizu::WindowTextSystem> window = std::make_unique<rizu::WindowTextSystem>(text_system);
    rizu::SharedString text{mixed_text()};
    std::vector<rizu::LineRun> runs{{text.size(), text_system->resolve_font(rizu::font("DejaVu Sans")),
                                     rizu::px(16), rizu::px(24), rizu::Hsla::black(), std::nullopt, std::nullopt,
                                     std::nullopt}};

    std::size_t shape()
    {
        auto boxes = rizu::TextShaper::shape_paragraphs(*window, text, runs,
                                                        {.wrap_width = rizu::px(480), .line_height = rizu::px(24)});
        return boxes.size();
    }
};

void BM_ShapeAndWrapCold(benchmark::State& state)
{
    Shaper shaper;
    shaper.shape(); // loads the fallback faces once
    for (auto _ : state) {
        // A new window brings an empty line-box cache, while the shared text system keeps its
        // loaded faces. The swap, with the old window's destruction, stays off the clock.
        state.PauseTiming();
        shaper.window = std::make_unique<rizu::WindowTextSystem>(shaper.text_system);
        state.ResumeTiming();
        benchmark::DoNotOptimize(shaper.shape());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shaper.text.size()));
}
BENCHMARK(BM_ShapeAndWrapCold)->Unit(benchmark::kMillisecond);

void BM_ShapeAndWrapFromCache(benchmark::State& state)
{
    Shaper shaper;
    shaper.shape();
    for (auto _ : state) {
        // Each iteration stands for one frame, so the frame ends between the pass that filled the
        // cache and the one that reads it. This call is timed too.
        shaper.window->line_box_cache().finish_frame();
        benchmark::DoNotOptimize(shaper.shape());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shaper.text.size()));
}
BENCHMARK(BM_ShapeAndWrapFromCache)->Unit(benchmark::kMillisecond);

void BM_Rasterize10000Glyphs(benchmark::State& state)
{
    auto system = platform();
    const rizu::FontId font = *system->font_id(rizu::font("DejaVu Sans"));
    std::vector<rizu::RenderGlyphParams> params;
    // Characters run from '!' to '~', and the size steps from 12 to 23 after each 94. For i = 100
    // that is the seventh character at size 13. The parameters repeat after 94 × 12 = 1,128
    // entries.
    for (int i = 0; params.size() < 10000; ++i) {
        const char32_t ch = U'!' + static_cast<char32_t>(i % 94);
        params.push_back({font, *system->glyph_for_char(font, ch), 12.0f + static_cast<float>(i / 94 % 12), 1,
                          static_cast<std::uint8_t>(i % 4), 0, false, false});
    }
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& p : params) {
            // Bounds come first because rasterising needs them. Glyphs without bounds or width are
            // skipped, yet still count as items processed.
            auto bounds = system->glyph_raster_bounds(p);
            if (bounds && bounds->size.width.value > 0)
                bytes += system->rasterize_glyph(p, *bounds)->bytes.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * params.size()));
}
BENCHMARK(BM_Rasterize10000Glyphs)->Unit(benchmark::kMillisecond);

} // namespace
