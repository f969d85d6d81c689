/*
 * Checks the line format, the colour rules, the facade and the installed logger. Layout and
 * OutputLogger are tested directly with a hand-moved clock and a collecting writer, and the facade
 * through LogCapture, with no logger installed. Installation cannot be undone, so tests that call
 * xlog_init do it in a forked child: run_child sends the child's standard output to a file and
 * returns the text. A check inside the child reports failure through its exit code, which the
 * parent expects to be 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "xlog/capture.hpp"
#include "xlog/log.hpp"
#include "xlog/xlog_init.hpp"

namespace {

using namespace std::chrono_literals;
using xlog::Level;

// A clock the test moves by hand.
struct FakeClock {
    // The start is not zero, so a layout that printed absolute time instead of elapsed time would
    // show 1000 rather than 0.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1000s);
    xlog::Clock clock()
    {
        // The lambda holds a pointer to this object, so the FakeClock must outlive the layout that
        // uses it; the tests declare it first.
        return [this] { return now; };
    }
};

// The result only borrows the texts and pairs passed in, so they must live until the record has
// been used. The target "t" never appears in a formatted line.
xlog::Record record(Level level, std::string_view file, std::uint32_t line, std::string_view message,
                    std::span<const xlog::KeyValue> kvs = {})
{
    return xlog::Record{.level = level, .target = "t", .file = file, .line = line, .message = message,
                        .key_values = kvs};
}

TEST(Layout, GoldenLine)
{
    FakeClock clock;
    xlog::Layout layout(false, clock.clock());
    EXPECT_EQ(layout.format(record(Level::Info, "x.cpp", 1, "first")), "  INFO x.cpp:1 [0] first");
    // 3.5 seconds after the first line must print as 3, cut off and not rounded.
    clock.now += 3500ms;
    const xlog::KeyValue kvs[] = {{"k", "v"}};
    EXPECT_EQ(layout.format(record(Level::Info, "a/crates/xupdate/src/update_manager", 42,
                                   "update_check=true", kvs)),
              "  INFO xupdate/src/update_manager:42 [3] update_check=true k=v");
}

TEST(Layout, LevelsPathsAndMissingParts)
{
    struct Case {
        Level level;
        std::string_view file;
        std::uint32_t line;
        std::string_view expected;
    };
    const Case cases[] = {
        {Level::Warn, "f", 7, "  WARN f:7 [0] m"},
        {Level::Error, "f", 7, " ERROR f:7 [0] m"},
        {Level::Debug, "f", 7, " DEBUG f:7 [0] m"},
        {Level::Trace, "f", 7, " TRACE f:7 [0] m"},
        // no source file and no line
        {Level::Info, "", 0, "  INFO :0 [0] m"},
        // no marker: printed whole
        {Level::Info, "/home/me/src/main.cpp", 3, "  INFO /home/me/src/main.cpp:3 [0] m"},
        // the marker twice: everything after the first
        {Level::Info, "/x/crates/a/crates/b.rs", 3, "  INFO a/crates/b.rs:3 [0] m"},
        {Level::Info, "/work/main/libs/xstd/src/shell.cpp", 9, "  INFO xstd/src/shell.cpp:9 [0] m"},
        {Level::Info, "/w/libs/a/crates/b.cpp", 9, "  INFO a/crates/b.cpp:9 [0] m"},
    };
    // A new clock and layout for each case make its line the first one, hence [0] in all expected
    // texts.
    for (const Case& c : cases) {
        FakeClock clock;
        xlog::Layout layout(false, clock.clock());
        EXPECT_EQ(layout.format(record(c.level, c.file, c.line, "m")), c.expected) << c.file;
    }
}

TEST(Layout, SecondsCountWholeSecondsFromTheFirstLineAndNeverGoNegative)
{
    FakeClock clock;
    xlog::Layout layout(false, clock.clock());
    // Returns the line from the bracket on, so that only the seconds and the message are compared.
    auto secs = [&] {
        std::string line = layout.format(record(Level::Info, "f", 1, "m"));
        return line.substr(line.find('['));
    };
    EXPECT_EQ(secs(), "[0] m");
    clock.now += 999ms;
    EXPECT_EQ(secs(), "[0] m");
    clock.now += 1ms;
    EXPECT_EQ(secs(), "[1] m");
    clock.now += 61s;
    EXPECT_EQ(secs(), "[62] m");
    // Elapsed time was 62 seconds; taking 100 away leaves -38, which must print as 0.
    clock.now -= 100s; // a wall clock set back
    EXPECT_EQ(secs(), "[0] m");
}

// The two padding spaces of INFO come after the colour code and before the reset, so the expected
// texts fix both the colour of each level and the place of the padding.
TEST(Layout, ColourWrapsThePaddedLevel)
{
    FakeClock clock;
    xlog::Layout layout(true, clock.clock());
    EXPECT_EQ(layout.format(record(Level::Info, "f", 1, "m")), "\x1b[32m  INFO\x1b[0m f:1 [0] m");
    EXPECT_EQ(layout.format(record(Level::Error, "f", 1, "m")), "\x1b[31m ERROR\x1b[0m f:1 [0] m");
    EXPECT_EQ(layout.format(record(Level::Warn, "f", 1, "m")), "\x1b[33m  WARN\x1b[0m f:1 [0] m");
    EXPECT_EQ(layout.format(record(Level::Debug, "f", 1, "m")), "\x1b[34m DEBUG\x1b[0m f:1 [0] m");
    EXPECT_EQ(layout.format(record(Level::Trace, "f", 1, "m")), "\x1b[35m TRACE\x1b[0m f:1 [0] m");
}

TEST(ColorEnv, DecisionOrder)
{
    using S = std::optional<std::string>;
    struct Case {
        S force, no_color, clicolor;
        bool tty;
        bool expected;
    };
    const Case cases[] = {
        {{}, {}, {}, true, true},
        {{}, {}, {}, false, false},
        {"1", {}, {}, false, true},
        {"1", "1", "0", false, true},       // force beats everything
        {"0", {}, {}, false, false},        // force "0" is no force
        {"0", {}, {}, true, true},
        {{}, "", {}, true, false},          // NO_COLOR set, even empty
        {{}, {}, "0", true, false},
        {{}, {}, "1", false, false},        // CLICOLOR=1 does not force
        {"", {}, {}, false, true},          // set to anything but "0"
    };
    for (const Case& c : cases) {
        // The fields are filled by position. Since three of them share one type, reordering them
        // in ColorEnv would still compile but would mix up the cases.
        xlog::ColorEnv env{c.force, c.no_color, c.clicolor, c.tty};
        EXPECT_EQ(xlog::color_enabled(env), c.expected)
            << c.force.value_or("-") << " " << c.no_color.value_or("-") << " "
            << c.clicolor.value_or("-") << " " << c.tty;
    }
}

TEST(OutputLogger, DropsBelowInfoAndEndsLinesWithLineFeed)
{
    FakeClock clock;
    xlog::Layout layout(false, clock.clock());
    std::vector<std::string> lines;
    // The writer gets a view of a string local to log, so the lambda stores a copy. The logger is
    // called directly and never installed, which leaves the process-wide state alone.
    xlog::OutputLogger logger(layout, [&](std::string_view l) { lines.emplace_back(l); });
    logger.log(record(Level::Debug, "f", 1, "dropped"));
    logger.log(record(Level::Trace, "f", 1, "dropped"));
    logger.log(record(Level::Warn, "f", 1, "kept"));
    logger.log(record(Level::Error, "f", 2, "kept"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  WARN f:1 [0] kept\n");
    EXPECT_EQ(lines[1], " ERROR f:2 [0] kept\n");
    EXPECT_FALSE(logger.enabled(Level::Debug, "t"));
    EXPECT_TRUE(logger.enabled(Level::Info, "t"));
}

TEST(Facade, RecordsCarryTargetCallSiteAndPairs)
{
    xlog::LogCapture capture;
    const xlog::KeyValue pairs[] = {{"path", "/tmp/x"}, {"n", "2"}};
    // Must stay directly above the logging call: the expected number is this line plus one, and a
    // line inserted between them breaks the test.
    int line = __LINE__ + 1;
    XLOG_WARN_KV("xdb::init", pairs, "db is being created, path={}", "/tmp/db");
    // Reaches the capture although no logger is installed, because the capture raises the maximum
    // to Trace.
    XLOG_DEBUG("xdb::init", "debug {}", 1);
    auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Level::Warn);
    EXPECT_EQ(records[0].target, "xdb::init");
    EXPECT_EQ(records[0].message, "db is being created, path=/tmp/db");
    EXPECT_EQ(records[0].line, static_cast<std::uint32_t>(line));
    // Holds only when the compiler was given a source path with "/libs/" in front of "xlog".
    EXPECT_EQ(xlog::display_path(records[0].file), "xlog/tests/log_output_test.cpp");
    ASSERT_EQ(records[0].key_values.size(), 2u);
    EXPECT_EQ(records[0].key_values[1], (std::pair<std::string, std::string>("n", "2")));
    EXPECT_EQ(capture.records(Level::Debug, "xdb::init").size(), 1u);
}

// The default argument is evaluated where the function is called, so `at` names the caller's line
// and not the one inside this helper.
void report_failure(std::string_view what, std::source_location at = std::source_location::current())
{
    xlog::log_message(Level::Error, "xapp", at, what);
}

TEST(Facade, HelpersLogAtTheirCallersLocation)
{
    xlog::LogCapture capture;
    // Here too the call must follow on the very next line.
    int line = __LINE__ + 1;
    report_failure("boom");
    auto records = capture.records(Level::Error, "xapp");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].line, static_cast<std::uint32_t>(line));
    EXPECT_EQ(records[0].message, "boom");
}

TEST(Facade, DisabledLevelsAreNotFormatted)
{
    int evaluated = 0;
    // Counts its own calls, which shows whether a macro evaluated its arguments at all.
    auto expensive = [&] { return ++evaluated; };
    // No logger is installed in this process: nothing is built.
    XLOG_ERROR("t", "{}", expensive());
    EXPECT_EQ(evaluated, 0);

    // A capture admits every level; the global maximum still filters.
    xlog::LogCapture capture;
    // Has to come after the capture is constructed, since its constructor sets Trace. The
    // effective level is now the lesser of 5 and 3, so Debug (4) and Trace (5) are refused and
    // Info (3) passes. The capture's destructor puts the earlier maximum back.
    xlog::set_max_level(xlog::LevelFilter::Info);
    XLOG_DEBUG("t", "{}", expensive());
    XLOG_TRACE("t", "{}", expensive());
    EXPECT_EQ(evaluated, 0);
    XLOG_INFO("t", "{}", expensive());
    EXPECT_EQ(evaluated, 1);
}

// Runs `body` in a child process whose standard output is a file, with the
// given environment, and returns what it wrote. xlog_init is process-wide, so
// each case needs a fresh process.
std::string run_child(const std::vector<std::pair<const char*, const char*>>& env,
                      void (*body)())
{
    // mkstemp writes the final name into this array, so it must be writable; the same name later
    // serves to read and delete the file.
    char path[] = "/tmp/xlog_test_XXXXXX";
    int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    std::fflush(stdout); // the child must not repeat what the parent buffered
    pid_t pid = ::fork();
    if (pid == 0) {
        // Variables inherited from the shell that runs the tests would otherwise decide the
        // colour. Clearing, setting and redirecting all come before body, because xlog_init reads
        // the environment and tests standard output for a terminal.
        for (const char* name : {"CLICOLOR_FORCE", "NO_COLOR", "CLICOLOR"})
            ::unsetenv(name);
        for (auto [k, v] : env)
            ::setenv(k, v, 1);
        ::dup2(fd, STDOUT_FILENO);
        body();
        // _exit does not flush stdio, so text from printf would be lost without this. It also
        // skips the exit handlers the child inherited from the test program.
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A body that calls _exit with a code from 3 to 7 is reported here; the code tells which check
    // failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(fd);
    // Opens the file anew to read from its start, since fd shares its offset with the child and
    // stands where the child stopped writing.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    ::unlink(path);
    return ss.str();
}

// Runs in the child. Each check leaves with its own exit code.
void log_three()
{
    if (!xlog::xlog_init())
        ::_exit(3);
    // The second installation fails softly and the first logger stays.
    if (xlog::xlog_init())
        ::_exit(4);
    if (xlog::max_level() != xlog::LevelFilter::Trace)
        ::_exit(5);
    // The maximum is Trace, but the logger admits only Info, so this must not appear in the
    // output.
    XLOG_DEBUG("t", "hidden");
    XLOG_WARN("t", "shown {}", 1);
    // Stays in the stdio buffer because standard output is a file here; the next log line must
    // flush it first to keep the order.
    std::printf("plain\n");
    XLOG_ERROR("t", "shown {}", 2);
}

TEST(XlogInit, WritesToRedirectedStdoutWithoutColourByDefault)
{
    std::string out = run_child({}, &log_three);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    // WARN has to open the output, which also shows that the debug record before it left no line.
    EXPECT_TRUE(out.starts_with("  WARN xlog/tests/log_output_test.cpp:")) << out;
    // Checks the order across both output paths: the printf text must lie between the two logged
    // lines. Both are expected within the first second.
    EXPECT_NE(out.find("[0] shown 1\nplain\n ERROR xlog/tests/"), std::string::npos) << out;
    EXPECT_EQ(out.find("hidden"), std::string::npos);
}

TEST(XlogInit, ColourRulesFollowTheEnvironment)
{
    EXPECT_NE(run_child({{"CLICOLOR_FORCE", "1"}}, &log_three).find("\x1b[33m  WARN\x1b[0m "),
              std::string::npos);
    // A file is no terminal, so this case would be colourless even without NO_COLOR; the next one
    // shows that CLICOLOR_FORCE wins over it.
    EXPECT_EQ(run_child({{"NO_COLOR", "1"}}, &log_three).find('\x1b'), std::string::npos);
    EXPECT_NE(run_child({{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}, &log_three).find('\x1b'),
              std::string::npos);
}

// Counts how often a record argument was turned into text.
int g_formatted = 0;
// Carries no data; its formatter does the counting.
struct CountsFormatting {};

} // namespace

// A specialization of fmt::formatter cannot be declared inside the unnamed namespace, which is why
// that is closed before it and opened again after it.
template <>
struct fmt::formatter<CountsFormatting> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(CountsFormatting, Ctx& ctx) const
    {
        ++g_formatted;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace {

// The facade is open to Trace after init, yet the logger admits only Info:
// a debug record must not be built at all.
void log_filtered_debug()
{
    (void)xlog::xlog_init();
    XLOG_DEBUG("t", "{}", CountsFormatting{});
    XLOG_TRACE("t", "{}", CountsFormatting{});
    // The counter changes only in the child's memory, so it has to be checked here and not in the
    // parent.
    if (g_formatted != 0)
        ::_exit(6);
    // The counterpart: an admitted record is formatted exactly once, which proves that the counter
    // works.
    XLOG_INFO("t", "{}", CountsFormatting{});
    if (g_formatted != 1)
        ::_exit(7);
}

TEST(XlogInit, RecordsTheLoggerFiltersOutAreNotFormatted)
{
    std::string out = run_child({}, &log_filtered_debug);
    EXPECT_NE(out.find("] counted\n"), std::string::npos) << out;
}

// Each of the 8 threads logs 200 lines ending in 300 copies of its own letter, 'a' for thread 0 up
// to 'h' for thread 7, so a line mixed with another thread's text is recognisable. All are joined
// before returning, because run_child then ends the process.
void log_from_threads()
{
    (void)xlog::xlog_init();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                XLOG_INFO("t", "thread={} i={} {}", t, i, std::string(300, static_cast<char>('a' + t)));
        });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(XlogInit, LinesOfDifferentThreadsNeverInterleave)
{
    std::istringstream out(run_child({}, &log_from_threads));
    int lines = 0;
    for (std::string line; std::getline(out, line); ++lines) {
        auto at = line.find("thread=");
        ASSERT_NE(at, std::string::npos) << line;
        // "thread=" has 7 characters, so at + 7 is the thread number. Only one digit is read, so
        // the thread count must not exceed 10.
        char mark = static_cast<char>('a' + (line[at + 7] - '0'));
        // The space before the letters makes a run longer than 300 fail as well as a shorter one.
        EXPECT_TRUE(line.ends_with(" " + std::string(300, mark))) << line;
    }
    // 1600 lines: none lost, none split and none joined.
    EXPECT_EQ(lines, 8 * 200);
}

} // namespace
