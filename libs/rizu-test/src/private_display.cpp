/*
 * Runs programs for tests: an Xvfb server of the test's own, short commands waited for on the
 * spot, and longer-lived children whose output is collected while they run. PrivateDisplay points
 * DISPLAY at its server, so programs started afterwards with this environment draw there, and its
 * destructor puts the old value back. ChildProcess has a reader thread that drains the child's
 * pipe into m_output; m_mutex guards that text and the end mark, and m_changed wakes those waiting
 * on them. Its destructor must end the child's whole group before it can join the reader.
 */
#include "rizu-test/private_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "rizu-test/process_threads.hpp"

extern char** environ;

namespace rizu_test {

namespace process_helpers {

// The result points into the strings of args, which must outlive it and stay unchanged. The
// closing null is what the exec and spawn calls stop at.
std::vector<char*> argv_of(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// An exit with code 3 gives 3; death by a signal gives -1.
int decode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace process_helpers

using namespace process_helpers;

PrivateDisplay::PrivateDisplay(std::string screen)
{
    // Saved before any early return, because the destructor restores or unsets DISPLAY even when
    // no server came up.
    if (const char* shared = std::getenv("DISPLAY"))
        m_shared = shared;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const int child_fd = 3;
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(child_fd), "-screen", "0", screen,
                                  "-nolisten", "tcp"};
    // Built before the fork, since allocating memory is not allowed in the child.
    auto argv = argv_of(args);
    const pid_t parent = getpid();
    // Forked rather than spawned for the parent-death signal: a test binary
    // that crashes must not leave its server behind, holding the output pipe
    // that ctest waits on. Only async-signal-safe calls run in the child.
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that.
        if (getppid() != parent)
            _exit(127);
        const int null_fd = open("/dev/null", O_WRONLY);
        // The server needs descriptor 3 to survive exec. dup2 makes a copy without the
        // close-on-exec flag, but does nothing when both numbers are equal, so in that case the
        // flag is cleared by hand.
        const bool ready = fds[1] == child_fd ? fcntl(child_fd, F_SETFD, 0) == 0 : dup2(fds[1], child_fd) >= 0;
        if (null_fd < 0 || !ready || dup2(null_fd, STDOUT_FILENO) < 0 || dup2(null_fd, STDERR_FILENO) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    const bool spawned = m_pid > 0;
    // With the parent's write end gone, a server that dies early shows up as end of file instead
    // of a full timeout.
    close(fds[1]);
    if (!spawned) {
        m_pid = 0;
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    // The 30 seconds apply to each byte, not to the whole number. "99" and a newline make DISPLAY
    // ":99".
    while (poll(&ready, 1, 30'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // A timeout or an end of file before the newline may leave a cut-off number, so it is not
    // used.
    if (number.empty() || c != '\n')
        return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    m_started = true;
}

PrivateDisplay::~PrivateDisplay()
{
    if (m_shared)
        setenv("DISPLAY", m_shared->c_str(), 1);
    else
        unsetenv("DISPLAY");
    // The test for a positive id matters: kill with 0 would signal the test's own process group.
    // The wait then reaps the server.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

// Looks the program up in PATH and waits for it without a time limit. A result of -1 means it
// could not be started or was killed by a signal.
int run_command(std::vector<std::string> args)
{
    auto argv = argv_of(args);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return decode(status);
}

// Returns standard output only, and only if the command exits with 0; otherwise the text already
// read is dropped. Standard error goes wherever the test's own goes.
std::optional<std::string> command_output(std::vector<std::string> args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    auto argv = argv_of(args);
    pid_t pid = 0;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    // Read to the end before waiting: a child with more output than the pipe holds would block,
    // and waitpid with it.
    while (spawned && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (!spawned)
        return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (decode(status) != 0)
        return std::nullopt;
    return out;
}

ChildProcess::ChildProcess(std::vector<std::string> args, const std::vector<std::string>& env)
{
    std::vector<std::string> environment;
    // Copies the inherited environment except for the names listed in env. An entry without '=' is
    // not added back below, so {"A=1", "B"} sets A and removes B.
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& extra : env)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced)
            environment.push_back(std::move(entry));
    }
    for (const auto& extra : env)
        if (extra.find('=') != std::string::npos)
            environment.push_back(extra);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    auto argv = argv_of(args);
    auto envp = argv_of(environment);
    // A group of its own, so that what the program forks (SDL shows its
    // message boxes from a child) goes with it and lets go of the pipe.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // posix_spawn does no PATH search, so args[0] must be a path. After a failure the reader still
    // starts, meets end of file at once and closes its descriptor.
    if (posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        m_pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_reader = std::thread([this, fd = fds[0]] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(m_mutex);
            m_output.append(buffer, static_cast<std::size_t>(n));
            m_changed.notify_all();
        }
        close(fd);
        std::lock_guard lock(m_mutex);
        m_output_ended = true;
        m_changed.notify_all();
    });
}

ChildProcess::~ChildProcess()
{
    // Once m_status is set the child has been reaped and its id must not be waited for again.
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    // Whatever the program left running would hold the output pipe open.
    if (m_pid > 0)
        kill(-m_pid, SIGKILL);
    // Comes after the group kill, since the reader returns only when its read hits end of file or
    // fails. There is no thread to join if the pipe could not be made.
    if (m_reader.joinable())
        m_reader.join();
}

// Polls every 10 ms and remembers the status, so later calls return it at once. The result is
// empty at the time limit or if nothing was started. A limit of 0 still checks once.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit)
{
    if (m_status || m_pid <= 0)
        return m_status;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = decode(status);
            // What the program flushed as it ended may still be in the pipe:
            // let the reader take it, unless something it left running keeps
            // the pipe open.
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_output_ended; });
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The limit is tested first, so short waits don't use up the single report. The report
            // is made before taking the lock, because it can take long and the reader needs the
            // mutex meanwhile.
            if (limit >= std::chrono::seconds(10) && !std::exchange(m_reported, true)) {
                std::string report = "\n(still running after " + std::to_string(limit.count()) + " ms)\n" +
                                     process_report(m_pid);
                std::lock_guard lock(m_mutex);
                m_output += report;
            }
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Searches everything collected so far, so text that arrived before the call counts too.
bool ChildProcess::wait_for_output(const std::string& text, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_output.find(text) != std::string::npos; });
}

std::string ChildProcess::output()
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

} // namespace rizu_test
