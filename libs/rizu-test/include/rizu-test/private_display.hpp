#pragma once

// Helpers for tests that run real programs on an X server: an Xvfb of the
// test's own (other suites open, raise and focus windows on a shared display
// at the same time), running commands with an argument vector, and a child
// process whose output is collected.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rizu_test {

// Starts Xvfb with one screen of `screen` ("1280x1024x24") and points DISPLAY
// at it for the object's life; without Xvfb the shared display is kept.
class PrivateDisplay {
public:
    explicit PrivateDisplay(std::string screen = "1280x1024x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool started() const { return m_started; }

private:
    pid_t m_pid = 0;
    bool m_started = false;
    std::optional<std::string> m_shared;
};

// Runs the command and waits; its exit status, or -1.
int run_command(std::vector<std::string> args);
// Runs the command and returns its standard output, or none on failure.
std::optional<std::string> command_output(std::vector<std::string> args);

// A program started with an argument vector and extra environment entries
// ("NAME=value"; an entry "NAME" alone removes the variable). Standard output
// and standard error are collected together, line by line.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> args, const std::vector<std::string>& env);
    // Kills the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit status once the program ended within `limit`; -1 when it was
    // stopped by a signal, none when it still runs. A wait of 10 s or more
    // expects an end: a program that outlives it gets where each of its
    // threads stopped added to its output, once.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    // Waits until some line contains `text`.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit);
    std::string output();

private:
    pid_t m_pid = 0;
    std::optional<int> m_status;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
    bool m_output_ended = false;
    bool m_reported = false;
};

} // namespace rizu_test
