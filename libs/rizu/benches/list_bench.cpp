#include <cstdint>

#include <benchmark/benchmark.h>

#include <rizu/components/list/list_state.hpp>

using namespace rizu;

namespace {

// One frame of a 100,000-item list scrolled by a wheel step: the item
// layout (what is visible plus the margins) and the scroll that follows.
void BM_ListScrollFrame(benchmark::State& bench)
{
    constexpr std::size_t items = 100'000;
    ListState state(items, ListAlignment::Top, px(200));
    auto measure = [](std::uint64_t ix, Size<AvailableSpace>, AnyElement*) {
        return Size<Pixels>{px(400), px(20.f + static_cast<float>(ix % 5) * 7.f)};
    };
    const Bounds<Pixels> bounds{{}, {px(800), px(900)}};
    state.set_last_layout(bounds, {});
    std::int64_t laid_out = 0;
    for (auto _ : bench) {
        ItemLayoutResult r = state.layout_items(bounds.size.width, bounds.size.height, px(0), px(0), measure);
        laid_out += static_cast<std::int64_t>(r.items.size());
        state.apply_scroll(r.scroll_top, bounds.size.height, px(-120));
        if (state.scroll_anchor().item_ix + 100 >= items)
            state.set_scroll_anchor(ListOffset{});
    }
    bench.counters["items_per_frame"] = benchmark::Counter(static_cast<double>(laid_out),
                                                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListScrollFrame);

} // namespace

#include <rizu/components/list/list.hpp>

#include "../tests/window/window_fixture.hpp"

namespace {

// Whole frames of a window showing a 100,000-item list of rows of varied
// heights, scrolled by a wheel step before each frame: the time per frame
// while scrolling.
void BM_ListScrollWindowFrame(benchmark::State& bench)
{
    using namespace rizu_test;
    constexpr std::size_t items = 100'000;
    ListState state(items, ListAlignment::Top, px(200));
    StyleRefinement style;
    style.size.width = Length(px(800));
    style.size.height = Length(px(900));
    WindowFixture f(
        [&](Window&, App&) {
            return List(state,
                        [](std::size_t ix, Window&, App&) {
                            return AnyElement::from(
                                QuadElement("row", sized(400, 20.f + static_cast<float>(ix % 5) * 7.f)));
                        },
                        ListSizing::FromStyle)
                .with_style(style)
                .into_any_element();
        },
        800, 900);
    for (auto _ : bench) {
        f.with_window([&](Window& w, App& app) {
            state.apply_scroll(state.scroll_anchor(), px(900), px(-120));
            if (state.scroll_anchor().item_ix + 100 >= items)
                state.set_scroll_anchor(ListOffset{});
            w.refresh();
            w.draw(app);
        });
    }
    bench.counters["quads"] = static_cast<double>(f.window().rendered_frame().scene.quads().size());
}
BENCHMARK(BM_ListScrollWindowFrame)->Unit(benchmark::kMicrosecond);

} // namespace
