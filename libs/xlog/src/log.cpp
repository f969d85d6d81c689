/*
 * Routes each record from a logging call to the active capture and to the installed logger, and
 * keeps the single number the macros test before they format. That number is the lesser of the
 * global maximum and the sink level, recomputed under g_level_mutex. log_message builds a borrowed
 * Record and passes it to log, which serves the capture first and then asks the logger. A capture
 * takes g_capture_mutex before g_level_mutex; new code must keep that order.
 */
#include "xlog/log.hpp"

#include <algorithm>
#include <mutex>

#include "xlog/capture.hpp"

namespace xlog {

namespace detail {
std::atomic<std::uint8_t> g_effective_level{0};
} // namespace detail

namespace {

std::atomic<std::uint8_t> g_max_level{0};

// Installed once and never freed: records may be logged until the very end of
// the process, from threads that outlive static destruction.
std::atomic<Logger*> g_logger{nullptr};

std::mutex g_capture_mutex;
LogCapture* g_capture = nullptr;
std::atomic<bool> g_capture_active{false};
// What the installed logger admits (Off without one); a capture admits all.
std::atomic<std::uint8_t> g_sink_level{0};

// Changes of the inputs are rare (installation, tests); a lock keeps two of
// them from publishing a stale combination.
std::mutex g_level_mutex;

// Call with g_level_mutex held. With a maximum of Trace (5) and a logger that admits Info (3) the
// result is 3, so Debug (4) is refused. An active capture lifts the sink side to 5.
void publish_effective_level()
{
    std::uint8_t sink = g_capture_active.load(std::memory_order_acquire)
                            ? static_cast<std::uint8_t>(LevelFilter::Trace)
                            : g_sink_level.load(std::memory_order_relaxed);
    std::uint8_t facade = g_max_level.load(std::memory_order_relaxed);
    detail::g_effective_level.store(std::min(sink, facade), std::memory_order_relaxed);
}

} // namespace

std::string_view level_name(Level level)
{
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "INFO";
}

// The exchange lets one caller win. A loser still owns its logger, which is destroyed on return;
// the winner gives up ownership through release.
std::expected<void, SetLoggerError> set_logger(std::unique_ptr<Logger> logger)
{
    Logger* expected = nullptr;
    if (!g_logger.compare_exchange_strong(expected, logger.get(), std::memory_order_acq_rel))
        return std::unexpected(SetLoggerError{});
    std::lock_guard lock(g_level_mutex);
    g_sink_level.store(static_cast<std::uint8_t>(logger.release()->max_level()), std::memory_order_relaxed);
    publish_effective_level();
    return {};
}

Logger* logger()
{
    return g_logger.load(std::memory_order_acquire);
}

void set_max_level(LevelFilter filter)
{
    std::lock_guard lock(g_level_mutex);
    g_max_level.store(static_cast<std::uint8_t>(filter), std::memory_order_relaxed);
    publish_effective_level();
}

LevelFilter max_level()
{
    return static_cast<LevelFilter>(g_max_level.load(std::memory_order_relaxed));
}

void log(const Record& record)
{
    // The flag spares ordinary logging the mutex. The pointer is tested again under the lock
    // because the capture may have ended in between, and holding the lock over push keeps the
    // capture alive until the copy is stored.
    if (g_capture_active.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_capture_mutex);
        if (g_capture)
            g_capture->push(record);
    }
    if (Logger* l = logger(); l && l->enabled(record.level, record.target))
        l->log(record);
}

void flush()
{
    if (Logger* l = logger())
        l->flush();
}

void log_message(Level level, std::string_view target, std::source_location at,
                 std::string_view message, std::span<const KeyValue> key_values)
{
    log(Record{
        .level = level,
        .target = target,
        .file = at.file_name(),
        .line = at.line(),
        .message = message,
        .key_values = key_values,
    });
}

LogCapture::LogCapture() : m_previous_max(max_level())
{
    std::lock_guard lock(g_capture_mutex);
    g_capture = this;
    // Set before set_max_level, which recomputes the effective level and must already see the
    // capture.
    g_capture_active.store(true, std::memory_order_release);
    set_max_level(LevelFilter::Trace);
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(g_capture_mutex);
    g_capture = nullptr;
    // Cleared before the maximum is restored, so the recomputed level falls back to what the
    // logger admits.
    g_capture_active.store(false, std::memory_order_release);
    set_max_level(m_previous_max);
}

void LogCapture::push(const Record& record)
{
    // The record's views end with the logging call, so each string is copied.
    CapturedRecord copy{
        .level = record.level,
        .target = std::string(record.target),
        .file = std::string(record.file),
        .line = record.line,
        .message = std::string(record.message),
        .key_values = {},
    };
    for (const KeyValue& kv : record.key_values)
        copy.key_values.emplace_back(std::string(kv.key), kv.value);
    std::lock_guard lock(m_mutex);
    m_records.push_back(std::move(copy));
}

std::vector<CapturedRecord> LogCapture::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

std::vector<CapturedRecord> LogCapture::records(Level level, std::string_view target) const
{
    std::vector<CapturedRecord> out;
    std::lock_guard lock(m_mutex);
    for (const CapturedRecord& r : m_records)
        if (r.level == level && r.target == target)
            out.push_back(r);
    return out;
}

} // namespace xlog
