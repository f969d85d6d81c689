#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rizu-test/private_display.hpp"
#include "rizu-test/process_threads.hpp"

namespace rizu_test {
namespace {

// A test binary that crashes must not leave its X server running: it would
// keep the output pipe that ctest reads open, and ctest would wait forever.
TEST(PrivateDisplay, TheServerEndsWithACrashedTest)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(fds[0]);
        PrivateDisplay display;
        const std::string name = display.started() ? std::getenv("DISPLAY") : "";
        (void)!write(fds[1], name.data(), name.size());
        close(fds[1]);
        // Crashes without running a destructor.
        signal(SIGABRT, SIG_DFL);
        abort();
    }
    close(fds[1]);
    std::string name;
    char buffer[64];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        name.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(test, &status, 0);
    if (name.empty())
        GTEST_SKIP() << "no Xvfb here";

    // Xvfb removes its socket when it ends.
    const std::string socket = "/tmp/.X11-unix/X" + name.substr(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (access(socket.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(access(socket.c_str(), F_OK), 0) << "the server of " << name << " still runs";
}

// SDL shows a message box from a forked child: killing the program must not
// leave the test waiting for the output pipe that child still holds.
TEST(ChildProcess, WhatTheProgramLeftRunningGoesWithIt)
{
    auto child = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", "sleep 600 & echo started; sleep 600"}, std::vector<std::string>{});
    ASSERT_TRUE(child->wait_for_output("started", std::chrono::seconds(30))) << child->output();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([child = std::move(child), ended]() mutable {
        child.reset();
        *ended = true;
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!*ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(*ended) << "the left-behind sleep still holds the pipe";
}

// A program the test gave up on tells where each of its threads waits, and
// goes on running afterwards.
TEST(ProcessReport, NamesEachThreadWithItsStateAndStack)
{
    ChildProcess child({"/bin/sh", "-c", "echo started; exec sleep 600"}, {});
    ASSERT_TRUE(child.wait_for_output("started", std::chrono::seconds(30))) << child.output();
    // Once past the exec and asleep. The command line can read empty for a
    // moment on a busy machine (within the exec, or while the last report's
    // debugger lets go), so the report is taken again until it names it.
    const std::string header = "=== process " + std::to_string(child.pid()) + ": sleep 600";
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((report.find(header) == std::string::npos || report.find("'sleep' state S wchan ") == std::string::npos) &&
           std::chrono::steady_clock::now() < deadline)
        report = process_report(child.pid());
    EXPECT_NE(report.find(header), std::string::npos) << report;
    EXPECT_NE(report.find("'sleep' state S wchan "), std::string::npos) << report;
    if (system("command -v gdb >/dev/null") == 0) {
        EXPECT_NE(report.find("nanosleep"), std::string::npos) << report;
    }
    EXPECT_FALSE(child.wait_exit(std::chrono::milliseconds(0))) << "the report ended the program";

    // A long wait expects the end: one that does not come says where it stopped.
    EXPECT_FALSE(child.wait_exit(std::chrono::seconds(10)));
    EXPECT_NE(child.output().find("(still running after 10000 ms)\n=== process "), std::string::npos)
        << child.output();
}

} // namespace
} // namespace rizu_test
