// Highlighting a 2,000-line file: parse, query (with injections) and the runs
// of the code span, as one code block render does. "Cold" is the first
// highlight of the process (grammar tables and regular expressions not yet
// touched); "warm" repeats it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_parser.hpp"

namespace {

std::string two_thousand_lines_of_javascript()
{
    const std::string block = R"(/** Adds the totals of one order. */
export function total(order, { discount = 0 } = {}) {
  const lines = order.lines.filter((line) => line.quantity > 0);
  let sum = 0;
  for (const line of lines) {
    sum += line.price * line.quantity; // per line
  }
  const query = sql`SELECT id, name FROM orders WHERE id = ${order.id}`;
  if (/^vip-/.test(order.customer)) {
    return Math.round(sum * (1 - discount) * 100) / 100;
  }
  return { sum, query, label: "order " + order.id };
}

)";
    std::string text;
    // The block has 14 lines, so the loop stops after 143 copies, at 2,002 lines. Recounting on
    // every pass is slow, but the benchmarks build the text before their timed loops.
    while (text.size() < 1 || static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < 2000)
        text += block;
    return text;
}

// Built on the first call and shared by the benchmarks that highlight; later calls just return it.
const syntax::SyntaxManager& manager()
{
    static const syntax::SyntaxManager instance = syntax::SyntaxManager::build();
    return instance;
}

void highlight_once(const std::string& text)
{
    auto segments = syntax::highlight(manager(), syntax::Language::JavaScript, text);
    auto runs = syntax::code_span_runs(segments, rizu::SpanStyle{}, text.size());
    // Keeps the compiler from discarding the result and with it the work being timed.
    benchmark::DoNotOptimize(runs.data());
}

void BM_HighlightCold(benchmark::State& state)
{
    static const std::string text = two_thousand_lines_of_javascript();
    // Builds the manager ahead of the loop, so its cost stays out of the cold time.
    manager();
    for (auto _ : state)
        highlight_once(text);
}
// One iteration, because a second would already be warm. It is registered first so that no other
// benchmark has highlighted anything before it.
BENCHMARK(BM_HighlightCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HighlightWarm(benchmark::State& state)
{
    static const std::string text = two_thousand_lines_of_javascript();
    // An untimed pass, so the loop is warm even when this benchmark is run alone.
    highlight_once(text);
    for (auto _ : state)
        highlight_once(text);
    // Total bytes over all iterations, from which the library reports throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HighlightWarm)->Unit(benchmark::kMillisecond);

// The two halves of the warm case: parse and query, then flattening.
void BM_HighlightSpansOnly(benchmark::State& state)
{
    static const std::string text = two_thousand_lines_of_javascript();
    // The dereference relies on the JavaScript highlighter having been built.
    const auto& syntax = *manager().syntax(syntax::Language::JavaScript);
    for (auto _ : state) {
        auto spans = syntax::highlight_spans(manager(), syntax, text);
        benchmark::DoNotOptimize(spans.data());
    }
}
BENCHMARK(BM_HighlightSpansOnly)->Unit(benchmark::kMillisecond);

void BM_FlattenOnly(benchmark::State& state)
{
    static const std::string text = two_thousand_lines_of_javascript();
    // Made once outside the loop, so only the flattening is timed.
    auto spans = syntax::highlight_spans(manager(), *manager().syntax(syntax::Language::JavaScript), text);
    // Reports the number of spans beside the time, as the size of the input being flattened.
    state.counters["spans"] = static_cast<double>(spans.size());
    for (auto _ : state) {
        auto segments = syntax::flatten_span_range_styles(manager().syntax_theme, spans, text.size());
        benchmark::DoNotOptimize(segments.data());
    }
}
BENCHMARK(BM_FlattenOnly)->Unit(benchmark::kMillisecond);

void BM_BuildSyntaxManager(benchmark::State& state)
{
    // Each pass builds a fresh manager instead of using the shared one, and the time includes
    // destroying it.
    for (auto _ : state) {
        auto built = syntax::SyntaxManager::build();
        benchmark::DoNotOptimize(&built);
    }
}
BENCHMARK(BM_BuildSyntaxManager)->Unit(benchmark::kMillisecond);

} // namespace
