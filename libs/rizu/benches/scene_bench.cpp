/*
 * Measures building and finishing a scene of 100,000 primitives. The bounds are drawn at random
 * once, before the loop; each iteration then clears the scene, inserts one primitive per bounds
 * entry, finishes the scene and collects its batches.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "rizu/scene.hpp"

using namespace rizu;

namespace {

ScaledBounds random_bounds(std::mt19937& rng)
{
    std::uniform_real_distribution<float> pos(-100, 4000);
    std::uniform_real_distribution<float> extent(1, 300);
    // Braces evaluate their parts from left to right, so the four draws come in a fixed order: x,
    // y, width, height. Positions run past the 3840 by 2160 mask, so some boxes are partly or
    // wholly outside it.
    return {{ScaledPixels(pos(rng)), ScaledPixels(pos(rng))}, {ScaledPixels(extent(rng)), ScaledPixels(extent(rng))}};
}

} // namespace

// 100,000 mixed primitives (quads, shadows, text lines of glyph sprites in
// layers, underlines), then the end-of-frame sort and the batch walk.
static void InsertFinishAndBatchHundredThousandPrimitives(benchmark::State& state)
{
    // The fixed seed gives the same bounds on each run, which keeps timings comparable.
    std::mt19937 rng(3);
    const ScaledMask mask = ScaledMask::covering({{}, {ScaledPixels(3840), ScaledPixels(2160)}});
    std::vector<ScaledBounds> bounds(100'000);
    for (auto& b : bounds)
        b = random_bounds(rng);

    Scene scene;
    // Kept outside the loop so that later iterations reuse the vector's storage.
    std::vector<PrimitiveBatch> batches;
    for (auto _ : state) {
        scene.clear();
        batches.clear();
        std::size_t i = 0;
        while (i < bounds.size()) {
            switch (i % 4) {
            case 0: {
                Quad q;
                q.bounds = bounds[i++];
                q.content_mask = mask;
                scene.insert_primitive(q);
                break;
            }
            case 1: {
                Shadow s;
                // Both bounds take the same entry, so a shadow uses up just one index.
                s.element_bounds = s.bounds = bounds[i++];
                s.content_mask = mask;
                scene.insert_primitive(s);
                break;
            }
            case 2: {
                // A line of 20 glyphs on two atlas textures.
                scene.push_layer(bounds[i]);
                // The second condition ends the last line early when the bounds run out.
                for (int g = 0; g < 20 && i < bounds.size(); ++g, ++i) {
                    MonochromeSprite sprite;
                    sprite.bounds = bounds[i];
                    sprite.content_mask = mask;
                    sprite.tile.tile_id = static_cast<std::uint32_t>(i % 97);
                    // Neighbouring glyphs alternate between textures 0 and 1.
                    sprite.tile.texture_id.index = static_cast<std::uint32_t>(g % 2);
                    scene.insert_primitive(sprite);
                }
                scene.pop_layer();
                break;
            }
            default: {
                Underline u;
                u.bounds = bounds[i++];
                u.content_mask = mask;
                scene.insert_primitive(u);
                break;
            }
            }
        }
        // The batches are read only after finish, which does the sorting they depend on.
        scene.finish();
        scene.batches(batches);
        benchmark::DoNotOptimize(batches.data());
    }
    state.SetItemsProcessed(state.iterations() * bounds.size());
}
BENCHMARK(InsertFinishAndBatchHundredThousandPrimitives)->Unit(benchmark::kMillisecond);
