#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

// The levelled logging facade every library logs through.
//
// A record carries a level, a target (the module path of its origin, such as
// "xupdate::update_manager"), the source file and line, a formatted message and
// optional key=value pairs. Records go to the one logger installed for the
// process (see xlog/xlog_init.hpp). A record is formatted only when both the
// global maximum and the installed logger admit its level: before a logger is
// installed, and for levels either one filters out, a record costs one relaxed
// load (while a LogCapture is active, every level up to the maximum is built).
//
//     XLOG_INFO("xdb", "db is being created, path={}", path);
//     const xlog::KeyValue pairs[] = {{"path", p}};
//     XLOG_WARN_KV("xstd::shell", pairs, "fallback");
//
// Any thread may log.
namespace xlog {

// Most severe first; the numbers match LevelFilter so they compare directly.
enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

enum class LevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

constexpr bool admits(LevelFilter filter, Level level)
{
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

struct KeyValue {
    std::string_view key;
    std::string value;
};

// A record borrows everything; it lives only for the call that logs it.
struct Record {
    Level level = Level::Info;
    std::string_view target;
    // Empty when the record has no source file; line 0 when it has no line.
    std::string_view file;
    std::uint32_t line = 0;
    std::string_view message;
    std::span<const KeyValue> key_values;
};

// The sink behind the facade. Implementations must be callable from any thread.
class Logger {
public:
    virtual ~Logger() = default;
    // The most verbose level the logger admits for any target. Read once, when
    // the logger is installed: records above it are never built.
    virtual LevelFilter max_level() const { return LevelFilter::Trace; }
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void log(const Record& record) = 0;
    virtual void flush() = 0;
};

struct SetLoggerError {
    std::string_view message() const
    {
        return "attempted to set a logger after the logging system was already initialized";
    }
};

// installation
// Installs the process-wide logger once; it lives until the process ends. A
// second call fails and leaves the installed logger in place.
std::expected<void, SetLoggerError> set_logger(std::unique_ptr<Logger> logger);
// Null until a logger is installed.
Logger* logger();

// The global maximum: records above it are neither formatted nor handed on.
// Off until set.
void set_max_level(LevelFilter filter);
LevelFilter max_level();

namespace detail {
// The lesser of the global maximum and what the installed logger (or an
// active capture) admits; kept up to date by every call that changes either.
extern std::atomic<std::uint8_t> g_effective_level;
}

// The check the macros make before formatting anything: one relaxed load.
inline bool level_enabled(Level level)
{
    return static_cast<std::uint8_t>(level) <= detail::g_effective_level.load(std::memory_order_relaxed);
}

// logging
// Hands a built record to the installed logger (and to an active capture).
void log(const Record& record);
void flush();

// Logs a finished message as coming from `at`: for helpers that report their
// caller's location. Check level_enabled first when the message is costly.
void log_message(Level level, std::string_view target, std::source_location at,
                 std::string_view message, std::span<const KeyValue> key_values = {});

namespace detail {

template <typename... Args>
void log_fmt(Level level, std::string_view target, std::source_location at,
             std::span<const KeyValue> key_values, fmt::format_string<Args...> format,
             Args&&... args)
{
    fmt::memory_buffer message;
    fmt::format_to(std::back_inserter(message), format, std::forward<Args>(args)...);
    log_message(level, target, at, std::string_view(message.data(), message.size()), key_values);
}

} // namespace detail

} // namespace xlog

template <>
struct fmt::formatter<xlog::Level> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(xlog::Level level, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(xlog::level_name(level), ctx);
    }
};

// Logs at `level` with an explicit target; the arguments after the target are a
// {fmt} format string and its arguments, evaluated only when the level is on.
#define XLOG_LOG(level, target, ...) \
    XLOG_LOG_KV(level, target, ::std::span<const ::xlog::KeyValue>(), __VA_ARGS__)

// The same with key=value pairs: anything that converts to
// std::span<const xlog::KeyValue>, such as an array of pairs.
#define XLOG_LOG_KV(level, target, key_values, ...)                                       \
    do {                                                                                  \
        if (::xlog::level_enabled(level))                                                 \
            ::xlog::detail::log_fmt(level, target, ::std::source_location::current(),     \
                                    ::std::span<const ::xlog::KeyValue>(key_values),      \
                                    __VA_ARGS__);                                         \
    } while (0)

#define XLOG_ENABLED(level) (::xlog::level_enabled(level))

#define XLOG_ERROR(target, ...) XLOG_LOG(::xlog::Level::Error, target, __VA_ARGS__)
#define XLOG_WARN(target, ...) XLOG_LOG(::xlog::Level::Warn, target, __VA_ARGS__)
#define XLOG_INFO(target, ...) XLOG_LOG(::xlog::Level::Info, target, __VA_ARGS__)
#define XLOG_DEBUG(target, ...) XLOG_LOG(::xlog::Level::Debug, target, __VA_ARGS__)
#define XLOG_TRACE(target, ...) XLOG_LOG(::xlog::Level::Trace, target, __VA_ARGS__)

#define XLOG_ERROR_KV(target, kv, ...) XLOG_LOG_KV(::xlog::Level::Error, target, kv, __VA_ARGS__)
#define XLOG_WARN_KV(target, kv, ...) XLOG_LOG_KV(::xlog::Level::Warn, target, kv, __VA_ARGS__)
#define XLOG_INFO_KV(target, kv, ...) XLOG_LOG_KV(::xlog::Level::Info, target, kv, __VA_ARGS__)
#define XLOG_DEBUG_KV(target, kv, ...) XLOG_LOG_KV(::xlog::Level::Debug, target, kv, __VA_ARGS__)
#define XLOG_TRACE_KV(target, kv, ...) XLOG_LOG_KV(::xlog::Level::Trace, target, kv, __VA_ARGS__)
