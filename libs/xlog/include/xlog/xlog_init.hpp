#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "xlog/log.hpp"

// The program's one log output: a line per record on standard output, INFO and
// more severe only, in the form
//
//     " INFO xupdate/src/update_manager.cpp:42 [3] message k=v"
//
// with the level right-aligned in six columns (coloured when the terminal
// allows), the source path after its first "/libs/" (or "/crates/"), the line,
// whole seconds since the first line, the message and each key=value pair.
namespace xlog {

// colour decision
// The inputs of the usual terminal conventions; unset variables are empty.
struct ColorEnv {
    std::optional<std::string> clicolor_force;
    std::optional<std::string> no_color;
    std::optional<std::string> clicolor;
    bool is_terminal = false;

    // Reads the three variables and whether standard output is a terminal.
    static ColorEnv from_process();
};

// CLICOLOR_FORCE other than "0" turns colour on; else NO_COLOR set turns it
// off; else CLICOLOR "0" turns it off; else colour follows the terminal.
bool color_enabled(const ColorEnv& env);

// line layout
using Clock = std::function<std::chrono::system_clock::time_point()>;

// Formats records into lines without the line end. The time origin is read from
// the clock when the first line is formatted, exactly once. Thread-safe.
class Layout {
public:
    explicit Layout(bool color, Clock clock = &std::chrono::system_clock::now);

    std::string format(const Record& record) const;
    // Appends the line to `out`.
    void format_to(std::string& out, const Record& record) const;

private:
    bool m_color;
    Clock m_clock;
    mutable std::once_flag m_origin_once;
    mutable std::chrono::system_clock::time_point m_origin;
};

// The source path as printed: the part after the first "/libs/" or "/crates/",
// else the whole path.
std::string_view display_path(std::string_view file);

// The process-wide layout (colour decided from standard output at first use).
std::string xlog_layout(const Record& record);

// the logger
// Writes one finished line, line feed included.
using LineWriter = std::function<void(std::string_view line)>;

// Locks standard output and writes the line with a single write call, so lines
// of different threads never interleave.
void write_stdout_line(std::string_view line);

// The installed logger: drops records below INFO before any formatting, lays
// out the rest and hands each line, with its line feed, to the writer.
class OutputLogger final : public Logger {
public:
    OutputLogger(const Layout& layout, LineWriter writer);

    LevelFilter max_level() const override { return LevelFilter::Info; }
    bool enabled(Level level, std::string_view target) const override;
    void log(const Record& record) override;
    void flush() override;

private:
    const Layout& m_layout;
    LineWriter m_writer;
};

// Installs the standard-output logger and opens the facade to every level (the
// logger's own filter decides). Fails, changing nothing, when a logger is
// already installed; the entry point calls it twice and ignores that failure.
std::expected<void, SetLoggerError> xlog_init();

} // namespace xlog
