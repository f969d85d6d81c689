/*
 * Measures how long one input event takes to go through a drawn window: a key with no binding, a
 * key bound to an action, and a mouse move over many hitboxes. Each benchmark first describes the
 * frame through the fixture's build callback and draws it once, so the loop sends events against a
 * finished frame and does not ask for a redraw itself.
 */
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "../tests/input/input_fixture.hpp"

using namespace rizu_test;

namespace {

struct Bound : ActionBase<Bound> {
    static constexpr std::string_view action_name = "bench::Bound";
};
struct Other : ActionBase<Other> {
    static constexpr std::string_view action_name = "bench::Other";
};

constexpr int depth = 12;

// A focused element 12 nodes deep, each node with a key context, a key
// listener and an action listener, under a keymap of 400 bindings of which
// half have context predicates.
struct KeyBench {
    InputFixture f;
    std::optional<FocusHandle> focus;

    KeyBench()
    {
        f.with_window([&](Window& w, App& app) {
            focus.emplace(app.focus_table());
            std::vector<KeyBinding> bindings;
            // Each round adds one binding without a predicate and one with. For i = 30 they are
            // ctrl-alt-f7, and ctrl-e in Level6.
            for (int i = 0; i < 200; ++i) {
                bindings.push_back(KeyBinding::make(fmt::format("ctrl-alt-f{}", i % 12 + 1), Other{}));
                bindings.push_back(
                    KeyBinding::make(fmt::format("ctrl-{}", char('a' + i % 26)), Other{}, fmt::format("Level{}", i % depth)));
            }
            // Level11 is the innermost context, depth - 1; changing depth means changing this name
            // too.
            bindings.push_back(KeyBinding::make("enter", Bound{}, "Level11"));
            app.bind_keys(std::move(bindings));
            w.focus(focus->id());
        });
        // The callback captures this, so a KeyBench must stay where it was built.
        f.build = [this](Window& w, App&) {
            for (int i = 0; i < depth; ++i) {
                w.next_dispatch_tree().push_node();
                w.set_key_context(KeyContext::parse(fmt::format("Level{}", i)));
                w.on_key_event([](const AnyInputEvent&, DispatchPhase, Window&, App&) {});
                w.on_action<Bound>([](const Bound&, DispatchPhase, Window&, App&) {});
            }
            // Set while all the nodes are still open, so the focus belongs to the innermost one;
            // the pops below must match the pushes.
            w.set_focus_id(focus->id());
            for (int i = 0; i < depth; ++i)
                w.next_dispatch_tree().pop_node();
        };
        f.draw();
    }
};

void BM_UnboundPrintableKey(benchmark::State& state)
{
    KeyBench bench;
    KeyDownEvent event = key("x");
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.f.send(event));
}
BENCHMARK(BM_UnboundPrintableKey);

void BM_BoundKeyRunsItsAction(benchmark::State& state)
{
    KeyBench bench;
    KeyDownEvent event = key("enter");
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.f.send(event));
}
BENCHMARK(BM_BoundKeyRunsItsAction);

void BM_MouseMoveOverHitboxes(benchmark::State& state)
{
    InputFixture f;
    f.build = [](Window& w, App&) {
        // Lays out 40 columns by 25 rows of 10 by 10 boxes, with one mouse listener per box.
        for (int i = 0; i < 1000; ++i) {
            w.insert_hitbox(rect(float(i % 40) * 10, float(i / 40) * 10, 10, 10), HitboxBehavior::Normal);
            w.on_mouse_event([](const AnyMouseEvent&, DispatchPhase, Window&, App&) {});
        }
    };
    f.draw();
    float x = 0;
    for (auto _ : state) {
        // Moves one unit at a time along row 5 (y from 50 to 60) and returns to 0 after 390, so
        // the pointer enters a new box every ten moves.
        x = x >= 390 ? 0 : x + 1;
        benchmark::DoNotOptimize(f.send(MouseMoveEvent{pt(x, 55), std::nullopt, {}}));
    }
}
BENCHMARK(BM_MouseMoveOverHitboxes);

} // namespace
