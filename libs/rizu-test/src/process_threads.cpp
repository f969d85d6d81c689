/*
 * Inspects processes through /proc. One function counts the test process's own threads by name;
 * the other writes a report on any process, with the state and kernel wait of each thread and then
 * gdb's backtraces. ChildProcess::wait_exit adds that report to its output when a program outlasts
 * a long limit.
 */
#include "rizu-test/process_threads.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "rizu-test/private_display.hpp"

namespace rizu_test {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as empty, which the report relies on when threads vanish.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text;
}

} // namespace

// The name must match exactly. Linux keeps 15 characters of a thread name, so a longer one is
// never found.
std::size_t threads_named(const std::string& name)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

std::string process_report(pid_t pid)
{
    std::ostringstream out;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::string command = trimmed(read_file(proc / "cmdline"));
    // Arguments in cmdline are separated by null bytes; the last was trimmed above, and the rest
    // become spaces.
    std::replace(command.begin(), command.end(), '\0', ' ');
    out << "=== process " << pid << ": " << command << '\n';
    // Threads come and go while they are listed: no step may throw.
    std::error_code error;
    for (fs::directory_iterator task(proc / "task", error), end; !error && task != end; task.increment(error)) {
        const std::string stat = read_file(task->path() / "stat");
        // The thread name stands in parentheses and may contain some itself, so the last one is
        // sought. In "12 (a) b) S 1" that leads to S, two characters on.
        const auto close = stat.rfind(')');
        const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
        out << "--- thread " << task->path().filename().string() << " '" << trimmed(read_file(task->path() / "comm"))
            << "' state " << state << " wchan " << trimmed(read_file(task->path() / "wchan")) << '\n'
            << read_file(task->path() / "stack");
    }
    if (error)
        out << "(threads not listed: " << error.message() << ")\n";
    // Bounded: a process stuck in the kernel can hold a debugger too.
    if (auto backtraces = command_output({"timeout", "90", "gdb", "-nx", "-batch", "-p", std::to_string(pid), "-ex",
                                          "set pagination off", "-ex", "thread apply all bt"}))
        out << "=== backtraces\n" << *backtraces;
    else
        out << "=== no backtraces (gdb missing, refused or timed out)\n";
    return out.str();
}

} // namespace rizu_test
