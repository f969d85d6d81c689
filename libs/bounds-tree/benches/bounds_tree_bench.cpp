/*
 * Times filling a tree with the same 100,000 random rectangles, generated once from a fixed seed.
 * Clearing happens inside the timed loop and keeps the vectors' capacity, so later iterations
 * reuse the memory that the first one allocated.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bounds-tree/bounds_tree.hpp"

using namespace bounds_tree;

static void InsertHundredThousandRects(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 4000);
    std::uniform_real_distribution<float> extent(1, 200);
    std::vector<Rect> rects(100'000);
    for (auto& r : rects)
        r = {pos(rng), pos(rng), extent(rng), extent(rng)};
    BoundsTree tree;
    for (auto _ : state) {
        tree.clear();
        for (const auto& r : rects)
            benchmark::DoNotOptimize(tree.insert(r));
    }
    state.SetItemsProcessed(state.iterations() * rects.size());
}
BENCHMARK(InsertHundredThousandRects)->Unit(benchmark::kMillisecond);
