#include <benchmark/benchmark.h>

#include "theme/brisel_ui_polychromy.hpp"
#include "theme/compute_color_scale_from_leonardo.hpp"
#include "xlog/log.hpp"

namespace {

// What the launch does once: read the 21 embedded packs and expand all 36
// colour themes (504 contrast searches).
void BM_LoadAndExpandAllPolychromies(benchmark::State& state)
{
    for (auto _ : state) {
        auto list = theme::load_polychromy_packs();
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_LoadAndExpandAllPolychromies)->Unit(benchmark::kMillisecond);

// The same with debug records admitted, as the launch runs them: every step
// of every search formats its diagnostic lines (no logger is installed here,
// so this is the formatting alone).
void BM_LoadAndExpandAllPolychromiesWithDebugRecords(benchmark::State& state)
{
    auto previous = xlog::max_level();
    xlog::set_max_level(xlog::LevelFilter::Debug);
    for (auto _ : state) {
        auto list = theme::load_polychromy_packs();
        benchmark::DoNotOptimize(list.data());
    }
    xlog::set_max_level(previous);
}
BENCHMARK(BM_LoadAndExpandAllPolychromiesWithDebugRecords)->Unit(benchmark::kMillisecond);

// Reading alone, to tell the parse from the searches.
void BM_ReadAllPacks(benchmark::State& state)
{
    for (auto _ : state) {
        theme::PolychromyPackWalk walk;
        int n = 0;
        while (auto pack = walk.next_embedded_pack())
            n += static_cast<int>(pack->polychromies.size());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadAllPacks)->Unit(benchmark::kMillisecond);

void BM_OneSolidScale(benchmark::State& state)
{
    rizu::Hsla key{0.6f, 1, 0.43f, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(theme::compute_color_scale_from_leonardo(key, xscale::ThemeMode::Dark));
}
BENCHMARK(BM_OneSolidScale)->Unit(benchmark::kMicrosecond);

} // namespace
