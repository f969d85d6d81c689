/*
 * Measures the cost of a window frame when everything is refreshed and when one cached panel in
 * fifty has changed, then of a million small arena allocations. The frame benchmarks share a
 * window whose root wraps each panel in a cached view. One refreshes and draws explicitly; the
 * other only notifies a panel and leaves the drawing to the flush that ends the application
 * update.
 */
#include <benchmark/benchmark.h>

#include <rizu/arena.hpp>

#include "../tests/window/window_fixture.hpp"

using namespace rizu_test;

namespace {

constexpr int view_count = 50;
constexpr int quads_per_view = 100;

struct Panel {
    AnyElement render(Window&, Context<Panel>&)
    {
        std::vector<AnyElement> quads;
        quads.reserve(quads_per_view);
        for (int i = 0; i < quads_per_view; ++i)
            quads.push_back(AnyElement::from(QuadElement("q", sized(4, 4))));
        Style row;
        row.display = Display::Flex;
        // A hundred quads 4 wide add up to 400, the width the panels are cached at, so one row
        // just holds them.
        row.flex_wrap = FlexWrap::Wrap;
        return AnyElement::from(StackElement(std::move(quads), row));
    }
};

// A window of 50 cached panels of 100 quads each: 5,000 painted elements.
struct FrameBench {
    // Must stay ahead of the fixture: members are initialised in order, and the fixture's root
    // closure reads this vector.
    std::vector<Entity<Panel>> panels;
    WindowFixture f{[this](Window&, App&) {
        std::vector<AnyElement> children;
        for (auto& panel : panels)
            children.push_back(AnyView::from(panel).cached(fixed_size(400, 16)).into_any_element());
        return AnyElement::from(StackElement(std::move(children)));
    }, 800, 1000};

    FrameBench()
    {
        f.app->update([&](App& app) {
            for (int i = 0; i < view_count; ++i)
                panels.push_back(app.new_entity<Panel>([] { return Panel{}; }));
        });
        f.with_window([](Window& w, App&) { w.refresh(); });
    }
};

void BM_FrameCold(benchmark::State& state)
{
    FrameBench bench;
    for (auto _ : state) {
        bench.f.with_window([](Window& w, App& app) {
            w.refresh();
            w.draw(app);
        });
    }
    state.counters["quads"] = static_cast<double>(bench.f.window().rendered_frame().scene.quads().size());
}
BENCHMARK(BM_FrameCold)->Unit(benchmark::kMillisecond);

void BM_FrameReusingOutput(benchmark::State& state)
{
    FrameBench bench;
    // Runs on across iterations, so frame 50 comes back to panel 0.
    int next = 0;
    for (auto _ : state) {
        // One panel of fifty changes per frame.
        bench.f.app->update([&](App& app) { app.notify(bench.panels[next++ % view_count].entity_id()); });
    }
    state.counters["quads"] = static_cast<double>(bench.f.window().rendered_frame().scene.quads().size());
}
BENCHMARK(BM_FrameReusingOutput)->Unit(benchmark::kMillisecond);

struct Small {
    std::uint64_t a = 1;
    std::uint64_t b = 2;
};

void BM_ArenaMillionSmallElements(benchmark::State& state)
{
    rizu::arena::Arena arena;
    for (auto _ : state) {
        for (int i = 0; i < 1'000'000; ++i)
            benchmark::DoNotOptimize(arena.alloc(Small{}));
        // Two 64-bit integers take 16 bytes, so without this each iteration would pile at least
        // another 16,000,000 bytes onto the last.
        arena.clear();
    }
    state.counters["chunks"] = static_cast<double>(arena.chunk_count());
}
BENCHMARK(BM_ArenaMillionSmallElements)->Unit(benchmark::kMillisecond);

} // namespace
