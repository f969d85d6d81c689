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

// A debug record before any logger is installed: one relaxed load.
void BM_DebugRecordBeforeInit(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        XLOG_DEBUG("bench", "value={}", n++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DebugRecordBeforeInit);

// After xlog_init the facade is open to Trace but the logger admits Info: the
// record must still cost no formatting. Registered after the pre-init figure,
// since installing is for the life of the process.
void BM_DebugRecordAfterInit(benchmark::State& state)
{
    (void)xlog::xlog_init();
    int n = 0;
    for (auto _ : state) {
        XLOG_DEBUG("bench", "value={}", n++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DebugRecordAfterInit);

} // namespace
