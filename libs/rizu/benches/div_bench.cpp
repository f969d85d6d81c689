#include <benchmark/benchmark.h>

#include <rizu/div.hpp>

#include "../tests/window/window_fixture.hpp"

using namespace rizu_test;

namespace {

const Hsla grey{0, 0, 0.5f, 1};
const Hsla light{0, 0, 0.9f, 1};

// A list of rows the way an application draws one: each row an element with
// an id, a hover style, a click listener and two children.
AnyElement rows(int count)
{
    Div list = div().flex().flex_col().id("list").overflow_y_scroll().size_full().into_inner();
    for (int i = 0; i < count; ++i) {
        std::move(list).child(div()
                                  .id(ElementId(static_cast<std::uint64_t>(i)))
                                  .flex()
                                  .flex_row()
                                  .h(Pixels(20))
                                  .bg(grey)
                                  .hover([](StyleBuilder s) { return std::move(s).bg(light); })
                                  .on_click([](const ClickEvent&, Window&, App&) {})
                                  .child(div().w(Pixels(16)).h(Pixels(16)).bg(light))
                                  .child(div().flex_grow().h(Pixels(16)).rounded(Pixels(2)).bg(light)));
    }
    return std::move(list).into_any_element();
}

// Layout, prepaint and paint of a whole frame of interactive rows.
void BM_DivRowsFrame(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    WindowFixture f([count](Window&, App&) { return rows(count); }, 800, 20 * count);
    for (auto _ : state) {
        f.with_window([](Window& w, App& app) {
            w.refresh();
            w.draw(app);
        });
    }
    state.counters["hitboxes"] = static_cast<double>(f.window().rendered_frame().hitboxes.size());
}
BENCHMARK(BM_DivRowsFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
