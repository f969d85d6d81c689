/*
 * Turns records into text lines and writes them to standard output. xlog_init installs an
 * OutputLogger that borrows the process-wide Layout; from then on a record passes its level check,
 * is laid out into a string, gains a line feed and goes to write_stdout_line. The colour decision
 * is made once, when that layout is first used, so later changes to the environment have no effect
 * on it.
 */
#include "xlog/xlog_init.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <cerrno>
#include <fmt/format.h>

namespace xlog {

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty string; color_enabled treats
// the two differently.
std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string_view color_code(Level level)
{
    switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[35m";
    }
    return "";
}

constexpr std::string_view reset_code = "\x1b[0m";

const Layout& process_layout()
{
    static const Layout layout(color_enabled(ColorEnv::from_process()));
    return layout;
}

} // namespace

ColorEnv ColorEnv::from_process()
{
    return ColorEnv{
        .clicolor_force = env("CLICOLOR_FORCE"),
        .no_color = env("NO_COLOR"),
        .clicolor = env("CLICOLOR"),
        .is_terminal = ::isatty(STDOUT_FILENO) == 1,
    };
}

// The order of the tests is the precedence. CLICOLOR_FORCE set to "0" does not turn colour off, it
// only falls through to the next test.
bool color_enabled(const ColorEnv& env)
{
    if (env.clicolor_force && *env.clicolor_force != "0")
        return true;
    if (env.no_color)
        return false;
    if (env.clicolor && *env.clicolor == "0")
        return false;
    return env.is_terminal;
}

Layout::Layout(bool color, Clock clock) : m_color(color), m_clock(std::move(clock)) {}

std::string Layout::format(const Record& record) const
{
    std::string line;
    format_to(line, record);
    return line;
}

void Layout::format_to(std::string& out, const Record& record) const
{
    // The origin is read before the current time, so the first line shows 0. After 3.5 seconds the
    // cast truncates to 3; a clock set back gives a negative difference, which stays at 0.
    std::call_once(m_origin_once, [&] { m_origin = m_clock(); });
    auto elapsed = m_clock() - m_origin;
    long long seconds = 0;
    if (elapsed.count() > 0)
        seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();

    auto it = std::back_inserter(out);
    // The padding sits inside the colour codes.
    if (m_color)
        out += color_code(record.level);
    fmt::format_to(it, "{:>6}", level_name(record.level));
    if (m_color)
        out += reset_code;
    fmt::format_to(it, " {}:{} [{}] {}", display_path(record.file), record.line, seconds,
                   record.message);
    for (const KeyValue& kv : record.key_values)
        fmt::format_to(it, " {}={}", kv.key, kv.value);
}

std::string_view display_path(std::string_view file)
{
    // In "/w/libs/a/crates/b.cpp" the first marker is found at 2 and sets cut to 8; the second is
    // at 9, not below 8, so the result is "a/crates/b.cpp".
    std::size_t cut = std::string_view::npos;
    for (std::string_view marker : {std::string_view("/libs/"), std::string_view("/crates/")}) {
        std::size_t at = file.find(marker);
        if (at != std::string_view::npos && (cut == std::string_view::npos || at < cut))
            cut = at + marker.size();
    }
    return cut == std::string_view::npos ? file : file.substr(cut);
}

std::string xlog_layout(const Record& record)
{
    return process_layout().format(record);
}

void write_stdout_line(std::string_view line)
{
    std::FILE* out = stdout;
    ::flockfile(out);
    // Whatever stdio holds goes first, so lines keep their order with printf.
    std::fflush(out);
    const char* p = line.data();
    std::size_t left = line.size();
    // write may take only part of the line, so the loop goes on from the first unwritten byte; an
    // interrupted call is simply repeated.
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break; // a closed or full stdout must not stop the program
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::funlockfile(out);
}

// Keeps a reference to the layout, which must outlive the logger.
OutputLogger::OutputLogger(const Layout& layout, LineWriter writer)
    : m_layout(layout), m_writer(std::move(writer))
{
}

bool OutputLogger::enabled(Level level, std::string_view) const
{
    return admits(LevelFilter::Info, level);
}

void OutputLogger::log(const Record& record)
{
    // Repeats the level check for callers that reach the logger without going through the facade.
    if (!enabled(record.level, record.target))
        return;
    std::string line;
    line.reserve(128 + record.message.size());
    m_layout.format_to(line, record);
    line.push_back('\n');
    m_writer(line);
}

void OutputLogger::flush()
{
    // Finished lines bypass stdio, so this only pushes out text that other code left in its
    // buffer.
    std::fflush(stdout);
}

std::expected<void, SetLoggerError> xlog_init()
{
    // Avoids building a logger in vain; if two threads pass this test, the exchange in set_logger
    // still lets only one win. The maximum is raised only after success.
    if (logger())
        return std::unexpected(SetLoggerError{});
    auto result = set_logger(std::make_unique<OutputLogger>(process_layout(), &write_stdout_line));
    if (result)
        set_max_level(LevelFilter::Trace);
    return result;
}

} // namespace xlog
