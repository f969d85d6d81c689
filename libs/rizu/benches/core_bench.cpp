/*
 * Measures the app's entity and task machinery in batches of 100,000: creating, updating,
 * notifying and releasing entities, and spawning and finishing foreground tasks. The entity
 * benchmarks share a fixture that owns a test platform and an app, and they reach entities through
 * App::update. Work that is not being measured is done before the loop or with the timer paused.
 * Rates are reported per entity or task, not per iteration.
 */
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>

using namespace rizu;

namespace {

constexpr int entity_count = 100'000;

struct Counter {
    int value = 0;
};

// The platform must stay declared before the app, because members are initialised in that order
// and App::create takes the platform.
struct Bench {
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> app = App::create(platform);

    // Makes the whole batch inside one update; reserving first keeps vector growth out of the
    // measured time.
    std::vector<Entity<Counter>> create()
    {
        return app->update([](App& cx) {
            std::vector<Entity<Counter>> entities;
            entities.reserve(entity_count);
            for (int i = 0; i < entity_count; ++i)
                entities.push_back(cx.new_entity<Counter>([i] { return Counter{i}; }));
            return entities;
        });
    }
    // Drops the handles inside an update, so the work that ends the update falls within this call.
    void release(std::vector<Entity<Counter>>& entities)
    {
        app->update([&](App&) { entities.clear(); });
    }
};

void BM_CreateEntities(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        auto entities = bench.create();
        // Releasing is left out of the time, yet done in each iteration so that entities do not
        // pile up.
        state.PauseTiming();
        bench.release(entities);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(BM_CreateEntities)->Unit(benchmark::kMillisecond);

void BM_UpdateEntities(benchmark::State& state)
{
    Bench bench;
    auto entities = bench.create();
    for (auto _ : state) {
        bench.app->update([&](App& cx) {
            for (auto& entity : entities)
                entity.update(cx, [](Counter& c, Context<Counter>&) { ++c.value; });
        });
    }
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(BM_UpdateEntities)->Unit(benchmark::kMillisecond);

void BM_NotifyEntities(benchmark::State& state)
{
    Bench bench;
    auto entities = bench.create();
    int observed = 0;
    // Holds the subscriptions for the whole run. Being declared after bench, it is destroyed
    // before the app.
    std::vector<Subscription> observers;
    bench.app->update([&](App& cx) {
        for (auto& entity : entities)
            observers.push_back(cx.observe(entity.entity_id(), [&](App&) { return ++observed, true; }));
    });
    for (auto _ : state) {
        // Each notification is delivered once, through the flush that ends the update.
        bench.app->update([&](App& cx) {
            for (auto& entity : entities)
                cx.notify(entity.entity_id());
        });
    }
    benchmark::DoNotOptimize(observed);
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(BM_NotifyEntities)->Unit(benchmark::kMillisecond);

void BM_ReleaseEntities(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        state.PauseTiming();
        auto entities = bench.create();
        state.ResumeTiming();
        bench.release(entities);
    }
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(BM_ReleaseEntities)->Unit(benchmark::kMillisecond);

Task<int> tiny(int i)
{
    co_return i + 1;
}

void BM_SpawnAndCompleteForegroundTasks(benchmark::State& state)
{
    auto dispatcher = std::make_shared<rizu_test::TestDispatcher>();
    auto scheduler = std::make_shared<PlatformScheduler>(dispatcher);
    ForegroundExecutor foreground(scheduler);
    std::vector<Task<int>> tasks;
    tasks.reserve(entity_count);
    for (auto _ : state) {
        for (int i = 0; i < entity_count; ++i)
            tasks.push_back(foreground.spawn(tiny(i)));
        dispatcher->run_until_parked();
        // Destroying the finished tasks is part of the measured time; the vector keeps its
        // capacity for the next round.
        tasks.clear();
    }
    state.SetItemsProcessed(state.iterations() * entity_count);
}
BENCHMARK(BM_SpawnAndCompleteForegroundTasks)->Unit(benchmark::kMillisecond);

} // namespace
