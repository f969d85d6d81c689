#include <benchmark/benchmark.h>

#include "xlog/log.hpp"
#include "xlog/xlog_init.hpp"

namespace {

void BM_LayoutLine(benchmark::State& state)
{
    xlog::Layout layout(true);
    const xlog::KeyValue kvs[] = {{"k", "v"}, {"path", "/tmp/db/main.sqlite"}};
    xlog::Record record{.level = xlog::Level::Info,
                        .target = "xupdate::update_manager",
                        .file = "/work/main/libs/xupdate/src/update_manager.cpp",
                        .line = 42,
                        .message = "update_check=true",
                        .key_values = kvs};
    std::string line;
    for (auto _ : state) {
        line.clear();
        layout.format_to(line, record);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_LayoutLine);

// A record below the global maximum costs one relaxed load.
void BM_DisabledRecord(benchmark::State& state)
{
    xlog::set_max_level(xlog::LevelFilter::Info);
    int n = 0;
    for (auto _ : state) {
        XLOG_DEBUG("bench", "value={}", n++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DisabledRecord);

} // namespace
